// The image commands from a packed script (commands\img.s) through the
// engine's own tables and a real thread: a background and a sprite loaded,
// faded, moved and asked for their place and size; the wait icons driven by
// the cursor objects and moved with easing over frames; a missing picture
// stopping the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/ControlThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "objects/ObjectsTexts.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ImageLibFixture.h"

namespace kiv::test {
namespace {

class ImageScript : public TControlThreadTest {
 protected:
  void SetUp() override {
    TControlThreadTest::SetUp();
    if (HasFatalFailure()) return;
    files.Add("bg.png", SolidPng(64, 48, 0x336699));
    files.Add("chara.b", EventAnimation(32, 16, {0xFF0000, 0x00FF00}));
    ASSERT_TRUE(thread->Parts().Reader->LoadScript("commands\\img.s", true));
    TakeErrors();
  }

  // Goes on at a label of the script with one routine.
  void StartAt(const std::string& label) {
    thread->Parts().CallStack->TruncateTo(0);
    thread->CurrentRoutine()->TruncateTo(0);
    thread->CurrentRoutine()->WaitKind = wkNone;
    ASSERT_TRUE(thread->Parts().Reader->Seek(label, 0, 0)) << label;
  }
  // Frames until the script waits for a click.
  void RunToClick(int frames = 100) {
    for (int i = 0; i < frames && !ErrorPending; ++i) {
      Step();
      if (thread->CurrentRoutine()->WaitKind == wkClick) return;
    }
  }
  // The widget of a game object variable's first element.
  TImageLib& Widget(const std::string& variable) {
    const std::string name = "0_" + variable + ",0";
    TKivObjectDataCustom* object = thread->Parts().ObjectManager->FindByName(name);
    EXPECT_TRUE(object && object->ImageWidget()) << name;
    return *object->ImageWidget();
  }
  int32_t ResultInt(int32_t i) { return Int("ResultInt", i); }
  std::string ResultStr(int32_t i) { return Str("ResultStr", i); }

  TMemoryGameFiles files;
};

TEST_F(ImageScript, ABackgroundAndASpriteThatFadesMovesAndChangesMotion) {
  StartAt("@@scene");
  RunToClick();
  ASSERT_FALSE(ErrorPending);
  EXPECT_TRUE(TakeErrors().empty());

  TImageLib& bg = Widget("bg");
  EXPECT_EQ(bg.State().Files[0], "bg.png");
  EXPECT_TRUE(bg.IsShown());
  EXPECT_EQ(bg.GetWidth(), 64);

  TImageLib& chara = Widget("chara");
  EXPECT_EQ(chara.State().FadeTarget, 255);
  EXPECT_EQ(chara.State().FadeStart, 0);
  EXPECT_EQ(chara.State().MoveTarget, (std::array<int32_t, 3>{220, 30, 5}));
  EXPECT_EQ(chara.State().MoveStart, (std::array<int32_t, 3>{20, 30, 5}));
  EXPECT_EQ(chara.State().EaseMode, 3);
  EXPECT_EQ(ResultInt(0), 32) << "?wh: the canvas";
  EXPECT_EQ(ResultInt(1), 16);

  StartAt("@@position");
  RunToClick();
  EXPECT_EQ(ResultInt(0), 220 - 16) << "left edge of a centred sprite";
  EXPECT_EQ(ResultInt(1), 30 + 8) << "bottom edge";
  EXPECT_EQ(ResultInt(2), 5);

  StartAt("@@motion");
  RunToClick();
  EXPECT_EQ(ResultInt(0), 1);
  EXPECT_EQ(ResultStr(0), "walk");
}

TEST_F(ImageScript, CursorObjectsMoveTheWaitIconsOverFrames) {
  StartAt("@@cursor");
  // Up to the timed wait: the icon is set up and starts its move.
  for (int i = 0; i < 5 && thread->CurrentRoutine()->WaitKind != wkWait; ++i) Step();
  ASSERT_EQ(thread->CurrentRoutine()->WaitKind, wkWait);
  TImageLib& icon = *thread->Parts().WaitIcons[0];
  std::vector<int32_t> xs;
  for (int frame = 0; frame < 12; ++frame) {
    Step();
    xs.push_back(icon.State().X);
  }
  // Linear over 100 ms in 10 ms frames, then at rest.
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]) << i;
  EXPECT_GT(xs[0], 0);
  EXPECT_LT(xs[3], 100);
  EXPECT_EQ(xs.back(), 100);

  RunToClick();
  EXPECT_EQ(ResultInt(0), 100);
  EXPECT_EQ(icon.GetMotionName(), "walk");
  EXPECT_TRUE(icon.IsShown());
  EXPECT_EQ(thread->Parts().WaitIcons[1]->State().Files[0], "rect,0,0,40,20,$ff00ff00");
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageScript, HitAtTheSpritesEdgesAndUnderAnOpaqueSprite) {
  StartAt("@@hit");
  RunToClick();
  ASSERT_FALSE(ErrorPending);
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("inLeft"), 1) << "the top-left corner";
  EXPECT_EQ(Int("inRight"), 1) << "the right and bottom edges";
  EXPECT_EQ(Int("outRight"), 0) << "one past the right edge";
  EXPECT_EQ(Int("outBelow"), 0) << "one past the bottom edge";
  EXPECT_EQ(Int("covered"), 0) << "under the opaque sprite";
  EXPECT_EQ(Int("uncovered"), 1);
}

TEST_F(ImageScript, AButtonMadeByTheScriptTakesTheClickThatEndsItsWait) {
  StartAt("@@button");
  for (int i = 0; i < 10 && thread->CurrentRoutine()->WaitKind != wkButton; ++i) Step();
  ASSERT_EQ(thread->CurrentRoutine()->WaitKind, wkButton);
  Step();
  thread->Actions().HandleClick(100, 100, false);
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkButton) << "beside the button";
  thread->Actions().HandleClick(400, 300, false);
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
  EXPECT_EQ(Str("ResultBtn"), "0_ok,0");
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageScript, AMissingPictureStopsTheScriptWithTheLoadError) {
  StartAt("@@missing");
  RunToClick(5);
  EXPECT_TRUE(ErrorPending);
  const std::vector<std::string> errors = TakeErrors();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors[0], std::string(input_texts::kFileNotFound) + "ghost.png");
  EXPECT_EQ(errors[1], std::string(image_texts::kLoadFailed) + "ghost.png:");
  EXPECT_EQ(thread->Parts().Evaluator->GameTable()->IndexOf("after", 0), -1)
      << "no statement after the error ran";
  ErrorPending = false;
}

}  // namespace
}  // namespace kiv::test
