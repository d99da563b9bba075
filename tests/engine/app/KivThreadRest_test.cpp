// How many frames a script thread may go without statements: the waits
// that end on time give a deadline, the rest of the thread's state either
// none or no rest at all.
#include "engine/app/KivThreadRest.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/support/ScriptThreadFixture.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"

namespace kiv::test {
namespace {

constexpr int64_t kInterval = 25;

class ThreadRest : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    Load("after.s");
    Wait(wkClick, -1);
  }
  void Wait(uint8_t kind, int32_t timer1, int32_t timer2 = 0) {
    Routine().WaitKind = kind;
    Routine().Timer1 = timer1;
    Routine().Timer2 = timer2;
  }
  // The thread back at the start of "after.s", waiting for a click.
  void Restart() {
    thread->Reset();
    Load("after.s");
    Wait(wkClick, -1);
  }
  int64_t Frames() { return ThreadRestFrames(*thread, kInterval); }
};

TEST(FramesBefore, CountsTheFramesBeforeTheOneADeadlineFallsIn) {
  const struct {
    int64_t ms, frames;
  } cases[] = {{-5, 0}, {0, 0}, {1, 0}, {25, 0}, {26, 1}, {50, 1}, {51, 2}, {610, 24}, {1000, 39}};
  for (const auto& c : cases) EXPECT_EQ(FramesBefore(c.ms, kInterval), c.frames) << c.ms;
}

TEST_F(ThreadRest, EachWaitGivesItsDeadlineOrNone) {
  const struct {
    uint8_t kind;
    int32_t timer1;
    int64_t frames;
  } cases[] = {
      {wkClick, -1, kRestForever},
      {wkButton, -1, kRestForever},
      {wkWait, -1, kRestForever},
      {wkClick, 100, 3},
      {wkClick, 101, 4},
      {wkWait, 60, 2},
      {wkButton, 26, 1},
      {wkClick, 0, 0},
      {wkWait, 25, 0},
      {wkNone, 0, 0},
      {wkPlay, 100, 0},
      {wkStop, 100, 0},
      {wkSoundTime, 5000, 0},
      {wkWave, 0, 0},
      {wkMessage, 0, 0},
      {wkMessageFull, 0, 0},  // no message window waits full
  };
  for (const auto& c : cases) {
    Wait(c.kind, c.timer1);
    EXPECT_EQ(Frames(), c.frames) << "wait " << int(c.kind) << ", timer " << c.timer1;
  }
}

TEST_F(ThreadRest, ATimeWaitCountsFromTheThreadTimeAndTheTimeNotYetCounted) {
  thread->State().ThreadTime = 1000;
  Wait(wkTime, 1500);
  EXPECT_EQ(Frames(), 19);
  thread->Frame().AccumulatedTime = 100;  // frames stepped without statements
  EXPECT_EQ(Frames(), 15);
  Wait(wkClick, 300);
  EXPECT_EQ(Frames(), 7);
  Wait(wkTime, 1100);
  EXPECT_EQ(Frames(), 0);
}

TEST_F(ThreadRest, StateThatActsEachFrameAllowsNoRest) {
  const struct {
    const char* what;
    std::function<void(TKivScript&)> set;
  } cases[] = {
      {"a request", [](TKivScript& t) { t.Requests().Code = srMenu; }},
      {"auto mode", [](TKivScript& t) { t.State().Mode = smAuto; }},
      {"skip mode", [](TKivScript& t) { t.State().Mode = smSkip; }},
      {"held frames", [](TKivScript& t) { t.Frame().HoldFrames = 3; }},
      {"click-free frames", [](TKivScript& t) { t.Frame().FreeClickFrames = 2; }},
      {"time owed", [](TKivScript& t) { t.Frame().TimeDebt = 40; }},
      {"a time reset", [](TKivScript& t) { t.Frame().ElapsedReset = 2; }},
      {"an event to raise", [](TKivScript& t) { t.Requests().PendingEventText = "*OnQuickSave"; }},
      {"an extra frame event", [](TKivScript& t) { t.Frame().ExtraEventLabel = "@@each"; }},
      {"a camera move", [](TKivScript& t) { t.Parts().Camera->MoveTo(500, 100, 0, 1, 1, 0); }},
      {"a fade", [](TKivScript& t) { t.Parts().TransitionLayer->StartFadeIn(500, 65535); }},
      {"an object nobody checked",
       [](TKivScript& t) { t.Parts().ObjectManager->Add(std::make_unique<TKivObjectDataCustom>("plain")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    ASSERT_TRUE(thread->Parts().Camera && thread->Parts().TransitionLayer && thread->Parts().ObjectManager);
    ASSERT_EQ(Frames(), kRestForever);
    c.set(*thread);
    EXPECT_EQ(Frames(), 0);
  }
}

TEST_F(ThreadRest, AScriptWithAFrameEventNeverRests) {
  for (const char* file : {"frame_event.s", "frame_event_both.s"}) {
    SCOPED_TRACE(file);
    thread->Reset();
    Load(file);
    Wait(wkClick, -1);
    EXPECT_EQ(Frames(), 0);
  }
}

// Statements leave some of their effects to the next frame's step (the
// window's colour, the cursor, the system buttons' looks): a frame that ran
// statements is followed by a drawn one, and the wait they began rests after
// it.
TEST_F(ThreadRest, AFrameThatRanStatementsIsFollowedByADrawnFrame) {
  thread->Reset();
  Load("wait_begins.s");
  Step();
  ASSERT_EQ(Routine().WaitKind, wkClick);
  EXPECT_EQ(Frames(), 0);
  Step();
  EXPECT_EQ(Frames(), kRestForever);
}

TEST(TransitionAtRest, OnlyAStillLayerRests) {
  TKivGraphic layer;
  EXPECT_TRUE(TransitionAtRest(layer));
  layer.Capture(65535);
  EXPECT_TRUE(TransitionAtRest(layer));  // frozen
  layer.StartFadeIn(100, 65535);
  EXPECT_FALSE(TransitionAtRest(layer));
  layer.Advance(100);
  EXPECT_TRUE(TransitionAtRest(layer));  // live again
  layer.StartColorFade(100, 65535, 0, 0x80000000u);
  EXPECT_FALSE(TransitionAtRest(layer));
  layer.Advance(100);
  EXPECT_TRUE(TransitionAtRest(layer));  // the colour stays over the scene
  layer.Stop();
  layer.SetRenderFlag(true);
  EXPECT_FALSE(TransitionAtRest(layer));
}

}  // namespace
}  // namespace kiv::test
