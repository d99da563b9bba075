// The image command set through the engine's own tables: every word on a
// fresh image object with pictures served from memory, checked on the
// widget and in the results; the logged failures; the cursor objects' wait
// icons; message and button objects taking image commands; and "?hit".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "objects/ObjectsTexts.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataStringList.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ImageLibFixture.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

// A 32 x 16 animation with the event motions ("normal", "walk", "*OnMouse"
// ...), two pictures, a length and a text.
TBytes Sprite() {
  TAnimationSpec spec;
  spec.Width = 32;
  spec.Height = 16;
  spec.Length = 1500;
  spec.Text = "line1\r\nline2";
  for (const std::string& name : EventMotionNames()) {
    TLayerSpec layer;
    TABMPKey first = Key(0, 2), last = Key(1000, 2);
    first.Blend = last.Blend = 1;
    last.Action = 1;
    layer.Keys = {first, last};
    spec.Motions.push_back({name, {layer}});
  }
  spec.Images.push_back({10, "a", "", 3, SolidPng(32, 16, 0xFF0000)});
  spec.Images.push_back({10, "b", "", 3, SolidPng(8, 4, 0x00FF00)});
  return AnimationBytes(spec);
}

class ImageCommandsTest : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    files.Add("bg.png", SolidPng(64, 48, 0x336699));
    files.Add("chara.b", Sprite());
    TakeErrors();
  }

  TMemoryGameFiles files;
};

// A case: statements on a fresh "img" object; the widget after them, the
// results of the last one and what they logged.
struct TCase {
  TStrings statements;
  // Optional, so a case with no widget check leaves it null and the loop at the end skips it.
  std::function<void(const TImageLib&)> check = nullptr;
  // Only the listed indices are compared, so a short list leaves the later results unchecked.
  std::vector<int32_t> ints = {};  // ResultInt[0..] after the last statement
  TStrings strs = {};              // ResultStr[0..] after the last statement
  TStrings errors = {};
};

TEST_F(ImageCommandsTest, EachWordOnAFreshImage) {
  // With the two-byte kana after it this makes 64 bytes, one past what "us" keeps whole; the
  // 61-byte variant below makes 63 and is kept.
  const std::string sjis62(62, 'x');
  const std::string kana = "\x82\xA0";  // one two-byte character
  const TCase cases[] = {
      {{"l,\"bg.png\""}, [](const TImageLib& w) { EXPECT_EQ(w.GetWidth(), 64); }},
      {{"l,\"bg.png\"", "gf"}, nullptr, {1}, {"bg.png"}},
      {{"gf"}, nullptr, {0}, {""}},
      {{"l,\"missing.png\""},
       [](const TImageLib& w) { EXPECT_EQ(w.State().Files[0], ""); },
       {},
       {},
       {std::string(input_texts::kFileNotFound) + "missing.png",
        std::string(image_texts::kLoadFailed) + "missing.png:"}},
      {{"l,\"bg.png\"", "l,\"chara.b\",\"missing.png\""},
       [](const TImageLib& w) { EXPECT_EQ(w.State().Files[0], "chara.b"); },
       {},
       {},
       {std::string(input_texts::kFileNotFound) + "missing.png"}},
      {{"l,\"chara.b\",\"bg.png\",\"bg.png\",\"bg.png\",\"bg.png\",\"bg.png\",\"bg.png\",\"bg.png\"", "?l"},
       [](const TImageLib& w) { EXPECT_EQ(w.State().Files[7], "bg.png"); },
       {},
       {"chara.b", "bg.png", "bg.png", "bg.png", "bg.png", ""}},
      {{"a,128,500", "?a"}, [](const TImageLib& w) { EXPECT_EQ(w.State().FadeDuration, 500); }, {128}},
      {{"e,1", "?e"}, [](const TImageLib& w) { EXPECT_TRUE(w.IsShown()); }, {1}},
      {{"?e"}, nullptr, {0}},
      {{"e,1", "ge"}, nullptr, {1}, {"Enable"}},
      {{"e,1", "d,1", "ge"}, [](const TImageLib& w) { EXPECT_FALSE(w.IsShown()); }, {0}, {"Disable"}},
      {{"l,\"chara.b\"", "e", "?m"},
       [](const TImageLib& w) { EXPECT_TRUE(w.IsEnabled()); },
       {5},
       {"*Enable"}},
      {{"l,\"chara.b\"", "m,\"walk\"", "?m"}, nullptr, {1}, {"walk"}},
      {{"l,\"chara.b\"", "m,2", "gm"}, nullptr, {2}, {"*OnMouse"}},
      {{"l,\"chara.b\"", "m,\"nosuch\"", "?m"}, nullptr, {0}, {"normal"}},
      {{"l,\"chara.b\"", "m,1", "m,99", "?m"}, nullptr, {1}, {"walk"}},
      {{"p2,1,2,3,50,200,0", "p,10,20,30,400", "?p2,0,0"},
       [](const TImageLib& w) {
         // The later "p" replaces the move time of the "p2" before it.
         EXPECT_EQ(w.State().MoveDuration, 400);
         EXPECT_EQ(w.State().ZoomX[0], 1000) << "the zoom returns over the move time";
       },
       {10, 20, 30, 2000, 2000}},
      {{"l,\"chara.b\"", "alg,1,2", "p,100,100,5,0", "?p,2,1"}, nullptr, {116, 92, 5}},
      {{"l,\"chara.b\"", "p2,100,100,7,200,100,0", "gx,2"}, nullptr, {164}},
      {{"l,\"chara.b\"", "p,100,50,7,0", "gy,1"}, nullptr, {58}},
      {{"p,1,2,9,0", "gz"}, nullptr, {9}},
      {{"mm,3", "?mm"}, nullptr, {3, 100}},
      {{"mm,2,50", "?mm"}, nullptr, {2, 50}},
      {{"?mm"}, nullptr, {1, 0}},
      {{"alg,1,2", "?alg"}, nullptr, {1, 2}},
      {{"ds,1,2,3,4"},
       [](const TImageLib& w) {
         EXPECT_EQ(w.State().Hover, (std::array<int32_t, 4>{1, 2, 3, 4}));
       }},
      {{"ss,5,6,7,8"},
       [](const TImageLib& w) {
         EXPECT_EQ(w.State().Collision, (std::array<int32_t, 4>{5, 6, 7, 8}));
       }},
      {{"sp,5,6", "?sp"}, nullptr, {5, 6}},
      {{"fr,1,2,100,50,255"},
       [](const TImageLib& w) { EXPECT_EQ(w.State().Files[0], "rect,1,2,100,50,$000000ff"); }},
      {{"l,\"bg.png\"", "fr,0,0,100000,100000,255"},
       [](const TImageLib& w) {
         EXPECT_EQ(w.State().Files[0], "bg.png");
         EXPECT_EQ(w.GetWidth(), 64);
       },
       {},
       {},
       {std::string(image_texts::kFillRectTooLarge) + "0,0,100000,100000"}},
      {{"l,\"bg.png\"", "l,\"rect,0,0,100000,100000,$ff\""},
       [](const TImageLib& w) { EXPECT_EQ(w.State().Files[0], "bg.png"); },
       {},
       {},
       {std::string(image_texts::kLoadFailed) + "rect,0,0,100000,100000,$ff:"}},
      {{"in,3", "?in"}, nullptr, {3}},
      {{"in,3", "in", "?in"}, nullptr, {255}},
      {{"out,4", "out", "?out"}, nullptr, {255}},
      {{"mi,1", "?mi"}, nullptr, {1}},
      {{"mi,1", "mi,2", "?mi"}, nullptr, {0}},
      {{"tab,7", "?tab"}, nullptr, {7}},
      {{"tmp,1", "?tmp"}, nullptr, {1}},
      {{"ps,250", "?ps"}, [](const TImageLib& w) { EXPECT_FLOAT_EQ(w.Animation().Speed, 2.5f); }, {250}},
      {{"ps,20000", "?ps"}, nullptr, {10000}},
      {{"ps,-50", "?ps"}, [](const TImageLib& w) { EXPECT_FLOAT_EQ(w.Animation().Speed, 0.0f); }, {0}},
      {{"sc,3", "?sc"}, nullptr, {3}},
      {{"sc,3", "sc,16", "?sc"}, nullptr, {3}, {}, {image_texts::kStreamChannelOutOfRange}},
      {{"sc,-1"}, nullptr, {}, {}, {image_texts::kStreamChannelOutOfRange}},
      {{"dc,-1"}, nullptr, {}, {}, {image_texts::kEffectChannelOutOfRange}},
      {{"v,100", "?v"}, nullptr, {100}},
      {{"v,100", "i", "?v"}, nullptr, {255}},
      {{"vtn,5", "?vtn"}, nullptr, {5}},
      {{"wim,150", "?wim"}, nullptr, {150}},
      {{"ost,1,100,2000", "?ost"}, nullptr, {1, 100, 2000}},
      {{"ost,2,100,2000", "?ost"}, nullptr, {0, 100, 2000}},
      {{"flt,3,\"gray\"", "?flt,3"}, nullptr, {}, {"gray"}},
      {{"flt,16,\"gray\"", "?flt,16"}, [](const TImageLib& w) { EXPECT_EQ(w.Filter(15), ""); }, {}, {""}},
      {{"l,\"chara.b\"", "lst,2,300", "?lst,2"}, nullptr, {300}},
      {{"l,\"chara.b\"", "lsk,255,40", "?lsk,999"}, nullptr, {40}},
      {{"ui,1,2,3,4", "ui,,9", "?ui"}, nullptr, {1, 9, 3, 4}},
      {{"us,\"a\",\"b\"", "us,,\"c\"", "?us"}, nullptr, {}, {"a", "c", "", ""}},
      {{"us,\"" + sjis62 + kana + "\"", "?us"}, nullptr, {}, {sjis62}},
      {{"us,\"" + std::string(61, 'x') + kana + "\"", "?us"}, nullptr, {}, {std::string(61, 'x') + kana}},
      {{"l,\"chara.b\"", "?tt"}, nullptr, {1500}},
      {{"l,\"chara.b\"", "?wh"}, nullptr, {32, 16}},
      {{"l,\"chara.b\"", "?wh,1"}, nullptr, {8, 4}},
      {{"l,\"chara.b\"", "?wh,2"}, nullptr, {0, 0}},
      {{"l,\"chara.b\"", "mem,\"nolist\""}, nullptr, {}, {"line1\r\nline2"}, {image_texts::kNotAList}},
  };
  // Each case gets its own image object, so no state carries from one case to the next; the ASSERT
  // stops the whole test at the first statement not taken.
  for (const TCase& c : cases) {
    // Failures are labelled by the last statement of the case, which is the one whose results are
    // compared.
    SCOPED_TRACE(c.statements.back());
    TKivObjectDataImage image("pic");
    TCommandOutcome outcome;
    for (const std::string& statement : c.statements) {
      outcome = Command(image, statement);
      ASSERT_TRUE(outcome.Taken) << statement;
    }
    // Only reached when every statement was taken.
    if (c.check) c.check(*image.Widget());
    // outcome holds only the last statement's results, so earlier statements are checked through
    // the widget alone.
    for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(outcome.Ints[i], c.ints[i]) << "ResultInt " << i;
    for (size_t i = 0; i < c.strs.size(); ++i) EXPECT_EQ(outcome.Strs[i], c.strs[i]) << "ResultStr " << i;
    // TakeErrors also empties the log, so one case's failures never show up in the next.
    EXPECT_EQ(TakeErrors(), c.errors);
  }
}

TEST_F(ImageCommandsTest, QueriesClearTheResultsAndTheGQueriesKeepThem) {
  TKivObjectDataImage image("pic");
  // Two files loaded so that "?l" below leaves "bg.png" in ResultStr 1 for the later queries to
  // keep or clear.
  ASSERT_TRUE(Command(image, "l,\"chara.b\",\"bg.png\"").Taken);
  ASSERT_TRUE(Command(image, "?l").Taken);
  for (const char* keeps : {"ge", "gf", "gm", "gx", "gy", "gz"}) {
    const TCommandOutcome outcome = Command(image, keeps);
    EXPECT_EQ(outcome.Strs[1], "bg.png") << keeps;
  }
  // Each of these queries is preceded by a fresh "?l", so an empty ResultStr 1 shows that this
  // query cleared it.
  for (const char* clears : {"?a", "?e", "?m", "?v", "?p", "?mm", "?ps", "?tt"}) {
    ASSERT_TRUE(Command(image, "?l").Taken);
    const TCommandOutcome outcome = Command(image, clears);
    EXPECT_EQ(outcome.Strs[1], "") << clears;
  }
}

TEST_F(ImageCommandsTest, MemFillsTheListAndUnknownWordsAreDeclined) {
  // The list is registered with the thread so "mem" can find it by name; the returned pointer
  // stays usable for reading its lines.
  auto* list = AddObject(std::make_unique<TKivObjectDataStringList>("lines"));
  TKivObjectDataImage image("pic");
  ASSERT_TRUE(Command(image, "l,\"chara.b\"").Taken);
  const TCommandOutcome outcome = Command(image, "mem,\"lines\"");
  EXPECT_EQ(list->Lines, (TStrings{"line1", "line2"}));
  // The animation's text is still returned in ResultStr 0 even when it is also split into the
  // list.
  EXPECT_EQ(outcome.Strs[0], "line1\r\nline2");
  EXPECT_TRUE(TakeErrors().empty());

  EXPECT_FALSE(Command(image, "zz").Taken);
  // A word of another object's set is declined like an unknown one.
  EXPECT_FALSE(Command(image, "tw").Taken);
}

TEST_F(ImageCommandsTest, CursorObjectsDriveTheThreadsWaitIcons) {
  // The "cursor" and "event" tags route their image commands to the thread's first and second wait
  // icons instead of a widget of their own.
  auto csr = thread->Objects().CreateObject("csr", "cursor");
  auto scsr = thread->Objects().CreateObject("scsr", "event");
  ASSERT_TRUE(csr && scsr);
  ASSERT_TRUE(Command(*csr, "l,\"chara.b\"").Taken);
  // X is read straight after with no frames stepped, so a zero move time places the icon at once.
  ASSERT_TRUE(Command(*csr, "p,10,20,0,0").Taken);
  ASSERT_TRUE(Command(*scsr, "l,\"bg.png\"").Taken);
  EXPECT_EQ(thread->Parts().WaitIcons[0]->State().Files[0], "chara.b");
  EXPECT_EQ(thread->Parts().WaitIcons[0]->State().X, 10);
  EXPECT_EQ(thread->Parts().WaitIcons[1]->State().Files[0], "bg.png");
  // The cursor objects have no place on the screen of their own.
  EXPECT_FALSE(Command(*csr, "?hit").Taken);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageCommandsTest, MessageAndButtonObjectsTakeImageCommands) {
  for (const char* tag : {"msg", "btn", "sbtn", "simg"}) {
    SCOPED_TRACE(tag);
    auto object = thread->Objects().CreateObject(tag, "o");
    // Each of these tags must carry an image widget, or the position commands below would have
    // nothing to act on.
    ASSERT_TRUE(object && object->ImageWidget());
    ASSERT_TRUE(Command(*object, "p,7,8,9,0").Taken);
    EXPECT_EQ(object->ImageWidget()->State().X, 7);
    EXPECT_EQ(Command(*object, "gz").Ints[0], 9);
  }
}

// A manager that answers the objects under a point the test names, and
// records what it was asked.
struct THitManager : TKivObjectManager {
  using TKivObjectManager::TKivObjectManager;
  std::vector<TKivObjectDataCustom*> under;
  int32_t kindMask = 0, x = 0, y = 0;
  uint16_t layerSet = 0;
  // Records every argument so the test can check what "?hit" passed, and answers the fixed list
  // set in "under".
  std::vector<TKivObjectDataCustom*> GetObjectsAt(int32_t k, int32_t px, int32_t py, uint16_t set) override {
    kindMask = k;
    x = px;
    y = py;
    layerSet = set;
    return under;
  }
};

TEST_F(ImageCommandsTest, HitAsksForTheObjectsUnderThePointOrThePointer) {
  // Ownership passes to the thread below; the reference taken first stays usable for setting and
  // reading the fields.
  auto manager = std::make_unique<THitManager>(&sound, nullptr);
  THitManager& hits = *manager;
  thread->Parts().ObjectManager = std::move(manager);
  TKivObjectDataImage image("pic"), other("other");
  // Passed through to GetObjectsAt unchanged, as the check on kindMask shows.
  thread->State().InputKindMask = 0x0C;
  input.CursorX = 31;
  input.CursorY = 41;

  // The image is second in the list, under "other", and still counts as hit.
  hits.under = {&other, &image};
  TCommandOutcome outcome = Command(image, "?hit,5,6");
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(hits.x, 5);
  EXPECT_EQ(hits.y, 6);
  EXPECT_EQ(hits.kindMask, 0x0C);
  EXPECT_EQ(hits.layerSet, 0x0FFE);

  hits.under = {&other};  // an opaque object above ends the list
  ASSERT_TRUE(Command(image, "?l").Taken);
  // With no arguments the point comes from the input's cursor, 31,41.
  outcome = Command(image, "?hit");
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(hits.x, 31);
  EXPECT_EQ(hits.y, 41);
}

}  // namespace
}  // namespace kiv::test
