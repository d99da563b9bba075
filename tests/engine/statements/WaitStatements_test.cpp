// The wait statements through the engine's own tables: what each leaves in
// the current routine (wait kind, timers, channel, labels) and in the
// thread, and how \stop and \play find the stopped routine.
#include <gtest/gtest.h>

#include <climits>

#include "engine/support/ControlThreadFixture.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/SystemConfigLib.h"
#include "objects/widgets/MessageLib.h"

namespace kiv::test {
namespace {

using WaitStatements = TControlThreadTest;

// The rows cannot hold 77, the value each field is preset to, so this sentinel marks a field the
// statement must leave at 77.
constexpr int32_t kKeep = INT32_MIN;  // a field the statement leaves as it was

TEST_F(WaitStatements, EachWaitSetsItsKindTimersAndLabels) {
  // With 16 channels, \sndt clamps channel 99 to 15.
  TStreamSound sound;  // 16 stream channels
  thread->Services().Sound = &sound;
  // When \clk has no first time (missing or 0), Timer1 becomes -1 and this 700 is added to
  // AutoPlayWaitCounter; with a time of 400 nothing is added.
  SystemSettings.AutoPlayClickTime = 700;
  const struct {
    const char* statement;
    uint8_t kind;
    int32_t timer1, timer2, channel;
    const char* jumpLabel;
    int32_t autoPlayAdded;
  } cases[] = {
      {"\\time,3000,,@@go", wkTime, 3000, kKeep, kKeep, "@@go", 0},
      {"\\TiMe,3000", wkTime, 3000, kKeep, kKeep, "", 0},
      {"\\sndt,3,500,@@go", wkSoundTime, 500, kKeep, 3, "@@go", 0},
      {"\\sndt,99,500", wkSoundTime, 500, kKeep, 15, "", 0},  // past the last channel: the last
      {"\\btn", wkButton, -1, kKeep, kKeep, "-", 0},
      {"\\btn,250", wkButton, 250, kKeep, kKeep, "-", 0},
      {"\\wav,20", wkWave, kKeep, kKeep, 20, "-", 0},  // not clamped
      {"\\msg", wkMessage, kKeep, kKeep, kKeep, "-", 0},
      {"\\wait,100", wkWait, 100, kKeep, kKeep, "-", 0},
      {"\\wait,0", wkNone, 0, kKeep, kKeep, "-", 0},
      {"\\wait,-5", wkNone, -5, kKeep, kKeep, "-", 0},
      {"\\clk", wkClick, -1, -1, kKeep, "", 700},
      {"\\clk,0,300", wkClick, -1, 300, kKeep, "", 700},
      {"\\clk,400", wkClick, 400, 400, kKeep, "", 0},
      {"\\clk,400,0,@@on", wkClick, 400, 0, kKeep, "@@on", 0},
      {"\\stop,@@cb", wkStop, -1, -1, kKeep, "-", 0},
      {"\\stop,@@cb,100", wkStop, 100, 100, kKeep, "-", 0},
      {"\\stop,@@cb,100,40", wkStop, 100, 40, kKeep, "-", 0},
  };
  for (const auto& c : cases) {
    TScriptRoutine& routine = *thread->CurrentRoutine();
    routine.WaitKind = wkNone;
    // Every field is preset to a known value (77, "-", counter 10, ResultClkInt 9), so each row
    // shows exactly what its statement changed.
    routine.Timer1 = routine.Timer2 = routine.Channel = 77;
    routine.JumpLabel = "-";
    routine.CallbackLabel.clear();
    AutoPlayWaitCounter = 10;
    thread->Results().SetIntVariable("ResultClkInt", 0, 9);
    thread->ExecuteLine(c.statement);
    EXPECT_TRUE(TakeErrors().empty()) << c.statement;
    EXPECT_EQ(routine.WaitKind, c.kind) << c.statement;
    EXPECT_EQ(routine.Timer1, c.timer1 == kKeep ? 77 : c.timer1) << c.statement;
    EXPECT_EQ(routine.Timer2, c.timer2 == kKeep ? 77 : c.timer2) << c.statement;
    EXPECT_EQ(routine.Channel, c.channel == kKeep ? 77 : c.channel) << c.statement;
    EXPECT_EQ(routine.JumpLabel, c.jumpLabel) << c.statement;
    EXPECT_EQ(AutoPlayWaitCounter, 10 + c.autoPlayAdded) << c.statement;
    // \stop stores its label as the callback label and leaves the jump label as it was.
    if (c.kind == wkStop) {
      EXPECT_EQ(routine.CallbackLabel, "@@cb");
    }
  }
  // The sound object is a local, so the thread must not keep its address past this test.
  thread->Services().Sound = nullptr;
}

TEST_F(WaitStatements, TimeClkWaitAndSndtStartWithAnEmptyClickTime) {
  // Even \time with no argument clears ResultClkInt, although it sets no wait.
  for (const char* statement : {"\\time", "\\time,10", "\\clk,5", "\\wait,5", "\\sndt,0,5"}) {
    thread->Results().SetIntVariable("ResultClkInt", 0, 9);
    thread->ExecuteLine(statement);
    EXPECT_EQ(Int("ResultClkInt"), 0) << statement;
  }
  // \btn and \wav leave it.
  for (const char* statement : {"\\btn,5", "\\wav,1"}) {
    thread->Results().SetIntVariable("ResultClkInt", 0, 9);
    thread->ExecuteLine(statement);
    EXPECT_EQ(Int("ResultClkInt"), 9) << statement;
  }
}

TEST_F(WaitStatements, TimeWithoutArgumentRestartsTheThreadTimeAndDoesNotWait) {
  thread->State().ThreadTime = 5000;
  thread->ExecuteLine("\\time");
  EXPECT_EQ(thread->State().ThreadTime, 0);
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
}

TEST_F(WaitStatements, TimeWaitsUntilTheThreadTimeReachesItsMark) {
  thread->ExecuteLine("\\time");
  // Right after a restart the mark of 3000 is 10 ms ahead, so one 10 ms step reaches it and the
  // wait ends.
  thread->State().ThreadTime = 2990;
  thread->ExecuteLine("\\time,3000");
  Step();  // 10 ms
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
  thread->ExecuteLine("\\time,3000");  // reached long ago: no wait left
  Step();
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
}

TEST_F(WaitStatements, WaitRunsOutWithFrameTime) {
  // At 10 ms a step, the wait is still on after 20 ms and over by 40 ms.
  thread->ExecuteLine("\\wait,25");
  Step();
  Step();
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkWait);
  Step();
  Step();
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
}

TEST_F(WaitStatements, StopAndPlayFindTheInnermostStoppedRoutine) {
  TScriptThread& stack = *thread->Parts().CallStack;
  TScriptRoutine& outer = *stack.CurrentRoutine();
  // Two routines are pushed above the outer one, each with an entry block; top is the current one
  // and is never stopped.
  TScriptRoutine& inner = *stack.AddRoutine();
  inner.AddBlock()->Kind = kBlockEntry;
  TScriptRoutine& top = *stack.AddRoutine();
  top.AddBlock()->Kind = kBlockEntry;

  // None is stopped: nothing happens.
  thread->ExecuteLine("\\play");
  thread->ExecuteLine("\\stop");
  for (TScriptRoutine* r : {&outer, &inner, &top}) EXPECT_EQ(r->WaitKind, wkNone);

  outer.WaitKind = wkStop;
  inner.WaitKind = wkStop;
  // \play wakes only the innermost stopped routine, inner, skipping top and leaving outer stopped.
  thread->ExecuteLine("\\play");
  EXPECT_EQ(inner.WaitKind, wkPlay);
  EXPECT_EQ(outer.WaitKind, wkStop);
  EXPECT_EQ(top.WaitKind, wkNone);
  // After \play, inner is found again and put back to wkStop.
  thread->ExecuteLine("\\stop");  // without a label: back into the wait
  EXPECT_EQ(inner.WaitKind, wkStop);
  EXPECT_EQ(top.WaitKind, wkNone);
}

TEST_F(WaitStatements, DrawHoldsFramesAndZeroDropsTheNextFramesTime) {
  thread->ExecuteLine("\\draw,99,3");  // argument 1 is not read
  // A count of 3 holds 4 frames, one more than the count.
  EXPECT_EQ(thread->Frame().HoldFrames, 4);
  thread->ExecuteLine("\\draw");
  EXPECT_EQ(thread->Frame().HoldFrames, 2);
  // Adding one to the highest count is held at INT32_MAX rather than wrapping.
  thread->ExecuteLine("\\draw,,2147483647");  // the highest count cannot wrap
  EXPECT_EQ(thread->Frame().HoldFrames, INT32_MAX);
  thread->ExecuteLine("\\zero");
  EXPECT_EQ(thread->Frame().ElapsedReset, 2);
}

TEST_F(WaitStatements, AWordOfFiveLettersIsNoGeneralStatement) {
  // "times" does not match \time, so no wait is set and the word is passed on.
  thread->ExecuteLine("\\times,100");
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
  // It went on to the scope objects, of which there are none.
  EXPECT_FALSE(TakeErrors().empty());
}

}  // namespace
}  // namespace kiv::test
