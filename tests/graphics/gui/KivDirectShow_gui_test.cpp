// A movie on the real window under Xvfb: its first pictures reach the
// window at the place and size asked for, over the game's frame, and a new
// size shows at once. Screenshots are kept beside the build.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "KivBuildPaths.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/TempDir.h"
#include "support/TestClips.h"
#include "support/XTools.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kBackground = 0x2040C0;

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
  return true;
}

TEST(VideoOnWindow, FirstPicturesShowAtThePlaceAndSize) {
  test::TTempDir folder;
  std::string error;
  ASSERT_TRUE(test::MakeTestClip(folder.Path() / "GameData" / "movie" / "ball.ogv", {}, &error)) << error;
  const std::filesystem::path previousFolder = platform::ProgramFolder();
  platform::SetProgramFolder(folder.Path());
  DataFolder = "GameData\\";
  InitSystemSettings();
  SystemSettings.MovieDecoder = 1;
  SystemSettings.ScreenWidth = 640;
  SystemSettings.ScreenHeight = 480;

  std::unique_ptr<platform::TWindow> window = platform::CreateMainWindow(&error);
  ASSERT_TRUE(window) << error;
  window->SetCaption("kivtest-video");
  TDDDD7 draw(&window->Display());
  draw.GameWidth = 640, draw.GameHeight = 480;
  ASSERT_TRUE(draw.TryInitialize());
  TDirectXPack screen(&draw, nullptr, window.get());
  window->Show();
  std::fill(draw.BackBuffer.begin(), draw.BackBuffer.end(), kBackground);
  ASSERT_TRUE(draw.Flip());
  const uint64_t id = test::FindWindow("kivtest-video");
  ASSERT_NE(id, 0u);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ASSERT_TRUE(test::WindowGeometry(id, wx, wy, ww, wh));

  // Presents as the engine does every frame (no row of the frame changes)
  // until the screen shows what is asked for.
  auto shows = [&](std::initializer_list<std::pair<std::pair<int, int>, uint32_t>> points) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      window->ProcessEvents();
      draw.FlipRows(0, 0);
      bool all = true;
      for (const auto& [at, rgb] : points) {
        auto pixel = test::GrabScreen(wx + at.first, wy + at.second, 1, 1);
        if (pixel.empty() || !Near(pixel[0], rgb)) all = false;
      }
      if (all) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  };

  TKivDirectShowPlayer player(&screen);
  ASSERT_TRUE(player.Open("ball.ogv"));
  player.SetPosition(100, 60);
  // Opened, the movie is not shown yet.
  EXPECT_TRUE(shows({{{110, 70}, kBackground}}));
  player.Play();
  // The ball pattern is black around a small ball: the corners of the movie
  // are black, just outside them the frame shows.
  EXPECT_TRUE(shows({{{102, 62}, 0x000000},
                     {{100 + 317, 60 + 237}, 0x000000},
                     {{97, 57}, kBackground},
                     {{100 + 323, 60 + 243}, kBackground}}));
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_video_playing.png", wx, wy, 640, 480);

  player.SetSize(480, 360);
  EXPECT_TRUE(shows({{{100 + 477, 60 + 357}, 0x000000}, {{100 + 483, 60 + 363}, kBackground}}));
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_video_resized.png", wx, wy, 640, 480);

  // Stopped, the picture goes and the frame shows again.
  player.Stop();
  EXPECT_TRUE(shows({{{110, 70}, kBackground}}));

  player.Clear();
  DataFolder.clear();
  platform::SetProgramFolder(previousFolder);
}

}  // namespace
}  // namespace kiv
