// Three image widgets drawn through the real compositor at three moments: a
// background, a sprite moving with easing mode 3 and a panel fading out.
// Each frame is written as a PNG beside the build for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "support/writers/PngWriter.h"

namespace kiv::ImageLib_Picture_test {
namespace {

constexpr int32_t kWidth = 320, kHeight = 240;

// Red 0..255 across, blue 0..255 down.
uint32_t BackgroundPixel(int32_t X, int32_t Y) {
  return 0xFF000000u | uint32_t(X * 255 / (kWidth - 1)) << 16 | 0x4000u | uint32_t(Y * 255 / (kHeight - 1));
}

// A 32 x 32 yellow disc on transparent ground.
uint32_t SpritePixel(int32_t X, int32_t Y) {
  const int32_t dx = X - 16, dy = Y - 16;
  return dx * dx + dy * dy < 15 * 15 ? 0xFFFFFF00u : 0x00000000u;
}

class ImageLibPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedWidth_ = SystemSettings.ScreenWidth;
    savedHeight_ = SystemSettings.ScreenHeight;
    SystemSettings.ScreenWidth = kWidth;
    SystemSettings.ScreenHeight = kHeight;
    files.Add("bg.bmp", test::Bmp32(kWidth, kHeight, BackgroundPixel));
    files.Add("sprite.bmp", test::Bmp32(32, 32, SpritePixel));
    out.SetSize(kWidth, kHeight);
  }
  void TearDown() override {
    SystemSettings.ScreenWidth = savedWidth_;
    SystemSettings.ScreenHeight = savedHeight_;
  }

  void Frame(std::initializer_list<TImageLib*> Widgets, int32_t Ms, const char* Name) {
    out.ResetQueue();
    for (TImageLib* w : Widgets) {
      w->Update(0, Ms);
      w->Draw(&out, 1, 0, 0, 1.0f, 1.0f, 0);
    }
    out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
    EXPECT_TRUE(test::WritePng(out.FrameImage, test::PngOutputPath(Name)));
  }
  uint32_t Pixel(int32_t X, int32_t Y) { return out.FrameImage.ScanLine(Y)[X]; }

  test::TMemoryGameFiles files;
  TARGB8888CellDraw out;

 private:
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(ImageLibPictureTest, BackgroundMovingSpriteAndFadingPanel) {
  TImageLib background, sprite, panel;
  ASSERT_TRUE(background.LoadImage("bg.bmp"));
  background.EnableNow();
  background.MoveTo(0, 0, 0, 100, 100, 0, 0);

  ASSERT_TRUE(sprite.LoadImage("sprite.bmp"));
  sprite.EnableNow();
  sprite.SetAlign(1, 1);  // placed by its centre
  sprite.MoveTo(40, 120, 10, 100, 100, 0, 0);
  sprite.SetMoveMode(3, 100);
  sprite.MoveTo(280, 120, 10, 100, 100, 0, 1000);

  ASSERT_TRUE(panel.LoadImage("rect,0,0,100,60,$FF2060FF"));
  panel.EnableNow();
  panel.MoveTo(200, 20, 5, 100, 100, 0, 0);
  panel.FadeTo(0, 1000);

  // The start: the sprite at x 40, the panel opaque.
  Frame({&background, &sprite, &panel}, 0, "image_widget_0ms");
  EXPECT_EQ(Pixel(40, 120), 0xFFFFFF00u);
  EXPECT_EQ(Pixel(250, 50), 0xFF2060FFu);
  EXPECT_EQ(Pixel(5, 200), BackgroundPixel(5, 200));

  // Half way: ease-out has gone 1 - 0.5^2.4 of the way, 194.5 of 240
  // pixels (x 234.5 rounds to 235); the panel is half faded (alpha 128 over
  // the background).
  Frame({&background, &sprite, &panel}, 500, "image_widget_500ms");
  EXPECT_EQ(sprite.State().X, 235);
  EXPECT_EQ(Pixel(235, 120), 0xFFFFFF00u);
  EXPECT_NE(Pixel(40, 120), 0xFFFFFF00u);
  const uint32_t half = Pixel(250, 50), back = BackgroundPixel(250, 50);
  for (int shift : {0, 8, 16}) {
    const int want = (int((0xFF2060FFu >> shift) & 0xFF) + int((back >> shift) & 0xFF)) / 2;
    EXPECT_NEAR(int((half >> shift) & 0xFF), want, 2) << shift;
  }

  // The end: the sprite at x 280, the panel gone.
  Frame({&background, &sprite, &panel}, 500, "image_widget_1000ms");
  EXPECT_EQ(Pixel(280, 120), 0xFFFFFF00u);
  EXPECT_EQ(Pixel(250, 50), BackgroundPixel(250, 50));
  EXPECT_EQ(Pixel(262, 120), BackgroundPixel(262, 120)) << "outside the disc the background shows";
}

}  // namespace
}  // namespace kiv::ImageLib_Picture_test
