// The "eff", "cam" and "log" command sets through the engine's own tables,
// each word on fresh objects of the thread: the transition layer's state
// after each fade kind, defaults and channel ranges; the camera's targets
// with the centre, zoom and angle forms, also at the ends of the integer
// range; the message log written as written and evaluated, and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/SystemConfigLib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/ObjectsTexts.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/KivLogdataLib.h"

namespace kiv::test {
namespace {

using TInts = std::vector<int32_t>;
using TStrings = std::vector<std::string>;

// Integer range ends, used by the camera cases that must hold rather than wrap.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// Fifteen static effect channels beside the sixteen streamed ones.
struct TStatics : TDSound {
  // Fifteen static channels make "dc" accept 0 to 14 only.
  int32_t ChannelCount() const override { return 15; }
};
// Streamed sound whose Statics() hands out the fifteen-channel front; "sc" accepts up to 15 and
// refuses 16.
struct TChannelSound : TStreamSound {
  TStatics statics;
  TDSound* Statics() override { return &statics; }
};

// Fixture that keeps all of SystemSettings and restores it in TearDown. It sets an 800×600 screen,
// so the camera's default centre is 400,300. It also wires in the channel sound and the log store,
// and sizes the transition layer to match rule.png (80×60).
class ServiceObjectCommands : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    saved_ = SystemSettings;
    SystemSettings.ScreenWidth = 800;
    SystemSettings.ScreenHeight = 600;
    SystemSettings.OldLoadTimeInvalidity = false;
    thread->Services().Sound = &channels_;
    thread->Services().LogData = &log;
    thread->Parts().TransitionLayer->SetSize(80, 60);
    files.Add("rule.png", SolidPng(80, 60, 0x808080));
    // Drains setup errors so each case compares only its own.
    TakeErrors();
  }
  void TearDown() override {
    SystemSettings = saved_;
    TScriptThreadTest::TearDown();
  }

  // Runs the statements on the object, each of which must be taken; the
  // outcome of the last with the errors of them all.
  TCommandOutcome Run(TKivObjectDataCustom& object, const TStrings& statements) {
    TCommandOutcome last;
    TStrings errors;
    for (const std::string& statement : statements) {
      last = Command(object, statement);
      EXPECT_TRUE(last.Taken) << statement;
      // Errors are gathered across all statements, because the returned outcome would otherwise
      // carry only the last one's.
      errors.insert(errors.end(), last.Errors.begin(), last.Errors.end());
    }
    last.Errors = errors;
    return last;
  }
  const TKivGraphicState& Layer() { return thread->Parts().TransitionLayer->State(); }

  TKivObjectDataEffect eff{"e"};
  TKivObjectDataCamera cam{"c"};
  TKivObjectDataLog logObject{"l"};
  TKivLogData log;
  TMemoryGameFiles files;

 private:
  TSystemData saved_;
  TChannelSound channels_;
};

// ---- eff ----

TEST_F(ServiceObjectCommands, EffectWordsOnAFreshLayer) {
  struct TCase {
    TStrings statements;
    std::function<void(const TKivGraphicState&)> check;
    TInts ints = {};  // ResultInt[0..] of the last statement
    TStrings errors = {};
  };
  // bg,1193046 (0x123456) is stored opaque as 0xFF123456, which "?bg" reads back signed as
  // −15584170. "c" defaults Z to 65535, and "i" returns to live mode. Rule fades take their type
  // from the sixth argument. Colour fade "in" starts from the given colour and ends transparent;
  // "out" goes from the colour with alpha 0 to the opaque colour. dc and sc refuse out-of-range
  // channels with an error and keep the previous channel.
  const TCase cases[] = {
      {{"bg,1193046", "?bg"},
       [](const TKivGraphicState& s) { EXPECT_EQ(s.BackgroundColor, 0xFF123456u); },
       {-15584170}},
      {{"c", "?c"}, [](const TKivGraphicState& s) { EXPECT_EQ(s.Z, 65535); }, {1}},
      {{"c,100"}, [](const TKivGraphicState& s) { EXPECT_EQ(s.Z, 100); }},
      {{"c,0"}, [](const TKivGraphicState& s) { EXPECT_EQ(s.Z, 0) << "written, so evaluated"; }},
      {{"c", "i", "?c"}, [](const TKivGraphicState& s) { EXPECT_EQ(s.Mode, gmLive); }, {0}},
      {{"?c"}, nullptr, {0}},
      {{"mb,1", "?mb"}, [](const TKivGraphicState& s) { EXPECT_EQ(s.Afterimage, 1); }, {1}},
      {{"mb,1", "mb,2", "?mb"}, nullptr, {0}},
      {{"cc,5"}, [](const TKivGraphicState& s) { EXPECT_EQ(s.Mode, gmLive); }},
      {{"cc"}, nullptr},
      // A plain fade of the captured picture, defaults and given values.
      {{"c", "fdi,0,300"},
       [](const TKivGraphicState& s) {
         EXPECT_EQ(s.Mode, gmFadeIn);
         EXPECT_EQ(s.Duration, 300);
         EXPECT_EQ(s.Z, 65535);
       }},
      {{"c", "fdo,1,200,\"\",50"},
       [](const TKivGraphicState& s) {
         EXPECT_EQ(s.Mode, gmFadeOut);
         EXPECT_EQ(s.Z, 50);
       }},
      // A rule picture: the rule type defaults to -1, which the layer makes 3.
      {{"c", "fdi,3,400,\"rule.png\""},
       [](const TKivGraphicState& s) {
         EXPECT_EQ(s.Mode, gmRuleFadeIn);
         EXPECT_EQ(s.RuleType, 3);
         EXPECT_EQ(s.FileName, "rule.png");
       }},
      {{"c", "fdo,1,400,\"rule.png\",65535,5"},
       [](const TKivGraphicState& s) {
         EXPECT_EQ(s.Mode, gmRuleFadeOut);
         EXPECT_EQ(s.RuleType, 5);
       }},
      // A missing rule is reported and gives a plain fade.
      {{"c", "fdi,1,400,\"missing.png\""},
       [](const TKivGraphicState& s) { EXPECT_EQ(s.Mode, gmFadeIn); },
       {},
       {std::string(input_texts::kFileNotFound) + "missing.png"}},
      // Colour fades: in covers at once and clears; out comes from nothing.
      {{"fdi,2,500,-16777216,0"},
       [](const TKivGraphicState& s) {
         EXPECT_EQ(s.Mode, gmColorFade);
         EXPECT_EQ(s.PreviousColor, 0xFF000000u);
         EXPECT_EQ(s.Color, 0x00000000u);
         EXPECT_EQ(s.Duration, 500);
         EXPECT_EQ(s.Z, 65535);
       }},
      {{"fdo,2,500,-1,3,900"},
       [](const TKivGraphicState& s) {
         EXPECT_EQ(s.PreviousColor, 0x00FFFFFFu);
         EXPECT_EQ(s.Color, 0xFFFFFFFFu);
         EXPECT_EQ(s.Blend, 3);
         EXPECT_EQ(s.Z, 900);
       }},
      {{"fdi,5,500", "fdo,4,500"}, [](const TKivGraphicState& s) { EXPECT_EQ(s.Mode, gmLive); }},
      // Channels of the ".b" animations, within the sound front's.
      {{"dc,0", "?dc"}, nullptr, {0}},
      {{"dc,14", "?dc"}, nullptr, {14}},
      {{"dc,3", "dc,15", "?dc"}, nullptr, {3}, {image_texts::kEffectChannelOutOfRange}},
      {{"dc,-1"}, nullptr, {}, {image_texts::kEffectChannelOutOfRange}},
      {{"sc,15", "?sc"}, nullptr, {15}},
      {{"sc,16"}, nullptr, {}, {image_texts::kStreamChannelOutOfRange}},
      {{"sc,7", "sc,-1", "?sc"}, nullptr, {7}, {image_texts::kStreamChannelOutOfRange}},
  };
  for (const TCase& c : cases) {
    // Reset before each case so every word starts from a fresh layer.
    thread->Parts().TransitionLayer->Reset();
    const TCommandOutcome outcome = Run(eff, c.statements);
    const std::string what = c.statements.back();
    if (c.check) c.check(Layer());
    for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(outcome.Ints.at(i), c.ints[i]) << what;
    EXPECT_EQ(outcome.Errors, c.errors) << what;
  }
  // Bare "fd" is not an eff word.
  EXPECT_FALSE(Command(eff, "fd").Taken);
}

// A colour fade in still reports "?c" 0. It is in colour-fade mode at 499 ms and live at 500 ms. A
// fade out holds its opaque colour long past its time until "i".
TEST_F(ServiceObjectCommands, ColourFadesEndAsTheirTimePasses) {
  TKivGraphic& layer = *thread->Parts().TransitionLayer;
  Run(eff, {"fdi,2,500,-16777216,0"});
  layer.Advance(499);
  EXPECT_EQ(Run(eff, {"?c"}).Ints[0], 0);
  EXPECT_EQ(Layer().Mode, gmColorFade);
  layer.Advance(1);
  EXPECT_EQ(Layer().Mode, gmLive) << "cleared: back to the live scene";

  Run(eff, {"fdo,2,500,-16777216,0"});
  layer.Advance(1000);
  EXPECT_EQ(Layer().Mode, gmColorFade) << "the colour stays";
  EXPECT_EQ(Layer().Color, 0xFF000000u);
  Run(eff, {"i"});
  EXPECT_EQ(Layer().Mode, gmLive);
}

// ElapsedReset becomes 2 only while OldLoadTimeInvalidity is true, for each of the three fade
// kinds tried.
TEST_F(ServiceObjectCommands, FadesSetTheElapsedResetWhenLoadTimeIsNotCounted) {
  for (const char* statement : {"fdi,5,500", "fdo,2,10,0,0", "fdi,0,10"}) {
    thread->Frame().ElapsedReset = 0;
    SystemSettings.OldLoadTimeInvalidity = false;
    Run(eff, {statement});
    EXPECT_EQ(thread->Frame().ElapsedReset, 0) << statement;
    SystemSettings.OldLoadTimeInvalidity = true;
    Run(eff, {statement});
    EXPECT_EQ(thread->Frame().ElapsedReset, 2) << statement;
  }
}

// ---- cam ----

TEST_F(ServiceObjectCommands, CameraWordsReportTheTargetOfTheMove) {
  // "?p" is the centre minus half the screen whatever the zoom: p3 at 500,200 gives 100,−100. "p"
  // sets the angle back to 0, and the centre becomes 5+400, 5+300. "mm,259" reads back 3 (259 −
  // 256). At the far ends, a zoom of 2147483647 reads back 214748364, which is kIntMax / 10
  // truncated. A centre of −2147483600 gives "?p" held at kIntMin, and "?p2" is then re-derived as
  // kIntMin+400, kIntMin+300.
  struct TCase {
    TStrings statements;
    TInts ints;  // ResultInt[0..] of the last statement
  };
  const TCase cases[] = {
      {{"p,10,20,0", "?p"}, {10, 20}},
      {{"p,10,20,500", "?p"}, {10, 20}},
      {{"?p2"}, {400, 300, 100, 100, 0}},
      {{"p2,400,300,200,50,0", "?p"}, {0, 0}},
      {{"p2,400,300,200,50,0", "?p2"}, {400, 300, 200, 50, 0}},
      {{"p3,500,200,150,100,90,1000", "?p3"}, {500, 200, 150, 100, 90}},
      {{"p3,500,200,150,100,90,1000", "?p"}, {100, -100}},
      {{"p3,0,0,100,100,-45,0", "?p2"}, {0, 0, 100, 100, -45}},
      {{"p3,0,0,100,100,90,0", "p,5,5,0", "?p3"}, {405, 305, 100, 100, 0}},
      {{"mm,3", "?mm"}, {3}},
      {{"mm,259", "?mm"}, {3}},
      {{"?mm"}, {1}},
      {{"p2,10,10,300,300,0", "i", "?p2"}, {400, 300, 100, 100, 0}},
      // Far ends of the range: nothing wraps, results held at the ends.
      {{"p2,2147483647,2147483647,2147483647,2147483647,0", "?p2"},
       {kIntMax, kIntMax, 214748364, 214748364, 0}},
      {{"p2,-2147483600,-2147483600,100,100,0", "?p"}, {kIntMin, kIntMin}},
      {{"p2,-2147483600,-2147483600,100,100,0", "?p2"}, {kIntMin + 400, kIntMin + 300, 100, 100, 0}},
      {{"p3,0,0,100,100,2147483647,0", "?p3"}, {0, 0, 100, 100, 773094112}},
  };
  for (const TCase& c : cases) {
    // Reset before each case so defaults hold at the start of every case.
    thread->Parts().Camera->Reset();
    const TCommandOutcome outcome = Run(cam, c.statements);
    std::string what;
    for (const std::string& s : c.statements) what += s + "; ";
    ASSERT_GE(outcome.Ints.size(), c.ints.size()) << what;
    EXPECT_EQ(TInts(outcome.Ints.begin(), outcome.Ints.begin() + std::ptrdiff_t(c.ints.size())), c.ints)
        << what;
    EXPECT_TRUE(outcome.Errors.empty()) << what;
  }
  EXPECT_FALSE(Command(cam, "p4").Taken);
}

// With a duration the camera stays at X 100 while its targets change. A centre of 600 gives
// TargetX 200 (600 − 400), and zoom 200 is held as 2000.
TEST_F(ServiceObjectCommands, ACameraMoveWithATimeStartsWhereTheCameraIs) {
  Run(cam, {"p,100,0,0", "p3,600,300,200,200,180,400"});
  const TCamera& camera = *thread->Parts().Camera;
  EXPECT_EQ(camera.X, 100) << "under way";
  EXPECT_EQ(camera.TargetX, 200);
  EXPECT_EQ(camera.TargetZoomX, 2000);
  EXPECT_EQ(camera.TargetAngle, 500);
}

// ---- log ----

TEST_F(ServiceObjectCommands, LogEntriesAreWrittenAsWrittenOrEvaluatedAndReadBack) {
  // "line" is a game string variable, so the "o" form can evaluate it to "from the variable".
  ASSERT_TRUE(thread->Parts().Evaluator->DeclareVariable("line", "str", false, 255, vsGame, svtString, 0));
  thread->Results().SetStrVariable("line", 0, "from the variable");

  EXPECT_EQ(Run(logObject, {"?c"}).Ints[0], 0);
  // "t" keeps its arguments as written, so "line" is stored literally. "?o,0" is the newest entry:
  // three texts in Strs and two numbers in Ints.
  Run(logObject, {"t,Alice,line,v01.ogg,200,3"});
  TCommandOutcome entry = Run(logObject, {"?o,0"});
  EXPECT_EQ(TStrings(entry.Strs.begin(), entry.Strs.begin() + 3), (TStrings{"Alice", "line", "v01.ogg"}));
  EXPECT_EQ(TInts(entry.Ints.begin(), entry.Ints.begin() + 2), (TInts{200, 3}));
  EXPECT_EQ(Run(logObject, {"?c"}).Ints[0], 1);

  // "o" evaluates its arguments: line becomes the variable's text, and 100+28 becomes 128. "?o,1"
  // reaches one entry back.
  Run(logObject, {"o,\"Bob\",line,\"\",100+28"});
  entry = Run(logObject, {"?o,0"});
  EXPECT_EQ(entry.Strs[0], "Bob");
  EXPECT_EQ(entry.Strs[1], "from the variable");
  EXPECT_EQ(entry.Ints[0], 128);
  EXPECT_EQ(Run(logObject, {"?o,1"}).Strs[1], "line") << "one back: the first entry";

  // Neither an "o" with empty text nor a "t" with only a name is stored, so the count stays 2.
  // Indexes 2 and −1 answer an empty text and 0.
  Run(logObject, {"o,\"Bob\",\"\",\"\",1", "t,Carol"});
  EXPECT_EQ(Run(logObject, {"?c"}).Ints[0], 2) << "an empty text is not stored";
  entry = Run(logObject, {"?o,2"});
  EXPECT_EQ(entry.Strs[1], "") << "out of range";
  EXPECT_EQ(entry.Ints[0], 0);
  EXPECT_EQ(Run(logObject, {"?o,-1"}).Strs[1], "");

  // 257 more entries cap the store at 256: index 0 holds text256, and index 255 holds text1.
  for (int i = 0; i < 257; ++i) Command(logObject, "t,n,text" + std::to_string(i));
  EXPECT_EQ(Run(logObject, {"?c"}).Ints[0], 256);
  EXPECT_EQ(Run(logObject, {"?o,0"}).Strs[1], "text256");
  EXPECT_EQ(Run(logObject, {"?o,255"}).Strs[1], "text1");
  Run(logObject, {"i"});
  EXPECT_EQ(Run(logObject, {"?c"}).Ints[0], 0);
  EXPECT_FALSE(Command(logObject, "?t").Taken);
}

// With the log store, camera and layer removed, commands do nothing, and queries give defaults:
// log count 0, camera centre x 400, eff "?c" 0.
TEST_F(ServiceObjectCommands, WithoutTheStoresNothingHappensAndQueriesAnswerDefaults) {
  thread->Services().LogData = nullptr;
  thread->Parts().Camera.reset();
  thread->Parts().TransitionLayer.reset();
  EXPECT_EQ(Run(logObject, {"t,a,b", "?c"}).Ints[0], 0);
  EXPECT_EQ(Run(cam, {"p2,1,1,100,100,0", "?p2"}).Ints[0], 400);
  EXPECT_EQ(Run(eff, {"c", "fdi,2,10,0,0", "?c"}).Ints[0], 0);
}

}  // namespace
}  // namespace kiv::test
