// The transition layer's frame: the scene rendered over the background
// colour into a compositor of the game screen's size, and presented whole
// after a reset, then only as far as it changed.
#include "objects/KivGraphicLib.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/dddd7.h"
#include "platform/display.h"
#include "support/fakes/fake_rows_display.h"

namespace kiv {
namespace {

using platform::TRowsDisplay;

TEST(KivGraphic, RendersTheSceneOverTheBackgroundAndPresentsWhatChanged) {
  const int32_t savedWidth = SystemSettings.ScreenWidth, savedHeight = SystemSettings.ScreenHeight;
  SystemSettings.ScreenWidth = 64, SystemSettings.ScreenHeight = 100;
  TKivGraphic graphic;
  SystemSettings.ScreenWidth = savedWidth, SystemSettings.ScreenHeight = savedHeight;
  TARGB8888CellDraw& cd = *graphic.Compositor();
  ASSERT_EQ(cd.Width, 64);
  ASSERT_EQ(cd.Height, 100);

  TRowsDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = 64, draw.GameHeight = 100;
  ASSERT_TRUE(draw.TryInitialize());
  using TRows = std::vector<std::pair<int, int>>;
  auto frame = [&](float zoom) {
    // A square at depth 10, zoomed with the camera, and one at depth 2000
    // that the camera leaves alone.
    cd.AddSolidRect(255, 0, 22, 10, 42, 30, 10, 0, 0xFF0000, bmCopy);
    cd.AddSolidRect(255, 0, 0, 80, 10, 90, 2000, 0, 0x00FF00, bmCopy);
    graphic.Render(false, 65535, 0, 0, zoom, zoom);
    display.Sent.clear();
    graphic.Present(draw, 0, 0, false, false);
  };
  graphic.SetBackgroundColor(0x0000FF);
  frame(1.0f);
  EXPECT_EQ(display.Sent, (TRows{{0, 100}})) << "the first present is whole";
  EXPECT_EQ(cd.FrameImage.ScanLine(50)[5], 0xFF0000FFu);
  EXPECT_EQ(draw.BackBuffer[size_t(20) * 64 + 32], 0xFFFF0000u);
  for (int i = 0; i < 3; ++i) frame(1.0f);
  EXPECT_EQ(display.Sent, TRows{}) << "a static scene sends nothing";
  frame(2.0f);
  EXPECT_EQ(display.Sent, (TRows{{0, 60}}));
  EXPECT_EQ(cd.FrameImage.ScanLine(5)[13], 0xFFFF0000u) << "zoomed about the centre";
  EXPECT_EQ(cd.FrameImage.ScanLine(85)[5], 0xFF00FF00u) << "above the zoom depth";
  graphic.Reset();
  EXPECT_EQ(graphic.BackgroundColor(), 0xFF000000u);
  frame(2.0f);
  EXPECT_EQ(display.Sent, (TRows{{0, 100}})) << "whole after a reset";
}

}  // namespace
}  // namespace kiv
