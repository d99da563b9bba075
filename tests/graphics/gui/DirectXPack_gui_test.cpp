// The screen modes on the real window under Xvfb: a test picture in a
// window, full screen on the desktop's mode with the picture centred, a
// 16-bit colour mode that bands the colours, and back to the window.
// Screenshots are kept beside the build.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "KivBuildPaths.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/window.h"
#include "support/XTools.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr int32_t GameWidth = 320, GameHeight = 200;

class ScreenModes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = platform::CreateMainWindow(&error);
    ASSERT_TRUE(window) << error;
    window->SetCaption("kivtest-screen-modes");
    InitSystemSettings();
    SystemSettings.ScreenWidth = GameWidth;
    SystemSettings.ScreenHeight = GameHeight;
    SystemSettings.FullScreen = 0;
    SystemSettings.ColorMode = 1;
    int w = 0, h = 0;
    window->Display().GetDesktopSize(w, h);
    TDirectXPack::RecordDesktopSize(w, h);
    draw = std::make_unique<TDDDD7>(&window->Display());
    draw->GameWidth = GameWidth, draw->GameHeight = GameHeight;
    ASSERT_TRUE(draw->TryInitialize());
    pack = std::make_unique<TDirectXPack>(draw.get(), nullptr, window.get());
    window->Show();
    // Left half 0x123456, right half white.
    picture.SetSize(GameWidth, GameHeight);
    for (int32_t y = 0; y < GameHeight; ++y)
      for (int32_t x = 0; x < GameWidth; ++x)
        picture.ScanLine(y)[x] = x < GameWidth / 2 ? 0x123456u : 0xFFFFFFu;
  }
  void TearDown() override { TDirectXPack::RecordDesktopSize(0, 0); }

  // Applies the settings and shows the picture centred as the engine does.
  void ApplyAndShow() {
    pack->ApplyScreenMode();
    const int32_t x = (draw->DisplayWidth() - GameWidth) / 2, y = (draw->DisplayHeight() - GameHeight) / 2;
    ASSERT_TRUE(DrawToBackBuffer(picture, draw.get(), x, y, 0, 0, GameWidth, GameHeight));
    ASSERT_TRUE(draw->Flip());
  }
  // Whether the screen shows the colour at x, y in the bits of Mask.
  bool ScreenShows(int x, int y, uint32_t rgb, uint32_t Mask = 0xFFFFFF) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      window->ProcessEvents();
      auto pixel = test::GrabScreen(x, y, 1, 1);
      if (!pixel.empty() && (pixel[0] & Mask) == (rgb & Mask)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  void Screenshot(const std::string& name) {
    test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_screen_mode_" + name + ".png", 0, 0, 1280, 1024);
  }

  std::unique_ptr<platform::TWindow> window;
  std::unique_ptr<TDDDD7> draw;
  std::unique_ptr<TDirectXPack> pack;
  TARGB8888 picture;
};

TEST_F(ScreenModes, WindowFullScreenAndBackKeepThePictureCentred) {
  ApplyAndShow();
  uint64_t id = test::FindWindow("kivtest-screen-modes");
  ASSERT_NE(id, 0u);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
  EXPECT_EQ(w, GameWidth);
  EXPECT_EQ(h, GameHeight);
  EXPECT_TRUE(ScreenShows(x + 10, y + 10, 0x123456));
  EXPECT_TRUE(ScreenShows(x + GameWidth - 10, y + GameHeight - 10, 0xFFFFFF));
  Screenshot("window");

  // Full screen in 16-bit colours: the desktop's mode, the picture at its
  // size in the middle, banded to 5-6-5 (the bits below those the display
  // fills as it widens 5-6-5 pixels).
  SystemSettings.ColorMode = 0;
  pack->ToggleFullScreen();
  ASSERT_EQ(SystemSettings.FullScreen, 1);
  EXPECT_EQ(draw->BitDepth, 16);
  const int32_t x0 = (draw->DisplayWidth() - GameWidth) / 2, y0 = (draw->DisplayHeight() - GameHeight) / 2;
  ApplyAndShow();
  int dw = 0, dh = 0;
  window->Display().GetDesktopSize(dw, dh);
  // The frame of the mode's size fills the desktop when the shapes agree.
  ASSERT_EQ(draw->DisplayWidth() * dh, draw->DisplayHeight() * dw);
  const double scale = double(dw) / draw->DisplayWidth();
  EXPECT_TRUE(ScreenShows(int((x0 + 10) * scale), int((y0 + 10) * scale), 0x103452));
  EXPECT_TRUE(ScreenShows(int((x0 + GameWidth - 10) * scale), int((y0 + 10) * scale), 0xFFFFFF, 0xF8FCF8));
  EXPECT_TRUE(ScreenShows(5, 5, 0x000000));
  Screenshot("fullscreen16");

  pack->ToggleFullScreen();
  EXPECT_FALSE(window->Display().IsFullScreen());
  SystemSettings.ColorMode = 1;
  ApplyAndShow();
  ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
  EXPECT_EQ(w, GameWidth);
  EXPECT_EQ(x, (dw - GameWidth) / 2);
  EXPECT_TRUE(ScreenShows(x + 10, y + 10, 0x123456));
  Screenshot("window-again");
}

}  // namespace
}  // namespace kiv
