// The input, key-binding, effect, camera and log commands from a packed
// script (commands\services.s) through the engine's own tables and a real
// thread on a real input device over a fake window: a key binding answered
// by a key the script sends and by one the player presses; a fade out and
// in ending when their time has passed, frame by frame; the camera moved
// over frames and read back; the pages of a message window read back from
// the log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/support/ControlThreadFixture.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/KivLogdataLib.h"
#include "platform/clock.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv::test {
namespace {

class ServicesScript : public TScriptFolderTest {
 protected:
  void SetUp() override {
    TScriptFolderTest::SetUp();
    if (HasFatalFailure()) return;
    saved_ = SystemSettings;
    SystemSettings.ScreenWidth = 800;
    SystemSettings.ScreenHeight = 600;
    window_.SetMode(false, 800, 600);
    device_ = std::make_unique<TInput>(&window_);
    thread = std::make_unique<TControlThread>("GameThread");
    TKivScriptServices services;
    services.Input = device_.get();
    services.LogData = &log;
    ASSERT_TRUE(thread->Setup(services, nullptr));
    thread->Parts().TransitionLayer->SetSize(80, 60);
    ASSERT_TRUE(thread->Parts().Reader->LoadScript("commands\\services.s", true));
    // The device's start gate: closed by the first poll, open 250 ms later.
    Poll(0);
    Poll(TInput::kStartGate);
    TakeErrors();
  }
  void TearDown() override {
    thread.reset();
    SystemSettings = saved_;
    TScriptFolderTest::TearDown();
  }

  void Poll(uint32_t ms) {
    clock_.Advance(ms);
    window_.ProcessEvents();
    device_->Update();
  }
  // One frame of 10 ms: the poll, then the thread's step.
  void Frame() {
    Poll(10);
    thread->FrameStep(10, true, true);
  }
  // Goes on at a label with one routine.
  void StartAt(const std::string& label) {
    thread->Parts().CallStack->TruncateTo(0);
    thread->CurrentRoutine()->TruncateTo(0);
    thread->CurrentRoutine()->WaitKind = wkNone;
    ASSERT_TRUE(thread->Parts().Reader->Seek(label, 0, 0)) << label;
  }
  bool Waiting() { return thread->CurrentRoutine()->WaitKind == wkClick; }
  // Frames until the script waits for a click.
  void RunToClick() {
    for (int i = 0; i < 20 && !ErrorPending; ++i) {
      Frame();
      if (Waiting()) return;
    }
    ADD_FAILURE() << "no click wait";
  }
  int32_t Int(const std::string& name) {
    TValue& table = *thread->Parts().Evaluator->GameTable();
    TReturnValue value;
    EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {0, 0, 0, 0}, true, value)) << name;
    return value.IntValue;
  }
  std::string Str(const std::string& name) {
    TValue& table = *thread->Parts().Evaluator->GameTable();
    TReturnValue value;
    EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {0, 0, 0, 0}, true, value)) << name;
    return value.StrValue;
  }

  TKivLogData log;
  std::unique_ptr<TControlThread> thread;
  platform::TFakeWindow window_;

 private:
  TSystemData saved_;
  platform::TTestClock clock_{1000};
  platform::TClockOverride clockOverride_{clock_};
  std::unique_ptr<TInput> device_;
};

TEST_F(ServicesScript, AKeyBindingIsAnsweredByAKeyTheScriptSends) {
  StartAt("@@keys");
  RunToClick();
  ASSERT_FALSE(ErrorPending) << ::testing::PrintToString(TakeErrors());
  EXPECT_EQ(Int("answered"), 0);
  // The key comes in at the next poll; the binding ends the wait in that
  // frame and the script runs to its next wait.
  Frame();
  EXPECT_EQ(Int("answered"), 1);
  EXPECT_TRUE(Waiting());
  EXPECT_FALSE(window_.IsKeyDown(13)) << "the sent key does not stay down";
  Frame();
  EXPECT_TRUE(Waiting()) << "one key, one click";
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ServicesScript, AKeyBindingIsAnsweredByThePlayersKey) {
  StartAt("@@playerkey");
  RunToClick();
  ASSERT_FALSE(ErrorPending);
  Frame();
  Frame();
  EXPECT_EQ(Int("escaped"), 0) << "nothing pressed";
  window_.PushKey(27, true);
  Frame();
  EXPECT_EQ(Int("escaped"), 1);
}

TEST_F(ServicesScript, AFadeOutAndInEndWhenTheirTimeHasPassed) {
  const TKivGraphic& layer = *thread->Parts().TransitionLayer;
  StartAt("@@fadeout");
  RunToClick();
  ASSERT_FALSE(ErrorPending);
  EXPECT_EQ(layer.State().Mode, gmFadeOut);
  EXPECT_EQ(layer.State().Duration, 100);
  for (int frame = 1; frame < 10; ++frame) {
    Frame();
    ASSERT_EQ(layer.State().Mode, gmFadeOut) << "after " << frame * 10 << " ms";
  }
  const int32_t late = layer.Progress();
  Frame();
  EXPECT_EQ(layer.State().Mode, gmFrozen) << "faded out after 100 ms: the picture stays";
  EXPECT_GT(late, 0);

  StartAt("@@fadein");
  RunToClick();
  EXPECT_EQ(layer.State().Mode, gmFadeIn);
  for (int frame = 1; frame < 10; ++frame) Frame();
  EXPECT_EQ(layer.State().Mode, gmFadeIn) << "after 90 ms";
  Frame();
  EXPECT_EQ(layer.State().Mode, gmLive) << "back to the live scene after 100 ms";

  StartAt("@@fadeask");
  RunToClick();
  EXPECT_EQ(Int("frozen"), 0);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ServicesScript, TheCameraGlidesToItsTargetAndIsReadBack) {
  const TCamera& camera = *thread->Parts().Camera;
  StartAt("@@camera");
  RunToClick();
  ASSERT_FALSE(ErrorPending);
  EXPECT_EQ(camera.TargetX, 100);
  EXPECT_EQ(camera.TargetY, 100);
  int32_t previous = camera.X;
  for (int frame = 0; frame < 10; ++frame) {
    Frame();
    EXPECT_GE(camera.X, previous);
    previous = camera.X;
  }
  EXPECT_EQ(camera.X, 100);
  EXPECT_EQ(camera.Y, 100);
  EXPECT_EQ(camera.ZoomX, 2000);
  EXPECT_EQ(camera.Angle, 250);

  StartAt("@@camread");
  RunToClick();
  EXPECT_EQ(Int("cx"), 500);
  EXPECT_EQ(Int("cy"), 400);
  EXPECT_EQ(Int("zx"), 200);
  EXPECT_EQ(Int("zy"), 200);
  EXPECT_EQ(Int("angle"), 90);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ServicesScript, PagesOfAMessageWindowAreReadBackFromTheLog) {
  StartAt("@@window");
  RunToClick();
  ASSERT_FALSE(ErrorPending);

  StartAt("@@logread");
  RunToClick();
  EXPECT_EQ(Int("entries"), 2);
  // A new page starts with the window's settings as tags; the line break
  // at its end is cut.
  const std::string newest = Str("newest");
  const std::string ending = "]The second page.";
  ASSERT_GE(newest.size(), ending.size());
  EXPECT_EQ(newest.substr(newest.size() - ending.size()), ending);
  EXPECT_EQ(Str("speaker"), "Alice");
  EXPECT_EQ(Int("volume"), 180);
  EXPECT_EQ(Str("older"), "The first page.");
  EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
}  // namespace kiv::test
