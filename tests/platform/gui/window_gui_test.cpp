// The real main window under Xvfb: caption, placement, presenting, input
// kept from events, the close button and the idle loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "KivBuildPaths.h"
#include "platform/codepage.h"
#include "platform/window.h"
#include "support/XTools.h"

namespace kiv::platform {
namespace {

using namespace std::chrono_literals;

class TCounter : public TWindowHandler {
 public:
  std::function<bool()> idle = [] { return true; };
  std::function<void()> close = [] {};
  bool OnIdle() override {
    ++idles;
    return idle();
  }
  void OnCloseRequest() override {
    ++closes;
    close();
  }
  void OnMouseWheel(int delta) override { wheel.push_back(delta); }
  int idles = 0, closes = 0;
  std::vector<int> wheel;
};

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = CreateMainWindow(&error);
    ASSERT_TRUE(window_) << error;
    window_->SetHandler(&handler_);
    // Each test's window gets a name of its own for the search.
    name_ = std::string("kivtest-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    window_->SetCaption(name_);
  }
  void TearDown() override {
    if (window_) window_->SetHandler(nullptr);
  }

  // Shows the window at width x height and waits until the X server has it.
  uint64_t ShowAt(int width, int height) {
    window_->Display().SetMode(false, width, height);
    window_->Center();
    window_->Show();
    window_->ProcessEvents();
    uint64_t id = test::FindWindow(name_);
    EXPECT_NE(id, 0u);
    return id;
  }

  // Handles events until the condition holds (false after the time-out,
  // which only a failing test reaches).
  template <class F>
  bool PumpUntil(F condition, std::chrono::milliseconds timeout = 20000ms) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      window_->ProcessEvents();
      if (condition()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  void PresentSplit(int width, int height, uint32_t left, uint32_t right) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = x < width / 2 ? left : right;
    ASSERT_TRUE(window_->Display().Present(pixels.data(), width, height, width * 4));
  }

  // Waits until the screen shows the colour at the point.
  bool ScreenShows(int x, int y, uint32_t rgb) {
    return PumpUntil([&] {
      auto pixel = test::GrabScreen(x, y, 1, 1);
      return !pixel.empty() && pixel[0] == rgb;
    });
  }

  std::unique_ptr<TWindow> window_;
  TCounter handler_;
  std::string name_;
};

// The window's start keeps SDL from reading the Compose table and puts the
// player's own setting back, set or not, for the forms that come later.
TEST(MainWindowStart, LeavesTheComposeSettingAsItWas) {
  const char* before = std::getenv("XCOMPOSEFILE");
  const std::string saved = before ? before : "";
  for (const char* value : {static_cast<const char*>(nullptr), "/tmp/kiv-test-compose"}) {
    SCOPED_TRACE(value ? value : "unset");
    if (value)
      setenv("XCOMPOSEFILE", value, 1);
    else
      unsetenv("XCOMPOSEFILE");
    std::string error;
    auto window = CreateMainWindow(&error);
    ASSERT_TRUE(window) << error;
    const char* after = std::getenv("XCOMPOSEFILE");
    if (value)
      EXPECT_STREQ(after, value);
    else
      EXPECT_EQ(after, nullptr);
  }
  if (before)
    setenv("XCOMPOSEFILE", saved.c_str(), 1);
  else
    unsetenv("XCOMPOSEFILE");
}

TEST_F(MainWindow, ShowsCaptionAndPresentsFramesAtTheClientArea) {
  // Caption in Shift-JIS: "kivtest-...ウィンドウ".
  window_->SetCaption(name_ + "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45");
  uint64_t id = ShowAt(320, 200);
  EXPECT_EQ(window_->NativeHandle(), id);
  EXPECT_EQ(test::WindowName(id), name_ + "ウィンドウ");

  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(test::WindowGeometry(id, x, y, width, height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(x, (1280 - 320) / 2);
  EXPECT_EQ(y, (1024 - 200) / 2);
  EXPECT_TRUE(window_->IsVisible());

  // Alpha is ignored: the frame is shown as it is drawn.
  PresentSplit(320, 200, 0x00FF0000, 0x800000FF);
  EXPECT_TRUE(ScreenShows(x + 10, y + 10, 0xFF0000));
  EXPECT_TRUE(ScreenShows(x + 310, y + 190, 0x0000FF));
}

TEST_F(MainWindow, CaptionSetAgainKeepsTheLatestTitle) {
  uint64_t id = ShowAt(320, 200);
  // Each step sets a caption and reads the title the X server holds: a
  // caption set again after another must not be taken for unchanged.
  const std::string steps[] = {name_ + "-a", name_ + "-a", name_, name_, name_ + "-a"};
  for (const std::string& caption : steps) {
    window_->SetCaption(caption);
    window_->ProcessEvents();
    EXPECT_EQ(window_->Caption(), caption);
    EXPECT_EQ(test::WindowName(id), caption);
  }
}

TEST_F(MainWindow, KeepsKeyboardAndMouseStateFromEvents) {
  uint64_t id = ShowAt(320, 200);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(test::WindowGeometry(id, x, y, width, height));
  // Without a window manager the keyboard follows the pointer.
  test::RunCommand("xdotool mousemove --sync " + std::to_string(x + 30) + " " + std::to_string(y + 40));
  int cx = 0, cy = 0;
  EXPECT_TRUE(PumpUntil([&] {
    window_->GetCursorPos(cx, cy);
    return cx == 30 && cy == 40;
  })) << cx
      << "," << cy;

  test::RunCommand("xdotool mousedown 1 keydown shift keydown a");
  EXPECT_TRUE(PumpUntil([&] { return window_->IsKeyDown('A'); }));
  EXPECT_TRUE(PumpUntil([&] { return window_->IsKeyDown(kVkLButton); }));
  uint8_t keys[kKeyCount];
  window_->GetKeyboardState(keys);
  EXPECT_EQ(keys[kVkShift], 0x80);
  EXPECT_EQ(keys[kVkLShift], 0x80);
  EXPECT_EQ(keys[kVkRShift], 0);
  test::RunCommand("xdotool mouseup 1 keyup a keyup shift");
  EXPECT_TRUE(PumpUntil([&] { return !window_->IsKeyDown('A') && !window_->IsKeyDown(kVkLButton); }));
  EXPECT_FALSE(window_->IsKeyDown(kVkShift));

  test::RunCommand("xdotool click 4 click 5");
  EXPECT_TRUE(PumpUntil([&] { return handler_.wheel.size() >= 2; }));
  EXPECT_EQ(handler_.wheel, (std::vector<int>{kWheelDelta, -kWheelDelta}));

  window_->SetCursorPos(100, 50);
  window_->GetCursorPos(cx, cy);
  EXPECT_EQ(cx, 100);
  EXPECT_EQ(cy, 50);
  auto location = test::RunCommand("xdotool getmouselocation --shell");
  EXPECT_NE(location.find("X=" + std::to_string(x + 100) + "\n"), std::string::npos) << location;
}

TEST_F(MainWindow, CloseButtonGoesToTheEngineAndNeverClosesTheWindowItself) {
  uint64_t id = ShowAt(320, 200);
  ASSERT_TRUE(test::SendCloseRequest(id));
  EXPECT_TRUE(PumpUntil([&] { return handler_.closes == 1; }));
  // Refused by doing nothing: the window stays.
  window_->ProcessEvents();
  EXPECT_TRUE(window_->IsVisible());
  EXPECT_FALSE(window_->Terminated());
  EXPECT_EQ(test::FindWindow(name_, 2), id);

  // Accepted: the engine ends the loop.
  handler_.close = [&] { window_->Terminate(); };
  ASSERT_TRUE(test::SendCloseRequest(id));
  window_->Run();
  EXPECT_EQ(handler_.closes, 2);
}

TEST_F(MainWindow, IdleHandlerRunsAgainAndAgainWhileItHasWork) {
  ShowAt(320, 200);
  handler_.idle = [&] {
    if (handler_.idles == 50) window_->Terminate();
    return false;
  };
  window_->Run();
  EXPECT_EQ(handler_.idles, 50);
}

TEST_F(MainWindow, LoopSleepsUntilTheNextEventWhenTheIdleHandlerIsDone) {
  uint64_t id = ShowAt(320, 200);
  handler_.close = [&] { window_->Terminate(); };
  std::thread closer([id] {
    std::this_thread::sleep_for(700ms);
    test::SendCloseRequest(id);
  });
  auto start = std::chrono::steady_clock::now();
  window_->Run();
  auto elapsed = std::chrono::steady_clock::now() - start;
  closer.join();
  EXPECT_GE(elapsed, 600ms);
  // Each window event (mapping, focus, exposure) may earn one idle pass, and
  // a loaded machine delivers them in more separate batches; a spinning loop
  // would run thousands of passes in 700 ms.
  EXPECT_LT(handler_.idles, 200) << "the loop spun instead of waiting";
}

// Only the rows said to have changed are uploaded: a change elsewhere stays
// unseen until it is reported, and an empty range shows the same picture.
TEST_F(MainWindow, PresentingRowsUploadsOnlyThoseRows) {
  uint64_t id = ShowAt(64, 40);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(test::WindowGeometry(id, x, y, width, height));
  std::vector<uint32_t> pixels(64 * 40, 0xFF0000);
  ASSERT_TRUE(window_->Display().Present(pixels.data(), 64, 40, 64 * 4));
  ASSERT_TRUE(ScreenShows(x + 5, y + 5, 0xFF0000));
  std::fill(pixels.begin(), pixels.end(), 0x00FF00);
  ASSERT_TRUE(window_->Display().PresentRows(pixels.data(), 64, 40, 64 * 4, 10, 20));
  EXPECT_TRUE(ScreenShows(x + 5, y + 15, 0x00FF00));
  EXPECT_TRUE(ScreenShows(x + 5, y + 5, 0xFF0000));
  EXPECT_TRUE(ScreenShows(x + 5, y + 25, 0xFF0000));
  ASSERT_TRUE(window_->Display().PresentRows(pixels.data(), 64, 40, 64 * 4, 30, 30));
  EXPECT_TRUE(ScreenShows(x + 5, y + 35, 0xFF0000));
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_present_rows.png", x, y, 64, 40);
}

// Rows written in place into the frame the window keeps show once shown:
// only they change, in the depth they were written in; a frame of another
// depth starts anew, and the window holds a frame only once one was shown.
TEST_F(MainWindow, RowsWrittenInPlaceShowOnceShown) {
  uint64_t id = ShowAt(64, 40);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(test::WindowGeometry(id, x, y, width, height));
  TDisplay& display = window_->Display();
  // Writes rows [top, bottom) of a frame of the depth with one pixel value.
  auto write = [&](int depth, int top, int bottom, uint32_t value) {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(display.LockRows(64, 40, depth, top, bottom, pixels, pitch));
    const int bytes = depth == 32 ? 4 : 2;
    for (int row = 0; row < bottom - top; ++row)
      for (int column = 0; column < 64; ++column)
        std::memcpy(pixels + size_t(row) * pitch + size_t(column) * bytes, &value, size_t(bytes));
    display.UnlockRows();
  };
  EXPECT_FALSE(display.HoldsFrame(64, 40, 32));
  uint8_t* pixels = nullptr;
  int pitch = 0;
  EXPECT_FALSE(display.LockRows(64, 40, 32, 20, 20, pixels, pitch)) << "no rows";
  EXPECT_FALSE(display.LockRows(64, 40, 8, 0, 40, pixels, pitch)) << "a depth frames never have";
  write(32, 0, 40, 0xFF0000);
  ASSERT_TRUE(display.ShowRows(0, 40));
  EXPECT_TRUE(display.HoldsFrame(64, 40, 32));
  ASSERT_TRUE(ScreenShows(x + 5, y + 5, 0xFF0000));
  write(32, 10, 20, 0x00FF00);
  ASSERT_TRUE(display.ShowRows(10, 20));
  EXPECT_TRUE(ScreenShows(x + 5, y + 15, 0x00FF00));
  EXPECT_TRUE(ScreenShows(x + 5, y + 5, 0xFF0000));
  EXPECT_TRUE(ScreenShows(x + 60, y + 25, 0xFF0000));
  ASSERT_TRUE(display.ShowRows(30, 30));
  EXPECT_TRUE(ScreenShows(x + 5, y + 35, 0xFF0000));
  // 5-6-5: blue across the frame, then red rows.
  EXPECT_FALSE(display.HoldsFrame(64, 40, 16));
  write(16, 0, 40, 0x001F);
  write(16, 30, 40, 0xF800);
  ASSERT_TRUE(display.ShowRows(0, 40));
  EXPECT_TRUE(display.HoldsFrame(64, 40, 16));
  EXPECT_FALSE(display.HoldsFrame(64, 40, 32));
  EXPECT_TRUE(ScreenShows(x + 5, y + 5, 0x0000FF));
  EXPECT_TRUE(ScreenShows(x + 5, y + 35, 0xFF0000));
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_rows_in_place.png", x, y, 64, 40);
  // A new mode: black, and no frame held.
  ASSERT_TRUE(display.SetMode(false, 64, 40));
  EXPECT_FALSE(display.HoldsFrame(64, 40, 16));
}

// A mode change, or a black frame, shows black until the next frame, which
// comes whole even when only some of its rows are said to have changed.
TEST_F(MainWindow, BlackShowsUntilTheNextWholeFrame) {
  uint64_t id = ShowAt(64, 40);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(test::WindowGeometry(id, x, y, width, height));
  std::vector<uint32_t> red(64 * 40, 0xFF0000), green(64 * 40, 0x00FF00);
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step == 0 ? "mode change" : "black frame");
    ASSERT_TRUE(window_->Display().Present(red.data(), 64, 40, 64 * 4));
    ASSERT_TRUE(ScreenShows(x + 5, y + 5, 0xFF0000));
    if (step == 0) {
      ASSERT_TRUE(window_->Display().SetMode(false, 64, 40));
      window_->ProcessEvents();
      ASSERT_TRUE(test::WindowGeometry(id, x, y, width, height));
    } else {
      ASSERT_TRUE(window_->Display().PresentBlack(64, 40));
    }
    EXPECT_TRUE(ScreenShows(x + 5, y + 5, 0x000000));
    ASSERT_TRUE(window_->Display().PresentRows(green.data(), 64, 40, 64 * 4, 10, 20));
    EXPECT_TRUE(ScreenShows(x + 5, y + 15, 0x00FF00));
    EXPECT_TRUE(ScreenShows(x + 5, y + 5, 0x00FF00));
    EXPECT_TRUE(ScreenShows(x + 60, y + 35, 0x00FF00));
  }
}

TEST_F(MainWindow, FullScreenCoversTheDesktopWithTheFrameCentred) {
  ShowAt(320, 200);
  ASSERT_TRUE(window_->Display().SetMode(true, 640, 480));
  EXPECT_TRUE(window_->Display().IsFullScreen());
  int width = 0, height = 0;
  window_->GetClientSize(width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  window_->Display().GetDesktopSize(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  EXPECT_FALSE(window_->Display().DisplayModes().empty());

  // 640 x 480 fits 1280 x 960, centred between bands of 32 rows. (The X
  // server moves the window when it gets to it.)
  int x = -1, y = -1;
  PumpUntil([&] {
    return test::WindowGeometry(window_->NativeHandle(), x, y, width, height) && x == 0 && y == 0 &&
           width == 1280 && height == 1024;
  });
  ASSERT_TRUE(test::WindowGeometry(window_->NativeHandle(), x, y, width, height));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  PresentSplit(640, 480, 0x00FF00, 0x00FF00);
  EXPECT_TRUE(ScreenShows(640, 500, 0x00FF00));
  EXPECT_TRUE(ScreenShows(640, 10, 0x000000));
  EXPECT_TRUE(ScreenShows(640, 1015, 0x000000));

  // The cursor is read in frame pixels.
  test::RunCommand("xdotool mousemove --sync 320 272");
  int cx = 0, cy = 0;
  EXPECT_TRUE(PumpUntil([&] {
    window_->GetCursorPos(cx, cy);
    return cx == 160 && cy == 120;
  })) << cx
      << "," << cy;

  ASSERT_TRUE(window_->Display().SetMode(false, 320, 200));
  EXPECT_FALSE(window_->Display().IsFullScreen());
  EXPECT_TRUE(PumpUntil([&] {
    window_->GetClientSize(width, height);
    return width == 320 && height == 200;
  }));
  ASSERT_TRUE(test::WindowGeometry(window_->NativeHandle(), x, y, width, height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(x, (1280 - 320) / 2);
}

// Xvfb offers no direct rendering, so OpenGL there would be a software
// rasteriser: the window draws with SDL's software renderer instead, unless
// SDL_RENDER_DRIVER names a renderer.
TEST_F(MainWindow, DrawsWithTheSoftwareRendererWhenOpenGlWouldRunOnTheProcessor) {
  if (const char* named = std::getenv("SDL_RENDER_DRIVER"); named && *named)
    GTEST_SKIP() << "SDL_RENDER_DRIVER names the renderer";
  EXPECT_EQ(window_->Display().ActiveDriver(), "software");
}

// Full screen at a whole multiple of the frame shows every frame pixel as a
// square of equal screen pixels, with no blending between neighbours.
TEST_F(MainWindow, FullScreenAtAWholeMultipleKeepsPixelsSharp) {
  ShowAt(320, 200);
  ASSERT_TRUE(window_->Display().SetMode(true, 640, 480));
  int x = -1, y = -1, width = 0, height = 0;
  ASSERT_TRUE(PumpUntil([&] {
    return test::WindowGeometry(window_->NativeHandle(), x, y, width, height) && width == 1280 &&
           height == 1024;
  }));
  // Columns alternating white and black; 640 x 480 fills 1280 x 960 from
  // row 32.
  std::vector<uint32_t> pixels(size_t(640) * 480);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 2 ? 0xFF000000u : 0xFFFFFFFFu;
  ASSERT_TRUE(window_->Display().Present(pixels.data(), 640, 480, 640 * 4));
  ASSERT_TRUE(ScreenShows(600, 300, 0xFFFFFF));
  const std::vector<uint32_t> row = test::GrabScreen(600, 300, 8, 1);
  EXPECT_EQ(row, (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0}));
}

// The drivers are SDL's renderers over the video driver in use.
TEST_F(MainWindow, ListsTheRenderersAsDrivers) {
  const std::vector<TDisplayDriver> drivers = window_->Display().Drivers();
  ASSERT_FALSE(drivers.empty());
  EXPECT_TRUE(std::any_of(drivers.begin(), drivers.end(),
                          [](const TDisplayDriver& d) { return d.description == "software"; }));
  for (const TDisplayDriver& driver : drivers) EXPECT_EQ(driver.name, "x11");
  EXPECT_FALSE(window_->Display().SurfacesLost());
}

}  // namespace
}  // namespace kiv::platform
