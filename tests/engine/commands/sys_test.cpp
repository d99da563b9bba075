// The "sys" object's commands through the engine's own tables: the cases of
// the packed script commands\sys.s, each run to its click wait; queries and
// their results; fields cut at a character boundary; the script position;
// the parent thread as target; and an endless loop under the highest
// statement count.
#include <gtest/gtest.h>

#include <functional>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/support/ControlThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "objects/widgets/MessageLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "platform/clock.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

class SysCommands : public TControlThreadTest {
 protected:
  void SetUp() override {
    TControlThreadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(thread->Parts().ObjectManager->Add(thread->Objects().CreateObject("sys", "sys")));
  }

  // Starts a label of commands\sys.s with one routine and "sys" in its
  // scope.
  void StartCase(const std::string& label) {
    thread->Parts().CallStack->TruncateTo(0);
    thread->CurrentRoutine()->TruncateTo(0);
    thread->CurrentRoutine()->WaitKind = wkNone;
    thread->CurrentRoutine()->ScopeNames[0] = "sys";
    ASSERT_TRUE(thread->Parts().Reader->LoadScript("commands\\sys.s", true));
    ASSERT_TRUE(thread->Parts().Reader->Seek(label, 0, 0)) << label;
  }
  // ... and runs it until it waits.
  void RunCase(const std::string& label) {
    StartCase(label);
    Run();
  }
  // One statement on the scope object "sys" of the current routine.
  void Sys(const std::string& statement) {
    thread->CurrentRoutine()->ScopeNames[0] = "sys";
    thread->ExecuteLine(statement);
  }
};

// What each case of the script leaves in the thread (and the messages it
// logs).
struct TCase {
  const char* label;
  std::function<void(TKivScript&)> check;
  TStrings errors = {};
};

TEST_F(SysCommands, ScriptCasesLeaveTheirState) {
  const TCase cases[] = {
      {"@@lk_empty", [](TKivScript& t) { EXPECT_EQ(t.State().LockBits, 0x0FFFFFFFu); }},
      {"@@lk_zero", [](TKivScript& t) { EXPECT_EQ(t.State().LockBits, 0u); }},
      {"@@in_out_empty",
       [](TKivScript& t) {
         EXPECT_EQ(t.State().InputKindMask, 0xFFFFFF);
         EXPECT_EQ(t.State().DrawPassMask, 0xFFFFFF);
       }},
      {"@@masks",
       [](TKivScript& t) {
         EXPECT_EQ(t.State().InputKindMask, 3);
         EXPECT_EQ(t.State().DrawPassMask, 4);
         EXPECT_EQ(t.State().CustomLockMask, 16u);
         EXPECT_EQ(t.State().CustomCheckMask, 32u);
       }},
      {"@@run_zero", [](TKivScript& t) { EXPECT_EQ(t.State().StatementsPerFrame, 10000); }},
      {"@@run_set", [](TKivScript& t) { EXPECT_EQ(t.State().StatementsPerFrame, 123); }},
      {"@@p_seven", [](TKivScript& t) { EXPECT_EQ(t.State().Mode, smAuto); }},
      {"@@n_ruby",
       [](TKivScript& t) { EXPECT_EQ(t.State().StoredTexts, (std::array<std::string, 4>{"Name"})); }},
      {"@@n_nested",
       [](TKivScript& t) {
         EXPECT_EQ(t.State().StoredTexts, (std::array<std::string, 4>{"ae", "y", "", ""}));
       }},
      {"@@eve_onframe", [](TKivScript& t) { EXPECT_EQ(t.Frame().ExtraEventLabel, "@@tick"); }},
      // Another event name is reported; the frame-event label stays.
      {"@@eve_other",
       [](TKivScript& t) { EXPECT_EQ(t.Frame().ExtraEventLabel, "@@tick"); },
       {command_texts::kNoSuchEvent}},
      {"@@label_written", [](TKivScript& t) { EXPECT_EQ(t.State().SceneReturnLabel, "@@back"); }},
      {"@@label_computed", [](TKivScript& t) { EXPECT_EQ(t.State().SceneReturnLabel, "@@back"); }},
      {"@@scene_skip", [](TKivScript& t) { EXPECT_EQ(t.State().SceneReturnFlag, 1); }},
      {"@@layouts",
       [](TKivScript& t) {
         EXPECT_EQ(t.State().MenuLayoutName, "menu.dat");
         EXPECT_EQ(t.State().LoadLayoutName, "load.dat");
         EXPECT_EQ(t.State().SaveLayoutName, "save.dat");
         EXPECT_EQ(t.State().LogLayoutName, "log.dat");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    RunCase(c.label);
    EXPECT_EQ(TakeErrors(), c.errors);
    c.check(*thread);
  }
}

// p 0 leaves auto and skip through the thread's own cancel path, which also
// ends the engine's skipping.
TEST_F(SysCommands, PlayModeZeroLeavesAutoAndSkip) {
  for (const int32_t mode : {smAuto, smSkip, smSkipRead}) {
    thread->State().Mode = mode;
    SystemSettings.SkipActive = mode != smAuto;
    RunCase("@@p_zero");
    EXPECT_EQ(thread->State().Mode, smNormal) << mode;
    EXPECT_FALSE(SystemSettings.SkipActive) << mode;
  }
}

// Each request ends the frame's statements and leaves its code and label:
// a label as written, a computed one, none.
TEST_F(SysCommands, RequestsLeaveTheirCodeAndLabel) {
  const struct {
    const char* label;
    uint8_t request;
    const char* requestLabel;
  } cases[] = {
      {"@@exit", srExit, ""},
      {"@@exit_question", srExitQuestion, "@@ask"},
      {"@@menu", srMenu, ""},
      {"@@menu_label", srMenu, "@@mymenu"},
      {"@@log", srLog, "@@log"},
      {"@@reset_question", srResetQuestion, ""},
      {"@@reset_to", srResetToLabel, "@@landing,commands\\sys.s"},
      {"@@save", srSave, ""},
      {"@@load", srLoad, ""},
      {"@@config", srConfig, ""},
      {"@@quick_save", srQuickSave, ""},
      {"@@quick_load", srQuickLoad, ""},
      {"@@scene_return", srSceneReturn, ""},
      {"@@minimise", srMinimize, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    StartCase(c.label);
    Step();
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(thread->Requests().Code, c.request);
    EXPECT_EQ(thread->Requests().Label, c.requestLabel);
    // The statement after the request has not run yet.
    EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
  }
}

TEST_F(SysCommands, QueriesClearTheResultsAndAnswer) {
  thread->State().Mode = smSkip;
  thread->State().StatementsPerFrame = 77;
  thread->State().LockBits = 0x12;
  thread->State().CustomLockMask = 0x34;
  thread->State().CustomCheckMask = 0x56;
  thread->State().InputKindMask = 0x78;
  thread->State().DrawPassMask = 0x9A;
  thread->State().SceneReturnFlag = 1;
  thread->State().SceneReturnLabel = "@@scene";
  thread->State().StoredTexts = {"a", "b", "c", "d"};
  thread->Frame().ExtraEventLabel = "@@each";
  ScriptVersionText = "1.2.3";
  ApplicationTitle = "Title";
  SystemSettings.FormCaption = "%%%fps";
  AutoPlayWaitAllowance = 1500;
  SystemSettings.SkipActive = true;

  const struct {
    const char* query;
    int32_t resultInt;
    TStrings resultStr;
  } cases[] = {
      {"\\?p", smSkip, {}},         {"\\?run", 77, {}},
      {"\\?lk", 0x12, {}},          {"\\?lkc", 0x34, {}},
      {"\\?ckc", 0x56, {}},         {"\\?in", 0x78, {}},
      {"\\?out", 0x9A, {}},         {"\\?ss", 1, {}},
      {"\\?sr", 0, {"@@scene"}},    {"\\?n", 0, {"a", "b", "c", "d"}},
      {"\\?v", 0, {"1.2.3"}},       {"\\?eve,\"ONFRAME\"", 0, {"@@each"}},
      {"\\?mt", 0, {"GameThread"}}, {"\\skp", 1, {}},
      {"\\?tc", 0, {"Title"}},      {"\\?fc", 0, {"%%%fps"}},
      {"\\?ap", 1500, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // Left-overs of an earlier command, which the query clears.
    for (int32_t i = 0; i < 6; ++i) {
      thread->Results().SetIntVariable("ResultInt", i, 99);
      thread->Results().SetStrVariable("ResultStr", i, "stale");
    }
    Sys(c.query);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Int("ResultInt"), c.resultInt);
    EXPECT_EQ(Int("ResultInt", 1), 0);
    TStrings strings;
    for (int32_t i = 0; i < 6; ++i) strings.push_back(Str("ResultStr", i));
    TStrings expected = c.resultStr;
    expected.resize(6);
    EXPECT_EQ(strings, expected);
  }

  // Another event name: reported, the results cleared all the same.
  Sys("\\?eve,\"OnClick\"");
  EXPECT_EQ(TakeErrors(), TStrings{command_texts::kNoSuchEvent});
  EXPECT_EQ(Str("ResultStr"), "");
  ScriptVersionText.clear();
  ApplicationTitle = "Untitle";
  SystemSettings.FormCaption.clear();
  AutoPlayWaitAllowance = 0;
}

TEST_F(SysCommands, TitlesVersionAndAllowanceAreSet) {
  Sys("\\tc,\"My game\"");
  Sys("\\fc,\"%%%fps fps\"");
  Sys("\\v,\"v\"+\"2\"");
  Sys("\\ap,250*2");
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(ApplicationTitle, "My game");
  EXPECT_EQ(SystemSettings.FormCaption, "%%%fps fps");
  EXPECT_EQ(ScriptVersionText, "v2");
  EXPECT_EQ(AutoPlayWaitAllowance, 500);
  ApplicationTitle = "Untitle";
  ScriptVersionText.clear();
  SystemSettings.FormCaption.clear();
  AutoPlayWaitAllowance = 0;
}

// Stored texts keep 63 bytes, names and the scene-return label 127, never
// half of a two-byte character.
TEST_F(SysCommands, FixedFieldsCutAtACharacterBoundary) {
  std::string kana;  // "あ" 64 times: 128 bytes
  for (int i = 0; i < 64; ++i) kana += "\x82\xA0";
  Sys("\\n,\"a" + kana + "\"");
  EXPECT_EQ(thread->State().StoredTexts[0], "a" + kana.substr(0, 62));
  Sys("\\n,\"" + kana + "\"");
  EXPECT_EQ(thread->State().StoredTexts[0], kana.substr(0, 62));
  Sys("\\mf,\"a" + kana + "\"");
  EXPECT_EQ(thread->State().MenuLayoutName, "a" + kana.substr(0, 126));
  Sys("\\sr,\"@@" + kana + "\"");
  EXPECT_EQ(thread->State().SceneReturnLabel, "@@" + kana.substr(0, 124));
  Sys("\\sr,\"@@x" + kana + "\"");
  EXPECT_EQ(thread->State().SceneReturnLabel, "@@x" + kana.substr(0, 124));
  EXPECT_TRUE(TakeErrors().empty());
}

// The reader's position for n = 0; the entry of the routine n - 1 levels
// below the current one for 1 <= n <= the call depth; nothing beyond.
TEST_F(SysCommands, ScriptPositionOfTheReaderAndOfRoutinesBelow) {
  RunCase("@@deep");
  ASSERT_EQ(thread->Parts().CallStack->Count(), 3);
  ASSERT_EQ(thread->CurrentRoutine()->WaitKind, wkClick);
  const struct {
    int n;
    const char* file;
    const char* label;
    int32_t line;
  } cases[] = {
      {0, "commands\\sys.s", "@@second", 1},
      {1, "commands\\sys.s", "@@first", 1},  // where @@second was called
      {2, "commands\\sys.s", "@@deep", 1},   // where @@first was called
      {3, "", "", 0},                        // the first routine's entry
      {4, "", "", 0},
      {-1, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    thread->Results().SetIntVariable("ResultInt", 0, 99);
    thread->Results().SetStrVariable("ResultStr", 0, "stale");
    Sys("\\?mrd," + std::to_string(c.n));
    EXPECT_EQ(Str("ResultStr", 0), c.file);
    EXPECT_EQ(Str("ResultStr", 1), c.label);
    EXPECT_EQ(Int("ResultInt"), c.line);
  }
  EXPECT_TRUE(TakeErrors().empty());
}

// While the thread works on its parent's objects, the thread's own state is
// the parent's; requests, the event label and the thread's name stay with
// the running thread.
TEST_F(SysCommands, ParentObjectsMakeTheParentTheTarget) {
  TControlThread child("SystemThread");
  ASSERT_TRUE(child.Setup(TKivScriptServices{}, thread.get()));
  TKivCalculation& calc = *child.Parts().Evaluator;  // set-up declared the result variables
  child.State().ParentObjects = 1;
  child.CurrentRoutine()->ScopeNames[0] = "sys";
  const uint32_t childLocks = child.State().LockBits;
  for (const char* statement :
       {"\\lk,5", "\\run,42", "\\n,\"x\"", "\\hf,\"h.dat\"", "\\m,@@menu", "\\eve,\"onframe\",@@child"})
    child.ExecuteLine(statement);
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(thread->State().LockBits, 5u);
  EXPECT_EQ(thread->State().StatementsPerFrame, 42);
  EXPECT_EQ(thread->State().StoredTexts[0], "x");
  EXPECT_EQ(thread->State().LogLayoutName, "h.dat");
  EXPECT_EQ(child.State().LockBits, childLocks);
  EXPECT_EQ(child.Requests().Code, srMenu);
  EXPECT_EQ(child.Requests().Label, "@@menu");
  EXPECT_EQ(thread->Requests().Code, srNone);
  EXPECT_EQ(child.Frame().ExtraEventLabel, "@@child");
  EXPECT_EQ(thread->Frame().ExtraEventLabel, "");
  child.ExecuteLine("\\?mt");
  TReturnValue name;
  TValue& table = *calc.GameTable();
  ASSERT_TRUE(table.ReadValue(table.IndexOf("ResultStr", 0), {0, 0, 0, 0}, true, name));
  EXPECT_EQ(name.StrValue, "SystemThread");
}

// A clock that moves on by a step at every reading, as a busy frame would
// see the real one.
class TTickingClock : public platform::TClock {
 public:
  explicit TTickingClock(uint32_t step) : step_(step) {}
  uint32_t Now() override { return now_ += step_; }
  void Sleep(uint32_t ms) override { now_ += ms; }

 private:
  uint32_t step_;
  uint32_t now_ = 0;
};

// However high the statement count, a frame's statements stop once about a
// second has gone; the next frame goes on where it stopped.
TEST_F(SysCommands, EndlessLoopLeavesEachFrameWithinTheTimeBudget) {
  constexpr uint32_t kStep = 50;
  TTickingClock clock(kStep);
  platform::TClockOverride useClock(clock);
  StartCase("@@endless");
  Step();  // the first frame declares, sets the count and starts looping
  EXPECT_EQ(thread->State().StatementsPerFrame, 2147483647);
  const int32_t first = Int("passes");
  EXPECT_GT(first, 0);
  const uint32_t before = platform::TimeGetTime();
  Step();
  const uint32_t spent = platform::TimeGetTime() - before;
  EXPECT_GE(spent, 1000u);
  EXPECT_LE(spent, 1000u + 4 * kStep);
  EXPECT_GT(Int("passes"), first);
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_FALSE(thread->Parts().Reader->AtEnd());
  EXPECT_EQ(thread->Parts().Reader->CurrentLabel(), "@@again");
}

}  // namespace
}  // namespace kiv::test
