// Three buttons (normal, under the pointer, checked) and a scroll bar dragged
// to three quarters, drawn through the real compositor and written as a PNG
// beside the build for a person to look at. The buttons and the track are
// hit through their animations' hit layers, as a game's pictures are.
#include <gtest/gtest.h>

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/ScrollBarLib.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 320, kHeight = 120;
constexpr uint32_t kGround = 0xFF202830u;
constexpr uint32_t kNormal = 0x808080, kHover = 0x60B0F0, kChecked = 0xF09030;
constexpr uint32_t kTrack = 0x405060, kThumb = 0xE03030;

// One layer that shows picture Image for ever, and one that makes the same
// picture the hit area.
std::vector<test::TLayerSpec> ShownAndHit(uint8_t Image) {
  std::vector<test::TLayerSpec> layers;
  for (uint8_t kind : {2, 8}) {
    test::TLayerSpec layer;
    TABMPKey first = test::Key(0, kind), last = test::Key(1000, kind);
    first.Image1 = last.Image1 = Image;
    first.Blend = last.Blend = 1;
    last.Action = 1;  // loops on itself
    layer.Keys = {first, last};
    layers.push_back(layer);
  }
  return layers;
}

// An animation of Width x Height whose motions show solid pictures of the
// colours given (0x00RRGGBB), motion i picture i.
test::TBytes SolidMotions(int32_t Width, int32_t Height, const std::vector<std::string>& Names,
                          const std::vector<uint32_t>& Colours) {
  test::TAnimationSpec spec;
  spec.Width = Width;
  spec.Height = Height;
  for (size_t i = 0; i < Names.size(); ++i) {
    spec.Motions.push_back({Names[i], ShownAndHit(static_cast<uint8_t>(i))});
    spec.Images.push_back({10, "img" + std::to_string(i), "", 3,
                           test::SolidPng(uint32_t(Width), uint32_t(Height), Colours[i])});
  }
  return test::AnimationBytes(spec);
}

class WidgetPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedWidth_ = SystemSettings.ScreenWidth;
    savedHeight_ = SystemSettings.ScreenHeight;
    SystemSettings.ScreenWidth = kWidth;
    SystemSettings.ScreenHeight = kHeight;
    files.Add("button.b",
              SolidMotions(80, 32, {"normal", "*OnMouse", "*OnCheck"}, {kNormal, kHover, kChecked}));
    files.Add("track.b", SolidMotions(288, 16, {"normal"}, {kTrack}));
    files.Add("thumb.png", test::SolidPng(16, 24, kThumb));
    out.SetSize(kWidth, kHeight);
  }
  void TearDown() override {
    SystemSettings.ScreenWidth = savedWidth_;
    SystemSettings.ScreenHeight = savedHeight_;
  }
  uint32_t Pixel(int32_t X, int32_t Y) { return out.FrameImage.ScanLine(Y)[X]; }

  test::TMemoryGameFiles files;
  TARGB8888CellDraw out;

 private:
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(WidgetPictureTest, ThreeButtonsAndAScrollBar) {
  TButtonLib buttons[3];
  const int32_t left[3] = {16, 120, 224};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(buttons[i].LoadImage("button.b"));
    buttons[i].EnableNow();
    buttons[i].SetMotionByName("normal", true);
    buttons[i].MoveTo(left[i], 16, 0, 100, 100, 0, 0);
    buttons[i].Update(1, 16);
  }
  TImageScrollBar bar;
  ASSERT_TRUE(bar.Load("thumb.png", "track.b", false));
  bar.Enable();
  bar.MoveTo(16, 72, 0, 0);
  bar.Update(1, 16);

  // The pointer over the second button; the third checked; the bar pressed
  // at three quarters of its track: 8 + 272 x 75 / 100 = 212 along.
  for (TButtonLib& button : buttons) button.MouseInput(1, 0, 150, 30);
  buttons[2].SetChecked(1);
  bar.MouseInput(1, 8, 16 + 212, 80);
  EXPECT_EQ(bar.State().Value, 75);

  out.ResetQueue();
  for (TButtonLib& button : buttons) {
    button.Update(1, 16);
    button.Draw(&out, 1, 0, 0, 1.0f, 1.0f, 0);
  }
  bar.Update(1, 16);
  bar.Draw(&out, 1, 0, 0, 1.0f, 1.0f, 0);
  out.Render(kGround, false, 0, 0, 1.0f, 1.0f, 65536);
  EXPECT_TRUE(test::WritePng(out.FrameImage, test::PngOutputPath("button_scroll_bar")));

  EXPECT_EQ(Pixel(56, 32), 0xFF000000u | kNormal);
  EXPECT_EQ(Pixel(160, 32), 0xFF000000u | kHover);
  EXPECT_EQ(Pixel(264, 32), 0xFF000000u | kChecked);
  EXPECT_EQ(Pixel(8, 32), kGround);
  // The thumb (16 x 24) centred on the 16-high track at 212 along.
  EXPECT_EQ(Pixel(16 + 212, 80), 0xFF000000u | kThumb);
  EXPECT_EQ(Pixel(16 + 212, 69), 0xFF000000u | kThumb) << "it overhangs the track by 4 pixels";
  EXPECT_EQ(Pixel(16 + 212, 67), kGround);
  EXPECT_EQ(Pixel(16 + 212 - 9, 80), 0xFF000000u | kTrack);
  EXPECT_EQ(Pixel(16 + 212 + 8, 80), 0xFF000000u | kTrack);
  EXPECT_EQ(Pixel(20, 80), 0xFF000000u | kTrack);
}

}  // namespace
}  // namespace kiv
