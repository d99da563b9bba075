// Each wait kind ends when it should and not before; what a click does to
// each. The thread waits at the start of "after.s", whose one statement
// "\done" runs once the wait has ended.
#include <gtest/gtest.h>

#include "engine/support/ScriptThreadFixture.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/widgets/ButtonLib.h"

namespace kiv::test {
namespace {

// Each test sets the current routine's wait fields by hand, then steps frames or sends clicks.
// Ended asks for exactly one "\done", so a wait that ends twice shows as not ended, just like one
// that never ends.
class ScriptWaits : public TScriptThreadTest {
 protected:
  // Every test begins with the thread waiting at the first statement of "after.s".
  void SetUp() override {
    TScriptThreadTest::SetUp();
    Load("after.s");
  }
  // The thread back at the start of "after.s".
  void Restart() {
    // Clearing the recorded calls along with the reset lets Ended see only this pass, not a
    // "\done" from an earlier loop pass.
    thread->Reset();
    thread->calls.clear();
    Load("after.s");
  }
  // What the timers mean depends on the kind: a countdown for wkWait, a target thread time for
  // wkTime, a channel position for wkSoundTime, and -1 for no limit.
  void Wait(uint8_t kind, int32_t timer1 = 0, int32_t timer2 = 0) {
    Routine().WaitKind = kind;
    Routine().Timer1 = timer1;
    Routine().Timer2 = timer2;
  }
  bool Ended() { return thread->Count("\\done") == 1; }
  TFakeStreams::TChannel& Channel(int i) { return sound.streams.channels[size_t(i)]; }
};

TEST_F(ScriptWaits, CountdownWaitsEndWhenTheirTimerRunsOut) {
  // For each of these kinds, Timer1 counts down by the time stepped: 100 - 60 = 40, then 1 is left
  // after 39 more, and the wait ends only on the step that brings it to 0.
  for (const uint8_t kind : {wkWait, wkClick, wkButton}) {
    SCOPED_TRACE(int(kind));
    Restart();
    Wait(kind, 100, 100);
    Step(60);
    EXPECT_EQ(Routine().Timer1, 40);
    Step(39);
    EXPECT_FALSE(Ended());
    Step(1);
    EXPECT_TRUE(Ended());
  }
}

// A button wait that runs out overwrites the "old" and 5 set just before, leaving "" and 0.
TEST_F(ScriptWaits, AButtonWaitThatRunsOutReportsNoButton) {
  thread->Results().SetObjVariable("ResultBtn", 0, "old");
  thread->Results().SetIntVariable("ResultBtnInt", 0, 5);
  Wait(wkButton, 10);
  Step(10);
  EXPECT_EQ(Str("ResultBtn"), "");
  EXPECT_EQ(Int("ResultBtnInt"), 0);
}

TEST_F(ScriptWaits, AClickWaitWithoutLimitNeverRunsOut) {
  // Steps of 15000 in all leave Timer1 at -1: the countdown never touches a wait that has no
  // limit.
  Wait(wkClick, -1);
  for (int i = 0; i < 3; ++i) Step(5000);
  EXPECT_FALSE(Ended());
  EXPECT_EQ(Routine().Timer1, -1);
}

// ThreadTime goes 0, 100, 200, which is still below the target of 300; the third step reaches it.
TEST_F(ScriptWaits, ATimeWaitEndsWhenTheThreadTimeReachesItsTarget) {
  thread->State().ThreadTime = 0;
  Wait(wkTime, 300);
  Step(100);
  Step(100);
  EXPECT_FALSE(Ended());
  EXPECT_EQ(Routine().Timer1, 300);  // a target, not a countdown
  Step(100);
  EXPECT_TRUE(Ended());
}

// A position of 499 stays below the target 500 however much time is stepped. The second half shows
// that a looping channel ends the wait as soon as it stops, at position 0.
TEST_F(ScriptWaits, ASoundTimeWaitEndsAtItsPositionOrWhenTheChannelStops) {
  Channel(2) = {kChannelPlaying, 499, kSoundTypeBGM};
  Routine().Channel = 2;
  Wait(wkSoundTime, 500);
  Step(1000);
  EXPECT_FALSE(Ended());
  Channel(2).position = 500;
  Step();
  EXPECT_TRUE(Ended());

  Restart();
  Channel(2) = {kChannelLoopPlaying, 0, kSoundTypeBGM};
  Routine().Channel = 2;
  Wait(wkSoundTime, 500);
  Step();
  EXPECT_FALSE(Ended());
  Channel(2).state = kChannelStopped;
  Step();
  EXPECT_TRUE(Ended());
}

TEST_F(ScriptWaits, AWaveWaitEndsWhenTheChannelNeitherPlaysNorLoops) {
  Routine().Channel = 3;
  Wait(wkWave);
  // Both the playing and the looping state keep the wave wait going.
  for (const int32_t state : {kChannelPlaying, kChannelLoopPlaying}) {
    Channel(3).state = state;
    Step();
    EXPECT_FALSE(Ended());
  }
  Channel(3).state = kChannelStopped;
  Step();
  EXPECT_TRUE(Ended());
}

TEST_F(ScriptWaits, MessageWaitsFollowTheMessageWindows) {
  // The references are taken before the unique_ptrs are moved into the objects, so the test can
  // still change each window's state afterwards.
  auto typing = std::make_unique<TFakeMessage>();
  auto full = std::make_unique<TFakeMessage>();
  TFakeMessage& first = *typing;
  TFakeMessage& second = *full;
  AddObject(std::make_unique<TKivObjectDataMessage>("m1", std::move(typing)));
  AddObject(std::make_unique<TKivObjectDataMessage>("m2", std::move(full)));
  first.state = msTyping;
  Wait(wkMessage);
  Step();
  EXPECT_EQ(Routine().WaitKind, wkMessage);
  second.state = msWaitingFull;  // a full text area wins over typing
  Step();
  EXPECT_EQ(Routine().WaitKind, wkMessageFull);
  first.state = second.state = msIdle;
  Step();
  EXPECT_TRUE(Ended());
}

// While the stop wait lasts, each step calls "@@cb" and runs "\cbk" once, with ResultStopInt at
// -1. The call stack is back at depth 1 after every frame. Once Timer1 is 0, the callback is no
// longer run and the wait ends.
TEST_F(ScriptWaits, AStopWaitCallsItsLabelEachFrameUntilItsTimerIsZero) {
  Load("stop.s");
  Step();
  ASSERT_EQ(Routine().WaitKind, wkStop);
  Routine().CallbackLabel = "@@cb";
  Step();
  Step();
  EXPECT_EQ(thread->Count("\\cbk"), 2);
  EXPECT_EQ(Int("ResultStopInt"), -1);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  Routine().Timer1 = 0;
  Step();
  EXPECT_EQ(thread->Count("\\cbk"), 2);
  EXPECT_TRUE(Ended());
}

TEST_F(ScriptWaits, APlayWaitEndsAtOnceAndCarriesItsSecondTimerOver) {
  // The play wait ends on the first step: ResultStopInt is 40 - 10 = 30, and 25 - 10 = 15 is
  // carried over and taken off the next wait, which gives 100 - 10 - 15 = 75.
  Wait(wkPlay, 40, 25);
  Step(10);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(Int("ResultStopInt"), 30);
  Wait(wkWait, 100);
  Step(10);
  EXPECT_EQ(Routine().Timer1, 100 - 10 - 15);

  // A stop wait without limit holds -1 in its timers: "no limit" is no
  // time to carry over.
  Wait(wkPlay, -1, -1);
  // The debt stays 0, so the next wait loses only the 10 stepped and ends at 90.
  Step(10);
  EXPECT_EQ(thread->Frame().TimeDebt, 0);
  Wait(wkWait, 100);
  Step(10);
  EXPECT_EQ(Routine().Timer1, 90);
}

TEST_F(ScriptWaits, CarriedOverTimeSaturatesInsteadOfTurningNegative) {
  // Two play waits ending in one frame carry over more than 32 bits hold.
  thread->Reset();
  Load("plays.s");
  Step(10);
  EXPECT_TRUE(Ended());
  // The debt is capped at INT32_MAX, so the next wait of 100 ends at 0 rather than going negative.
  EXPECT_EQ(thread->Frame().TimeDebt, INT32_MAX);
  Wait(wkWait, 100, 100);
  Step(10);
  EXPECT_EQ(Routine().Timer1, 0);
}

TEST_F(ScriptWaits, AClickEndsAClickWaitWithTheRemainingTime) {
  // The click stores what is left of Timer1 (700) in ResultClkInt and turns Timer2 (900) into the
  // time debt.
  Wait(wkClick, 700, 900);
  thread->Actions().HandleClick(5, 5, false);
  EXPECT_EQ(Routine().WaitKind, wkNone);
  EXPECT_EQ(Int("ResultClkInt"), 700);
  EXPECT_EQ(thread->Frame().TimeDebt, 900);
  EXPECT_EQ(thread->Frame().FreeClickFrames, 0);
}

TEST_F(ScriptWaits, AClickDuringAPlainWaitDoesNothingButStaysFree) {
  // The plain wait keeps its timer, yet the click still sets FreeClickFrames to 4.
  Wait(wkWait, 100);
  thread->Actions().HandleClick(5, 5, false);
  EXPECT_EQ(Routine().WaitKind, wkWait);
  EXPECT_EQ(Routine().Timer1, 100);
  EXPECT_EQ(thread->Frame().FreeClickFrames, 4);
}

TEST_F(ScriptWaits, AClickDuringATimeWaitJumpsOnlyWithAJumpLabel) {
  // Without a JumpLabel, the click only records the thread time (1234). Once a label is set, the
  // wait ends and "\jmp" is routed with the quoted label as its second argument.
  thread->Route("\\jmp", "jump");
  thread->State().ThreadTime = 1234;
  Wait(wkTime, 9999);
  thread->Actions().HandleClick(5, 5, false);
  EXPECT_EQ(Routine().WaitKind, wkTime);
  EXPECT_EQ(Int("ResultClkInt"), 1234);

  Routine().JumpLabel = "@@top";
  thread->Actions().HandleClick(5, 5, false);
  EXPECT_EQ(Routine().WaitKind, wkNone);
  ASSERT_EQ(thread->Trace(), std::vector<std::string>{"jump:\\jmp"});
  EXPECT_EQ(thread->calls[0].args[1], "\"@@top\"");
}

TEST_F(ScriptWaits, AClickDuringASoundTimeWaitReportsThePosition) {
  // The click stores the channel's position (321), not the timer.
  Channel(1) = {kChannelPlaying, 321, kSoundTypeVoice};
  Routine().Channel = 1;
  Wait(wkSoundTime, 5000);
  thread->Actions().HandleClick(5, 5, false);
  EXPECT_EQ(Int("ResultClkInt"), 321);
}

TEST_F(ScriptWaits, AClickOnAButtonEndsAButtonWaitWithTheButtonsValues) {
  // The fake manager records which layers each click is offered to, in order. A hit copies the
  // button's name and its four user ints and texts into the results.
  TClickManager& manager = UseClickManager();
  auto* button = AddObject(std::make_unique<TKivObjectDataButton>("choice"));
  for (int i = 0; i < 4; ++i) {
    button->Button()->SetUserInt(i, 10 + i);
    button->Button()->SetUserText(i, "t" + std::to_string(i));
  }
  Wait(wkButton, -1);
  thread->Actions().HandleClick(5, 5, false);  // nothing hit
  EXPECT_EQ(Routine().WaitKind, wkButton);
  EXPECT_EQ(manager.clicked, (std::vector<uint16_t>{kLayersSystemButtons, kLayersButtons}));

  manager.hits[kLayersButtons] = button;
  thread->Actions().HandleClick(TKivScript::kNoPosition, TKivScript::kNoPosition, false);
  EXPECT_EQ(Routine().WaitKind, wkNone);
  EXPECT_EQ(Str("ResultBtn"), "choice");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Int("ResultBtnInt", i), 10 + i);
    EXPECT_EQ(Str("ResultBtnStr", i), "t" + std::to_string(i));
  }
  // A click without a position is not offered to the system buttons.
  EXPECT_EQ(manager.clicked.back(), kLayersButtons);
  EXPECT_EQ(manager.clicked.size(), 3u);
}

TEST_F(ScriptWaits, AButtonWaitEndsOnARealClickOnAnEnabledUnlockedButton) {
  // The button is placed at 100,100 with a 40 by 20 hit area, so 110,110 hits it and 5,5 misses.
  auto* object = AddObject(std::make_unique<TKivObjectDataButton>("choice"));
  TButtonLib& button = *object->Button();
  ASSERT_TRUE(button.LoadImage("rect,0,0,40,20,$FFFFFFFF"));
  button.EnableNow();
  button.MoveTo(100, 100, 0, 100, 100, 0, 0);
  button.SetCollisionSize(40, 20);
  button.Update(0, 16);  // the frame that places its hit area
  button.SetUserInt(0, 7);
  Wait(wkButton, -1);
  thread->Actions().HandleClick(5, 5, false);  // beside it
  EXPECT_EQ(Routine().WaitKind, wkButton);
  button.SetLocked(1);
  thread->Actions().HandleClick(110, 110, false);
  EXPECT_EQ(Routine().WaitKind, wkButton) << "a locked button refuses the click";
  button.SetLocked(0);
  thread->Actions().HandleClick(110, 110, false);
  EXPECT_EQ(Routine().WaitKind, wkNone);
  EXPECT_EQ(Str("ResultBtn"), "choice");
  EXPECT_EQ(Int("ResultBtnInt", 0), 7);
  EXPECT_EQ(button.ClickMarker(), 4);
}

TEST_F(ScriptWaits, AClickDuringAMessageWaitGoesToTheMessageWindows) {
  // The click goes to the system buttons first, then to the message windows.
  TClickManager& manager = UseClickManager();
  Wait(wkMessageFull);
  thread->Actions().HandleClick(5, 5, false);
  EXPECT_EQ(manager.clicked, (std::vector<uint16_t>{kLayersSystemButtons, kLayersMessages}));
}

TEST_F(ScriptWaits, AClickEndsAWaveWait) {
  // The click ends the wave wait even though channel 0 is still playing.
  Channel(0).state = kChannelPlaying;
  Wait(wkWave);
  thread->Actions().HandleClick(5, 5, false);
  EXPECT_EQ(Routine().WaitKind, wkNone);
}

}  // namespace
}  // namespace kiv::test
