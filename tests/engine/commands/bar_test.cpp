// The scroll-bar command set through the engine's own tables: every word on
// a fresh "bar" object with a 200 x 16 track and a 16 x 16 thumb served from
// memory, checked on the bar and in the results; the logged failures; and
// words the bar does not know.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "objects/ObjectsTexts.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/ScrollBarLib.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

// Each test gets a script thread from the base fixture and a memory file store that holds the two
// pictures under the names the "l" statements load.
class ScrollBarCommandsTest : public TScriptThreadTest {
 protected:
  // The base SetUp runs first; on its fatal failure we return before adding files, so no case runs
  // against a half-built thread.
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    // The thumb is 16 x 16 and the track 200 x 16; the thumb positions that the value cases expect
    // depend on these two sizes.
    files.Add("thumb.png", SolidPng(16, 16, 0xFFFFFF));
    files.Add("track.png", SolidPng(200, 16, 0x404040));
    // Anything logged while setting up is drained here, so the first case's TakeErrors sees only
    // what its own statements logged.
    TakeErrors();
  }

  TMemoryGameFiles files;
};

// A case: statements on a fresh bar loaded with the two pictures and
// enabled; the bar after them, the results of the last one and what they
// logged.
struct TCase {
  TStrings statements;
  // Runs on the bar after the last statement; a null check skips this step.
  std::function<void(TImageScrollBar&)> check = nullptr;
  std::vector<int32_t> ints = {};  // ResultInt[0..] after the last statement
  TStrings strs = {};              // ResultStr[0..] after the last statement
  // Compared exactly with everything logged during the case, so an empty list means the case must
  // log nothing.
  TStrings errors = {};
};

// The thumb image's own X from its state, used to see where a value or a maximum put the thumb
// along the track.
int32_t ThumbX(TImageScrollBar& b) {
  return b.Thumb().State().X;
}

TEST_F(ScrollBarCommandsTest, EachWordOnAFreshBar) {
  // 63 one-byte characters plus the two-byte character give 65 bytes, and "?us" returns only x63.
  // With 62 x's (64 bytes) the text comes back whole, so the cut drops the whole character rather
  // than half of it.
  const std::string x63(63, 'x');
  const std::string kana = "\x82\xA0";  // one two-byte character
  const TCase cases[] = {
      {{"?l"}, nullptr, {}, {"thumb.png", "track.png"}},
      {{"?e"}, nullptr, {1}},
      {{"d", "?e"}, nullptr, {0}},
      {{"d", "e", "?e"}, nullptr, {1}},
      {{"v,50", "?v"}, [](TImageScrollBar& b) { EXPECT_EQ(ThumbX(b), 8 + 92 - 8); }, {50}},
      {{"v,500", "?v"}, nullptr, {100}},
      {{"v,-5", "?v"}, nullptr, {0}},
      {{"v,40", "d", "?v"}, [](TImageScrollBar& b) { EXPECT_EQ(b.State().Value, 40); }, {0}},
      {{"mv,10", "?mv"}, nullptr, {10}},
      {{"v,40", "mv,10", "?v"}, nullptr, {10}},
      {{"mv,10", "mv,0", "?mv"}, nullptr, {10}},
      {{"mv,20", "d", "?mv"}, nullptr, {0}},
      // Products of a large maximum and value do not wrap: the thumb lies
      // just short of the track end.
      {{"mv,2147483647", "v,2147483000", "?v"},
       [](TImageScrollBar& b) { EXPECT_EQ(ThumbX(b), 183); },
       {2147483000}},
      {{"mv,2147483647", "v,2147483647"}, [](TImageScrollBar& b) { EXPECT_EQ(ThumbX(b), 184); }},
      {{"p,10,20,3,0", "?p"}, [](TImageScrollBar& b) { EXPECT_EQ(b.Track().State().X, 10); }, {10, 20, 3}},
      {{"p,100,0,0,100", "?p"},
       [](TImageScrollBar& b) { EXPECT_EQ(b.State().MoveTarget[0], 100); },
       {0, 0, 0}},
      {{"p,10,20,3,0", "mv,5", "v,2", "l,\"thumb.png\",\"track.png\"", "e", "?p"},
       [](TImageScrollBar& b) {
         EXPECT_EQ(b.State().Maximum, 100);
         EXPECT_EQ(b.State().Value, 0);
       },
       {0, 0, 0}},
      {{"l,\"thumb.png\",\"track.png\",1"}, [](TImageScrollBar& b) { EXPECT_NE(b.State().Vertical, 0); }},
      {{"l,\"nosuch.png\",\"track.png\"", "?l"},
       nullptr,
       {},
       {"", "track.png"},
       {std::string(input_texts::kFileNotFound) + "nosuch.png"}},
      {{"a,128,500", "?a"}, [](TImageScrollBar& b) { EXPECT_EQ(b.State().FadeDuration, 500); }, {128}},
      {{"a,0,0", "i", "?a"}, [](TImageScrollBar& b) { EXPECT_EQ(b.State().ThumbFile, ""); }, {255}},
      {{"mm,3", "?mm"}, nullptr, {3}},
      {{"mm,258", "?mm"}, nullptr, {2}},
      {{"in,3", "?in"}, [](TImageScrollBar& b) { EXPECT_EQ(b.Thumb().State().InputMask, 3); }, {3}},
      {{"in,3", "in", "?in"}, nullptr, {255}},
      {{"out,4", "?out"}, [](TImageScrollBar& b) { EXPECT_EQ(b.Track().State().OutputMask, 4); }, {4}},
      {{"out,4", "out", "?out"}, nullptr, {255}},
      {{"mi,1", "?mi"}, nullptr, {1}},
      {{"mi,1", "mi,2", "?mi"}, nullptr, {0}},
      {{"sc,3", "?sc"}, [](TImageScrollBar& b) { EXPECT_EQ(b.Track().State().StreamChannel, 3); }, {3}},
      {{"sc,3", "sc,16", "?sc"}, nullptr, {3}, {}, {image_texts::kStreamChannelOutOfRange}},
      {{"dc,-1"}, nullptr, {}, {}, {image_texts::kEffectChannelOutOfRange}},
      {{"vtn,5", "?vtn"}, [](TImageScrollBar& b) { EXPECT_EQ(b.Track().State().VolumeGroup, 5); }, {5}},
      {{"ui,1,2,3,4", "ui,,9", "?ui"}, nullptr, {1, 9, 3, 4}},
      {{"us,\"a\",\"b\"", "us,,\"c\"", "?us"}, nullptr, {}, {"a", "c", "", ""}},
      {{"us,\"" + x63 + kana + "\"", "?us"}, nullptr, {}, {x63}},
      {{"us,\"" + std::string(62, 'x') + kana + "\"", "?us"}, nullptr, {}, {std::string(62, 'x') + kana}},
  };
  for (const TCase& c : cases) {
    // Labels any failure with the case's last statement, which is its query or deciding word.
    SCOPED_TRACE(c.statements.back());
    // A new object for every case, so no value, maximum or mask carries over from the case before.
    auto object = thread->Objects().CreateObject("bar", "b");
    ASSERT_TRUE(object);
    // The "bar" type is expected to create a TKivObjectDataScrollBar; the checks read the inner
    // TImageScrollBar directly instead of going through queries.
    TImageScrollBar& bar = *static_cast<TKivObjectDataScrollBar&>(*object).Bar();
    // Every case starts from the same loaded and enabled bar; ASSERT ends the whole test if this
    // setup is refused.
    for (const char* setup : {"l,\"thumb.png\",\"track.png\"", "e"})
      ASSERT_TRUE(Command(*object, setup).Taken) << setup;
    // Overwritten by each statement, so only the results of the last one are checked.
    TCommandOutcome outcome;
    for (const std::string& statement : c.statements) {
      outcome = Command(*object, statement);
      ASSERT_TRUE(outcome.Taken) << statement;
    }
    if (c.check) c.check(bar);
    // Only the leading entries a case lists are checked; a case with no ints checks no integer
    // results.
    for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(outcome.Ints[i], c.ints[i]) << "ResultInt " << i;
    for (size_t i = 0; i < c.strs.size(); ++i) EXPECT_EQ(outcome.Strs[i], c.strs[i]) << "ResultStr " << i;
    EXPECT_EQ(TakeErrors(), c.errors);
  }
}

// Queries must clear the string results too, and the plain image words are not taken by a bar
// object.
TEST_F(ScrollBarCommandsTest, QueriesClearTheResultsAndImageWordsAreNotTheBars) {
  auto object = thread->Objects().CreateObject("bar", "b");
  ASSERT_TRUE(object);
  ASSERT_TRUE(Command(*object, "l,\"thumb.png\",\"track.png\"").Taken);
  for (const char* query : {"?p", "?a", "?e", "?v", "?mv", "?mm", "?in", "?sc", "?vtn", "?ui"}) {
    // Each round first fills Strs[1] with "track.png" through "?l", so an empty Strs[1] after the
    // query proves that the query cleared it.
    ASSERT_EQ(Command(*object, "?l").Strs[1], "track.png");
    EXPECT_EQ(Command(*object, query).Strs[1], "") << query;
  }
  // These words belong to other object types; the bar refuses them, and Taken is false.
  for (const char* word : {"m,1", "p2,1,2,3,100,100,0", "?hit", "t,abc", "zz"})
    EXPECT_FALSE(Command(*object, word).Taken) << word;
}

}  // namespace
}  // namespace kiv::test
