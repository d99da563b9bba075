// The transition layer at half time: a rule fade (a diagonal rule) and a
// colour fade (screen blend) from a frozen picture into a new scene. Each
// picture is written as a PNG beside the build for a person to look at.
#include <gtest/gtest.h>

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Blend.h"
#include "objects/KivGraphicLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 320, kHeight = 240;

// The frozen picture: warm stripes.
uint32_t FrozenPixel(int32_t X, int32_t Y) {
  return (X / 20 + Y / 20) % 2 ? 0xFFE08040u : 0xFF803010u;
}
// The new scene: a cool gradient.
uint32_t ScenePixel(int32_t X, int32_t Y) {
  return 0xFF000000u | uint32_t(Y * 255 / (kHeight - 1)) << 8 | uint32_t(X * 255 / (kWidth - 1));
}
// The rule: dark at the top left, bright at the bottom right.
uint32_t RulePixel(int32_t X, int32_t Y) {
  return 0xFF000000u | uint32_t((X * 255 / (kWidth - 1) + Y * 255 / (kHeight - 1)) / 2);
}

class KivGraphicPictureTest : public ::testing::Test {
 protected:
  KivGraphicPictureTest() {
    graphic.SetSize(kWidth, kHeight);
    frozen.SetSize(kWidth, kHeight);
    scene.SetSize(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        frozen.ScanLine(y)[x] = FrozenPixel(x, y);
        scene.ScanLine(y)[x] = ScenePixel(x, y);
      }
    files.Add("diagonal.bmp", test::Bmp32(kWidth, kHeight, RulePixel));
    graphic.OnDraw = [this](bool Interlaced, bool, int32_t Limit) {
      graphic.Compositor()->AddImageRect(shown, 0, 0, 0, 0, 0, kWidth, kHeight, 10, 0, 255, 0, 0xFFFFFF,
                                         bmCopy);
      graphic.Render(Interlaced, Limit, 0, 0, 1.0f, 1.0f);
    };
    // Freeze the stripes, then show the gradient behind the layer.
    graphic.OnDraw(false, true, 65535);
    graphic.Capture(65535);
    shown = &scene;
  }

  // The screen as the display shows it (alpha ignored), for a person.
  void WriteScreen(const char* Name) {
    TARGB8888 shownScreen;
    shownScreen.Assign(graphic.GetScreenImage());
    shownScreen.SetAlphaRect(0, 0, kWidth, kHeight, 255);
    EXPECT_TRUE(test::WritePng(shownScreen, test::PngOutputPath(Name)));
  }
  uint32_t Pixel(int32_t X, int32_t Y) { return graphic.GetScreenImage()->ScanLine(Y)[X] & 0xFFFFFFu; }

  test::TMemoryGameFiles files;
  TARGB8888 frozen, scene;
  const TARGB8888* shown = &frozen;
  TKivGraphic graphic;
};

TEST_F(KivGraphicPictureTest, RuleFadeAtHalfTime) {
  graphic.StartRuleFadeIn(1000, 65535, 4, "diagonal.bmp");
  graphic.Advance(500);
  graphic.OnDraw(false, true, 65535);
  WriteScreen("transition_rule_fade_half");
  // Half way the bright half of the rule has passed to the new scene; the
  // dark half still shows the frozen stripes.
  EXPECT_EQ(Pixel(10, 10), FrozenPixel(10, 10) & 0xFFFFFFu);
  const uint32_t scene = ScenePixel(kWidth - 10, kHeight - 10);
  EXPECT_NEAR(int(Pixel(kWidth - 10, kHeight - 10) >> 8 & 0xFF), int(scene >> 8 & 0xFF), 3);
  EXPECT_NEAR(int(Pixel(kWidth - 10, kHeight - 10) & 0xFF), int(scene & 0xFF), 3);
}

TEST_F(KivGraphicPictureTest, ColourFadeAtHalfTime) {
  graphic.Stop();
  graphic.StartColorFade(1000, 65535, 1, 0xFFFF8000u);  // screen blend to orange
  graphic.Advance(500);
  graphic.OnDraw(false, true, 65535);
  WriteScreen("transition_colour_fade_half");
  // From the colour 0 of a stopped layer to orange: half way the colour is
  // 0x7F7F3F00, orange at half opacity, screened over the gradient: red and
  // green lighten by about a quarter and an eighth, blue stays.
  const uint32_t p = Pixel(0, 0);
  EXPECT_NEAR(int(p >> 16), 0x3F, 2);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 0x1F, 2);
  EXPECT_EQ(p & 0xFF, 0u);
  const uint32_t corner = Pixel(kWidth - 1, kHeight - 1);
  EXPECT_NEAR(int(corner >> 16), 0x3F, 2);
  EXPECT_EQ(corner & 0xFFFF, 0xFFFFu);
}

}  // namespace
}  // namespace kiv
