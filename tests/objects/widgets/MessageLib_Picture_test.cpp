// Two message windows with two lines of Japanese text in the real font
// slots, drawn through the real compositor: one with a frame picture whose
// animation shows the text through its message layer, one without a
// picture that draws its text itself. The frame is written as a PNG beside
// the build for a person to look at.
#include <gtest/gtest.h>

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/MessageLib.h"
#include "objects/widgets/MessageLibFixture.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 640, kHeight = 320;
constexpr uint32_t kFrame = 0x203060, kGround = 0xFF000000;

// A frame of 600 x 140 in one colour, and a layer named for the message
// surface 20 pixels in, which shows the window's text.
test::TBytes FrameAnimation() {
  test::TAnimationSpec spec;
  spec.Width = 600;
  spec.Height = 140;
  TABMPKey frame = test::Key(0, 2), frameEnd = test::Key(1000, 2);
  frame.Blend = frameEnd.Blend = 1;
  frameEnd.Action = 1;
  TABMPKey text = frame, textEnd = frameEnd;
  text.Image1 = textEnd.Image1 = 1;
  text.X = textEnd.X = 20;
  text.Y = textEnd.Y = 20;
  text.Depth = textEnd.Depth = 1;
  test::TLayerSpec frameLayer{"frame", 14, 0, {frame, frameEnd}};
  test::TLayerSpec textLayer{"*messurface", 14, 0, {text, textEnd}};
  spec.Motions.push_back({"normal", {frameLayer, textLayer}});
  spec.Images.push_back({10, "frame", "", 3, test::SolidPng(600, 140, kFrame)});
  spec.Images.push_back({10, "*messurface", "", 3, test::SolidPng(4, 4, 0)});
  return test::AnimationBytes(spec);
}

class MessageLibPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemSettings;
    SystemSettings.ScreenWidth = kWidth;
    SystemSettings.ScreenHeight = kHeight;
    InitFontSlots();
    files.Add("window.b", FrameAnimation());
    out.SetSize(kWidth, kHeight);
  }
  void TearDown() override {
    FreeFontSlots();
    SystemSettings = saved_;
  }

  // A window with the two lines typed, at X, Y.
  void Type(TMessageLib& W, int32_t X, int32_t Y) {
    W.MoveTo(X, Y, 10, 100, 100, 0, 0);
    W.SetTextArea(20, 20, 580, 120);
    W.EnableNow();
    W.SetCharSize(28, 28);
    W.SetPitch(0, 8);
    W.AddText(test::Sjis("吾輩は猫である。名前はまだ無い。") + "\r\n" +
              test::Sjis("どこで生れたかとんと見当がつかぬ。"));
    W.Click(1);
    ASSERT_EQ(W.GetState(), msIdle);
  }
  // Pixels in a rectangle that are bright: text, not frame or ground.
  int32_t Ink(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) const {
    int32_t count = 0;
    for (int32_t y = Top; y < Bottom; ++y)
      for (int32_t x = Left; x < Right; ++x) {
        const uint32_t p = out.FrameImage.ScanLine(y)[x];
        if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0) ++count;
      }
    return count;
  }
  uint32_t Pixel(int32_t X, int32_t Y) const { return out.FrameImage.ScanLine(Y)[X]; }

  test::TMemoryGameFiles files;
  TARGB8888CellDraw out;

 private:
  TSystemData saved_;
};

TEST_F(MessageLibPictureTest, TwoLinesInAFramedWindowAndInABareOne) {
  TMessageLib framed, bare;
  ASSERT_TRUE(framed.LoadImage("window.b"));
  Type(framed, 20, 10);
  Type(bare, 20, 170);

  out.ResetQueue();
  for (TMessageLib* w : {&framed, &bare}) {
    w->Update(0, 16);
    w->Draw(&out, 1, 0, 0, 1.0f, 1.0f, 0);
  }
  out.Render(kGround, false, 0, 0, 1.0f, 1.0f, 65536);
  EXPECT_TRUE(test::WritePng(out.FrameImage, test::PngOutputPath("message_window")));

  // The framed window: the text shows where the message layer lies (20
  // pixels into the frame at 20, 10), the first line 8 pixels down (the
  // line spacing); the frame shows around it.
  EXPECT_EQ(Pixel(25, 15) & 0xFFFFFF, kFrame);
  EXPECT_EQ(Pixel(600, 140) & 0xFFFFFF, kFrame);
  EXPECT_GT(Ink(40, 36, 500, 68), 400) << "the first line";
  EXPECT_GT(Ink(40, 72, 520, 104), 400) << "the second line";
  EXPECT_EQ(Ink(20, 10, 620, 36), 0) << "nothing above the text";
  // The bare window draws its text itself at its text area (20, 20 in).
  EXPECT_GT(Ink(40, 196, 500, 228), 400) << "the first line";
  EXPECT_GT(Ink(40, 232, 520, 264), 400) << "the second line";
  EXPECT_EQ(Pixel(30, 175), kGround);
  EXPECT_EQ(Ink(0, 270, kWidth, kHeight), 0);
}

}  // namespace
}  // namespace kiv
