// The frame step: the frame event, the statement limit, held frames,
// frames without statements, and what the thread hands to the window and
// the input device each frame.
#include <gtest/gtest.h>

#include "engine/support/ScriptThreadFixture.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/KivSystemKey.h"
#include "objects/types/KivObjectDataImage.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

// An image object that records the time of each update.
struct TTimedImage : TKivObjectDataImage {
  using TKivObjectDataImage::TKivObjectDataImage;
  // Holds the ms argument of each Update call in order, so a test can see the time each frame
  // passed on.
  std::vector<int32_t> updates;
  void Update(int32_t, int32_t ms) override { updates.push_back(ms); }
};

using ScriptFrame = TScriptThreadTest;

// While the wkClick wait holds, the event runs on each of the three frames. After each run the
// call stack is back to one routine and the reader is back at @@top.
TEST_F(ScriptFrame, TheFrameEventRunsOncePerFrameAlsoDuringAWait) {
  Load("frame_event.s");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(thread->Count("\\ev"), 3);
  EXPECT_EQ(Routine().WaitKind, wkClick);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  EXPECT_EQ(thread->Parts().Reader->CurrentLabel(), "@@top");  // back where the wait is
}

// On the second frame only the bang label runs, followed by @@extra. Each is called through \sub
// with "self" and an empty quoted string, padded to nine arguments.
TEST_F(ScriptFrame, TheBangFormOfAnEventTakesThePlaceOfThePlainOneAndTheExtraLabelFollows) {
  Load("frame_event_both.s");
  thread->Frame().ExtraEventLabel = "@@extra";
  Step();
  thread->calls.clear();
  Step();
  EXPECT_EQ(thread->Trace(), (TStrings{"jump:\\sub", "label:@@!OnFrameEvent", "general:\\bang", "jump:\\ret",
                                       "jump:\\sub", "label:@@extra", "general:\\xtra", "jump:\\ret"}));
  EXPECT_EQ(thread->calls[0].args,
            (TStrings{"\\sub", "@@!OnFrameEvent", "self", "\"\"", "", "", "", "", ""}));
}

// The loop is stopped at the statement limit. ResultInt keeps the 7 set before the event, and the
// reader's label, line and column are restored.
TEST_F(ScriptFrame, AnEventThatNeverReturnsStopsAtItsLimitAndKeepsTheResults) {
  Load("event_loop.s");
  Routine().WaitKind = wkClick;  // the script itself stays put
  Routine().Timer1 = -1;
  thread->Results().SetIntVariable("ResultInt", 0, 7);
  const int32_t line = thread->Parts().Reader->CurrentLine();
  const int32_t column = thread->Parts().Reader->Column();
  Step();
  // label, \ri, \tick, \loop over and over: 10001 statements hold 2500 ticks.
  EXPECT_EQ(thread->Count("\\tick"), 2500);
  EXPECT_EQ(Int("ResultInt"), 7);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  // The reader is back where the event was called, not inside the event.
  EXPECT_EQ(thread->Parts().Reader->CurrentLabel(), "@@top");
  EXPECT_EQ(thread->Parts().Reader->CurrentLine(), line);
  EXPECT_EQ(thread->Parts().Reader->Column(), column);
}

// The error stops the event before any \tick, and nothing under @@top runs in that frame.
TEST_F(ScriptFrame, AnErrorEndsTheEventAndTheFramesStatements) {
  Load("event_error.s");
  Step();
  EXPECT_TRUE(ErrorPending);
  EXPECT_EQ(thread->Count("\\tick"), 0);
  EXPECT_EQ(thread->Count("@@top"), 0);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  EXPECT_EQ(thread->Parts().Reader->CurrentLabel(), "@@top");
}

// The label takes one of the 10 statements, so the first frame runs 9 \s, the second 10 more (19)
// and the third the last 6 (25).
TEST_F(ScriptFrame, AtMostTheStatementLimitRunsPerFrame) {
  Load("limit.s");  // "@@top" and 25 statements
  thread->State().StatementsPerFrame = 10;
  Step();
  EXPECT_EQ(thread->Count("\\s"), 9);
  Step();
  EXPECT_EQ(thread->Count("\\s"), 19);
  Step();
  EXPECT_EQ(thread->Count("\\s"), 25);
  EXPECT_TRUE(thread->Parts().Reader->AtEnd());

  Load("limit.s");
  thread->calls.clear();
  // A limit of 0 is raised to one statement per frame. The first Step spends it on the label and
  // the second on one \s.
  thread->State().StatementsPerFrame = 0;  // at least one
  Step();
  Step();
  EXPECT_EQ(thread->Count("\\s"), 1);
}

// The hold of 3 blocks three frames, and \done runs on the fourth.
TEST_F(ScriptFrame, HeldFramesRunNoStatements) {
  Load("after.s");
  thread->Actions().SetFrameHold(3);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_TRUE(thread->calls.empty());
  Step();
  EXPECT_EQ(thread->Count("\\done"), 1);

  // While SkipActive is set, a hold of 30 becomes HoldFrames 2.
  SystemSettings.SkipActive = true;  // while skipping, a hold lasts one frame
  thread->Actions().SetFrameHold(30);
  EXPECT_EQ(thread->Frame().HoldFrames, 2);
}

// Two 30 ms frames without statements update the image at once, but they leave Timer1 at 100 and
// poll no key. The next full frame of 10 ms takes all 70 ms from the timer (100 - 70 = 30) and
// from ThreadTime.
TEST_F(ScriptFrame, FramesWithoutStatementsMoveObjectsAtOnceAndTimersOnTheNextFullFrame) {
  Load("after.s");
  auto* image = AddObject(std::make_unique<TTimedImage>("pic"));
  thread->State().LockBits = 0;
  thread->Parts().KeyBindings->Add(0x70, "menu", "", "");
  input.firing = {0x70};
  Routine().WaitKind = wkWait;
  Routine().Timer1 = 100;
  thread->FrameStep(30, false, false);
  thread->FrameStep(30, false, false);
  EXPECT_EQ(Routine().Timer1, 100);
  EXPECT_EQ(thread->Requests().Code, srNone);  // no input is polled
  input.firing.clear();
  Step(10);
  EXPECT_EQ(Routine().Timer1, 30);
  EXPECT_EQ(thread->State().ThreadTime, 70);
  EXPECT_EQ(image->updates, (std::vector<int32_t>{30, 30, 10}));
}

// After InputPause the first 50 ms frame leaves Timer1 at 100, and only the second one brings it
// to 50.
TEST_F(ScriptFrame, AfterAnInputPauseTheNextFrameCountsNoTime) {
  Load("after.s");
  Routine().WaitKind = wkWait;
  Routine().Timer1 = 100;
  thread->InputPause();
  Step(50);
  EXPECT_EQ(Routine().Timer1, 100);
  Step(50);
  EXPECT_EQ(Routine().Timer1, 50);
}

// The background colour 0x123456 reaches the window as 0xFF123456, with FF in the top byte.
TEST_F(ScriptFrame, HandsItsCursorSettingsAndBackgroundColourOnEachFrame) {
  thread->State().CursorVisible = 0;
  thread->State().CursorHideDelay = 3000;
  thread->Parts().TransitionLayer->SetBackgroundColor(0x123456);
  Step();
  EXPECT_FALSE(input.CursorVisible);
  EXPECT_EQ(input.CursorHideDelay, 3000);
  EXPECT_EQ(window.color, 0xFF123456u);
}

// Reset sets LockBits to 0x0FFFFFFF, the statement limit to 10000 and the mode to smNormal. It
// resets the input once and leaves one routine holding a single entry block.
TEST_F(ScriptFrame, AResetLocksEverythingAndLeavesOneEntryRoutine) {
  thread->State().LockBits = 0;
  thread->State().StatementsPerFrame = 5;
  thread->State().Mode = smAuto;
  input.resets = 0;
  thread->Reset();
  EXPECT_EQ(thread->State().LockBits, 0x0FFFFFFFu);
  EXPECT_EQ(thread->State().StatementsPerFrame, 10000);
  EXPECT_EQ(thread->State().Mode, smNormal);
  EXPECT_EQ(input.resets, 1);
  ASSERT_EQ(thread->Parts().CallStack->Count(), 1);
  ASSERT_EQ(Routine().Count(), 1);
  EXPECT_EQ(Routine().Block(0)->Kind, kBlockEntry);
}

}  // namespace
}  // namespace kiv::test
