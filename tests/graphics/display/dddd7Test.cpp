// The DirectDraw component over the recording fake display: mode changes
// and their hooks, the back surface in each depth, the mode table and its
// limit, and what reaches the display.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/uIdArchive.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/fakes/fake_frame_display.h"
#include "support/fakes/fake_window.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv {
namespace {

using platform::TDisplayMode;
using platform::TFakeWindow;

TEST(DDDD7, SetDisplayModeReleasesThenRebuildsAndRunsTheHooks) {
  TFakeWindow window;
  TDDDD7 draw(&window);
  std::vector<std::string> calls;
  draw.OnCleanUp = [&] { calls.push_back(draw.BackSurface ? "cleanup with surface" : "cleanup"); };
  draw.OnChangeDisplayMode = [&] { calls.push_back("change " + std::to_string(draw.GameWidth)); };
  draw.GameWidth = 640, draw.GameHeight = 480;
  ASSERT_TRUE(draw.TryInitialize());
  // Nothing to release before the first mode, which is set before the
  // component counts as initialised.
  EXPECT_TRUE(calls.empty());
  ASSERT_TRUE(draw.SetFullScreenMode(800, 600, 16, 60, ""));
  EXPECT_EQ(calls, (std::vector<std::string>{"cleanup with surface", "change 800"}));
  EXPECT_TRUE(window.IsFullScreen());
  EXPECT_EQ(window.BufferWidth(), 800);
  EXPECT_EQ(draw.BitDepth, 16);
  // A window takes the desktop's depth again.
  ASSERT_TRUE(draw.SetWindowMode(320, 200));
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(draw.BitDepth, 32);
  EXPECT_EQ(draw.BackSurface->SurfaceDesc().Width, 320);
}

// The debug log: numbered lines in "dddd.debug", the detail lines only with
// the detailed option, a failed step with its code; under the halt option a
// failed step ends the program.
TEST(DDDD7, WritesTheDebugLogAndHaltsOnAFailedStep) {
  test::TTempDir folder;
  const std::filesystem::path previous = platform::ProgramFolder();
  platform::SetProgramFolder(folder.Path());
  TFakeWindow window;
  TDDDD7 draw(&window);
  draw.DebugOption = ddoDebugMessage | ddoDetailedLog;
  draw.GameWidth = 640, draw.GameHeight = 480;
  ASSERT_TRUE(draw.TryInitialize());
  ASSERT_TRUE(draw.SetWindowMode(320, 200));
  std::ifstream file(folder.Path() / "dddd.debug", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(platform::SjisToUtf8(line));
  platform::SetProgramFolder(previous);
  const std::vector<std::string> want = {
      "debug#00001 ... スクリーンモード640 x 480 x 32 として初期化を開始します\r",
      "debug#00002 ... ウィンドウモードで初期化を開始します\r",
      "debug#00003 ... DirectDrawオブジェクトを作成しました\r",
      "debug#00004 ... バックバッファをシステムメモリに配置します\r",
      "debug#00005 ... スクリーンモード320 x 200 x 32 として初期化を開始します\r",
      "debug#00006 ... …DirectDraw/3D関連オブジェクトを全て解放します…\r",
      "debug#00007 ... オフスクリーンサーフェスを全て解放しました\r",
      "debug#00008 ... バックバッファを解放しました\r",
      "debug#00009 ... プライマリサーフェスを解放しました\r",
      "debug#00010 ... DirectDrawを解放しました\r",
      "debug#00011 ... …DirectDraw/3D関連オブジェクト、解放終了しました…\r",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + want.size()), want);
}

TEST(DDDD7, RefusesSizesNoSurfaceCanHold) {
  TFakeWindow window;
  TDDDD7 draw(&window);
  draw.GameWidth = 640, draw.GameHeight = 480;
  ASSERT_TRUE(draw.TryInitialize());
  for (auto [w, h] : {std::pair{0, 480}, {640, 0}, {-1, 480}, {1 << 20, 480}, {640, 1 << 20}}) {
    EXPECT_FALSE(draw.SetWindowMode(w, h)) << w << " x " << h;
    EXPECT_FALSE(draw.BackSurface);
    EXPECT_FALSE(draw.Flip());
  }
  TDDDD7 noDisplay;
  noDisplay.GameWidth = 640, noDisplay.GameHeight = 480;
  EXPECT_FALSE(noDisplay.TryInitialize());
}

TEST(DDDD7, TestDisplayModeMatchesEveryArgumentThatIsNotZero) {
  TFakeWindow window;
  window.SetDisplayModes({{1280, 1024, 32, 60}, {800, 600, 32, 75}});
  TDDDD7 draw(&window);
  draw.GameWidth = 640, draw.GameHeight = 480;
  ASSERT_TRUE(draw.TryInitialize());
  struct {
    int32_t W, H, Depth, Rate;
    bool Want;
  } cases[] = {
      {800, 600, 0, 0, true}, {800, 600, 16, 0, true},  {800, 600, 15, 75, true}, {800, 600, 24, 60, false},
      {1280, 0, 0, 60, true}, {1280, 720, 0, 0, false}, {0, 0, 0, 0, true},       {800, 600, 8, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(draw.TestDisplayMode(c.W, c.H, c.Depth, c.Rate), c.Want)
        << c.W << " x " << c.H << " x " << c.Depth << " @ " << c.Rate;
  draw.DisplayModeTable.clear();
  EXPECT_FALSE(draw.TestDisplayMode(800, 600, 0, 0));
  EXPECT_FALSE(draw.TestDisplayMode(0, 0, 0, 0));
}

TEST(DDDD7, KeepsTheFirst511Modes) {
  TFakeWindow window;
  std::vector<TDisplayMode> modes;
  for (int i = 0; i < 200; ++i) modes.push_back({640 + i, 480, 32, 60});  // 800 with the four depths
  window.SetDisplayModes(modes);
  TDDDD7 draw(&window);
  draw.GameWidth = 640, draw.GameHeight = 480;
  ASSERT_TRUE(draw.TryInitialize());
  ASSERT_EQ(draw.DisplayModeTable.size(), 511u);
  EXPECT_EQ(draw.DisplayModeTable.back().width, 640 + 127);  // 127 x 4 + 3 = the 511th
  EXPECT_EQ(draw.DisplayModeTable.back().bitsPerPixel, 16);
  EXPECT_TRUE(draw.TestDisplayMode(640 + 127, 480, 16, 0));
  EXPECT_FALSE(draw.TestDisplayMode(640 + 127, 480, 15, 0));
  EXPECT_FALSE(draw.TestDisplayMode(640 + 128, 480, 0, 0));
  std::vector<TDisplayMode> limited;
  EXPECT_EQ(draw.EnumDisplayModes(4, limited), 5);
}

// The frame reaches the display as the surface's depth shows it: 16 bits
// band the colours, black starts every new mode.
TEST(DDDD7, FlipShowsTheBackSurfaceInItsDepth) {
  TFakeWindow window;
  TDDDD7 draw(&window);
  draw.GameWidth = 4, draw.GameHeight = 2;
  ASSERT_TRUE(draw.TryInitialize());
  ASSERT_TRUE(draw.Flip());
  EXPECT_EQ(window.Frames().back().pixels, std::vector<uint32_t>(8, 0xFF000000u));

  TARGB8888 picture;
  picture.SetSize(4, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) picture.ScanLine(y)[x] = 0x00123456u + uint32_t(x);
  struct {
    int32_t Depth;
    uint32_t Want;
  } cases[] = {
      {32, 0xFF123456u},
      {24, 0xFF123456u},
      {16, 0xFF103452u},  // 2, 13, 10 widened: 0x10, 0x34, 0x52
      {15, 0xFF103152u},  // 2, 6, 10 widened: 0x10, 0x31, 0x52
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Depth);
    ASSERT_TRUE(draw.SetFullScreenMode(4, 2, c.Depth, 0, ""));
    ASSERT_TRUE(DrawToBackBuffer(picture, &draw, 0, 0, 0, 0, 4, 2));
    ASSERT_TRUE(draw.Flip());
    const auto& frame = window.Frames().back();
    ASSERT_EQ(frame.width, 4);
    EXPECT_EQ(frame.pixels[0], c.Want);
    EXPECT_EQ(frame.pixels[4], c.Want);
  }
}

// A display that keeps what each presenting call gave it.
class TRecordingDisplay : public platform::TDisplay {
 public:
  struct TCall {
    int Top, Bottom;
    std::vector<uint32_t> Pixels;
  };
  std::vector<TCall> Calls;
  bool refuse = false;
  platform::TDisplayError error;  // what a refusal reports
  bool screenSaver = true;
  bool lost = false;
  int restores = 0;
  std::vector<platform::TDisplayDriver> drivers;
  std::vector<platform::TDisplayDriver> Drivers() const override { return drivers; }
  platform::TDisplayError LastError() const override { return error; }
  bool SurfacesLost() const override { return lost; }
  bool RestoreSurfaces() override { return lost = false, ++restores, true; }
  bool ScreenSaverAllowed() const override { return screenSaver; }
  void AllowScreenSaver(bool allow) override { screenSaver = allow; }
  bool SetMode(bool, int w, int h) override { return width_ = w, height_ = h, !refuse; }
  bool IsFullScreen() const override { return false; }
  int BufferWidth() const override { return width_; }
  int BufferHeight() const override { return height_; }
  void GetDesktopSize(int& w, int& h) const override { w = 1280, h = 1024; }
  std::vector<TDisplayMode> DisplayModes() const override { return {{1280, 1024, 32, 60}}; }
  bool Present(const uint32_t* pixels, int w, int h, int) override {
    Calls.push_back({0, h, std::vector<uint32_t>(pixels, pixels + size_t(w) * h)});
    return true;
  }
  bool PresentRows(const uint32_t* pixels, int w, int h, int, int top, int bottom) override {
    Calls.push_back({top, bottom, std::vector<uint32_t>(pixels, pixels + size_t(w) * h)});
    return true;
  }

 private:
  int width_ = 0, height_ = 0;
};

TEST(DDDD7, KeepsTheScreenSaverOffWhileItLives) {
  TRecordingDisplay display;
  {
    TDDDD7 draw(&display);
    draw.GameWidth = 64, draw.GameHeight = 48;
    ASSERT_TRUE(draw.TryInitialize());
    EXPECT_FALSE(display.screenSaver);
  }
  EXPECT_TRUE(display.screenSaver);
  {
    TDDDD7 draw(&display);
    draw.DisableScreenSaver = false;
    draw.GameWidth = 64, draw.GameHeight = 48;
    ASSERT_TRUE(draw.TryInitialize());
    EXPECT_TRUE(display.screenSaver);
  }
}

int halts = 0;

TEST(DDDD7, AFailedModeHaltsUnderTheHaltOption) {
  TRecordingDisplay display;
  display.refuse = true;
  DDDDHaltHook = [] { ++halts; };
  TDDDD7 draw(&display);
  draw.GameWidth = 640, draw.GameHeight = 480;
  draw.DebugOption = 0;
  EXPECT_FALSE(draw.TryInitialize());
  EXPECT_EQ(halts, 0);
  draw.DebugOption = ddoHaltOnError;
  EXPECT_FALSE(draw.TryInitialize());
  EXPECT_EQ(halts, 1);
  // Sizes are refused before any step is tried.
  EXPECT_FALSE(draw.SetWindowMode(0, 0));
  EXPECT_EQ(halts, 1);
  DDDDHaltHook = nullptr;
}

TEST(DDDD7, FlipRowsHandsOnlyTheRedrawnRows) {
  TRecordingDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = 2, draw.GameHeight = 6;
  ASSERT_TRUE(draw.TryInitialize());
  // A static screen: nothing reaches the display.
  EXPECT_TRUE(draw.FlipRows(3, 3));
  EXPECT_TRUE(draw.FlipRows(6, 20));
  EXPECT_TRUE(display.Calls.empty());
  ASSERT_TRUE(draw.FlipRows(-5, 2));
  ASSERT_EQ(display.Calls.size(), 1u);
  EXPECT_EQ(display.Calls[0].Top, 0);
  EXPECT_EQ(display.Calls[0].Bottom, 2);

  // At 16 bits the rows are widened; the first flip widens them all.
  ASSERT_TRUE(draw.SetFullScreenMode(4, 6, 16, 0, ""));
  TARGB8888 white;
  white.SetSize(4, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 4; ++x) white.ScanLine(y)[x] = 0xFFFFFFFFu;
  ASSERT_TRUE(DrawToBackBuffer(white, &draw, 0, 0, 0, 0, 4, 6));
  ASSERT_TRUE(draw.FlipRows(4, 5));
  EXPECT_EQ(display.Calls.back().Top, 4);
  EXPECT_EQ(display.Calls.back().Pixels, std::vector<uint32_t>(24, 0xFFFFFFFFu));
}

// Where the display keeps its frame in memory of its own, the flips copy
// the back surface straight into it in the surface's depth: FlipRows the
// rows asked while the display holds the last frame (the whole surface
// while it holds none), Flip the whole surface.
TEST(DDDD7, FlipsCopyTheBackSurfaceStraightIntoTheDisplaysFrame) {
  platform::TFrameMemoryDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = 4, draw.GameHeight = 6;
  ASSERT_TRUE(draw.TryInitialize());
  ASSERT_TRUE(draw.SetFullScreenMode(4, 6, 16, 0, ""));
  TARGB8888 picture;
  picture.SetSize(4, 6);
  auto paint = [&](uint32_t color) {
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 4; ++x) picture.ScanLine(y)[x] = color;
    ASSERT_TRUE(DrawToBackBuffer(picture, &draw, 0, 0, 0, 0, 4, 6));
  };
  using TRows = platform::TFrameMemoryDisplay::TRows;
  paint(0xFFFFFFFFu);
  ASSERT_TRUE(draw.FlipRows(4, 5));
  EXPECT_EQ(display.Locks, (TRows{{0, 6}}));
  EXPECT_EQ(display.Shown, (TRows{{0, 6}}));
  EXPECT_EQ(display.Pixel(3, 0), 0xFFFFu);
  paint(0xFF000000u);
  ASSERT_TRUE(draw.FlipRows(4, 5));
  EXPECT_EQ(display.Locks.back(), (std::pair{4, 5}));
  EXPECT_EQ(display.Pixel(3, 4), 0u);
  EXPECT_EQ(display.Pixel(3, 3), 0xFFFFu) << "a row not asked for";
  const size_t locks = display.Locks.size();
  ASSERT_TRUE(draw.FlipRows(3, 3));
  EXPECT_EQ(display.Locks.size(), locks) << "no rows: nothing copied";
  ASSERT_TRUE(draw.Flip());
  EXPECT_EQ(display.Locks.back(), (std::pair{0, 6}));
  EXPECT_EQ(display.Pixel(3, 3), 0u);
  EXPECT_TRUE(display.SlackIntact());
  EXPECT_TRUE(display.Sent.empty());
}

// Lost surfaces are repaired at a paint of the active window once the
// component is initialised; OnRestore runs at every such paint.
TEST(DDDD7, RestoresLostSurfacesAtThePaintOfTheActiveWindow) {
  TRecordingDisplay display;
  TDDDD7 draw(&display);
  int restored = 0;
  draw.OnRestore = [&] { ++restored; };
  display.lost = true;
  draw.FormPaint(true);  // not initialised yet
  EXPECT_EQ(display.restores, 0);
  draw.GameWidth = 64, draw.GameHeight = 48;
  ASSERT_TRUE(draw.TryInitialize());
  draw.FormPaint(false);  // another program is active
  EXPECT_EQ(display.restores, 0);
  EXPECT_EQ(restored, 0);
  draw.FormPaint(true);
  EXPECT_EQ(display.restores, 1);
  EXPECT_FALSE(display.lost);
  EXPECT_EQ(restored, 1);
  draw.FormPaint(true);  // nothing lost: only the hook
  EXPECT_EQ(display.restores, 1);
  EXPECT_EQ(restored, 2);
}

// OnInit says whether the owner must still set its mode; OnDestroy runs at
// the end, while OnCleanUp is not called on the way out.
TEST(DDDD7, InitAndDestroyHooks) {
  TRecordingDisplay display;
  for (bool fullScreen : {false, true}) {
    std::vector<std::string> calls;
    {
      TDDDD7 draw(&display);
      draw.OnInit = [&](bool& needChange) { calls.push_back(needChange ? "init, change" : "init"); };
      draw.OnDestroy = [&] { calls.push_back("destroy"); };
      draw.OnCleanUp = [&] { calls.push_back("cleanup"); };
      draw.OnEnterMenuLoop = [&] { calls.push_back("enter menu"); };
      draw.OnExitMenuLoop = [&] { calls.push_back("exit menu"); };
      draw.FullScreen = fullScreen;
      draw.GameWidth = 64, draw.GameHeight = 48;
      ASSERT_TRUE(draw.TryInitialize());
      draw.EnterMenuLoop();
      draw.ExitMenuLoop();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{fullScreen ? "init" : "init, change", "enter menu",
                                               "exit menu", "destroy"}));
  }
}

// A refused mode is logged with the display library's own code and text;
// the driver list is logged, and a named driver is looked up in it.
TEST(DDDD7, LogsTheDriversAndTheDisplaysOwnFailure) {
  test::TTempDir folder;
  const std::filesystem::path previous = platform::ProgramFolder();
  platform::SetProgramFolder(folder.Path());
  TRecordingDisplay display;
  display.drivers = {{"opengl", "x11"}, {"software", "x11"}};
  std::vector<std::string> lines;
  {
    TDDDD7 draw(&display);
    draw.DebugOption = ddoDebugMessage | ddoDetailedLog;
    draw.GameWidth = 64, draw.GameHeight = 48;
    ASSERT_TRUE(draw.TryInitialize());
    EXPECT_EQ(draw.DriverList, (std::vector<std::string>{"opengl (x11)", "software (x11)"}));
    ASSERT_TRUE(draw.SetFullScreenMode(64, 48, 32, 0, "software (x11)"));
    ASSERT_TRUE(draw.SetFullScreenMode(64, 48, 32, 0, "direct3d (windows)"));
    display.refuse = true;
    display.error = {-1, "Couldn't set mode"};
    draw.DebugOption = ddoDebugMessage;
    EXPECT_FALSE(draw.SetFullScreenMode(64, 48, 16, 0, ""));
    display.error = {};
    EXPECT_FALSE(draw.SetWindowMode(32, 24));
    std::ifstream file(folder.Path() / "dddd.debug", std::ios::binary);
    for (std::string line; std::getline(file, line);) lines.push_back(platform::SjisToUtf8(line));
  }
  platform::SetProgramFolder(previous);
  auto has = [&](const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(" ... Enumerated DDraw Driver ... opengl (x11)\r"));
  EXPECT_TRUE(has("Enumerated DDraw Driver ... software (x11)"));
  EXPECT_TRUE(has("指定されたドライバ software (x11) を使用します"));
  EXPECT_TRUE(has("指定されたドライバが見つからなかったので、デフォルトのドライバを使用します"));
  EXPECT_TRUE(has(" ... 画面モード64x48x16の初期化に失敗しました(Error Code(ffffffff)) Couldn't set mode\r"));
  EXPECT_TRUE(has(" ... 画面モード32x24x32の初期化に失敗しました(Error Code(1))\r"));
}

// Fills are clipped to the surface and written in its own format.
TEST(DDDD7, ColorFillWritesTheSurfaceFormat) {
  struct {
    int32_t Depth, BytesPerPixel;
    uint32_t Color;
  } cases[] = {{32, 4, 0x80123456u}, {24, 3, 0x00123456u}, {16, 2, 0x0000F81Fu}, {15, 2, 0x00007C1Fu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Depth);
    const int32_t pitch = 5 * c.BytesPerPixel + 3;  // a gap after each row
    std::vector<uint8_t> memory(size_t(pitch) * 3, 0xEE);
    TDDDDGenSurface surface(memory.data(), 5, 3, pitch, c.Depth);
    ASSERT_TRUE(surface.ColorFill({3, -2, 9, 2}, c.Color));  // columns 3, 4 of rows 0, 1
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < pitch; ++x) {
        const int32_t column = x / c.BytesPerPixel, byte = x % c.BytesPerPixel;
        const bool filled = y < 2 && column >= 3 && column < 5;
        const uint8_t want = filled ? uint8_t(c.Color >> (8 * byte)) : 0xEE;
        ASSERT_EQ(memory[size_t(y) * pitch + x], want) << x << ", " << y;
      }
    TSurfaceDesc desc;
    ASSERT_TRUE(surface.Lock(desc));
    EXPECT_FALSE(surface.ColorFill({0, 0, 5, 3}, 0));  // not while locked
  }
  TDDDDGenSurface empty(nullptr, 5, 3, 20);
  EXPECT_FALSE(empty.ColorFill({0, 0, 5, 3}, 0));
}

// Channels are packed as (value >> loss) << shift of the surface's masks.
TEST(DDDD7, PackColorFollowsTheSurfaceMasks) {
  struct {
    int32_t Depth;
    uint32_t Want;
  } cases[] = {{32, 0x80123456u}, {24, 0x123456u}, {16, 0x11AAu}, {15, 0x08CAu}};
  uint32_t memory[4] = {};
  for (const auto& c : cases) {
    TDDDDGenSurface surface(reinterpret_cast<uint8_t*>(memory), 1, 1, 16, c.Depth);
    EXPECT_EQ(surface.PackColor(0x80, 0x12, 0x34, 0x56), c.Want) << c.Depth;
  }
}

// A BMP of each depth lands in the surface's format, rows turned top-down,
// cut to the columns and rows both have.
TEST(DDDD7, LoadsBitmapsOfEachDepthIntoTheSurface) {
  // Pixel (x, y) of a 3 x 3 picture is colour 0x123456 + 0x10 * x + 0x100000 * y.
  auto colour = [](int32_t x, int32_t y) {
    return 0x123456u + 0x10u * uint32_t(x) + 0x100000u * uint32_t(y);
  };
  struct {
    const char* Name;
    test::TBmpSpec Spec;
  } sources[] = {
      {"8 bits", {3, 3, 8, 0, 40, {}, {}, [](int32_t x, int32_t y) { return uint32_t(y * 3 + x); }}},
      {"24 bits", {3, 3, 24, 0, 40, {}, {}, colour}},
      {"24 bits top-down", {3, -3, 24, 0, 40, {}, {}, colour}},
      {"32 bits",
       {3, 3, 32, 0, 40, {}, {}, [&](int32_t x, int32_t y) { return colour(x, y) | 0xFF000000u; }}},
  };
  for (int32_t i = 0; i < 9; ++i) sources[0].Spec.Palette.push_back(colour(i % 3, i / 3));
  for (const auto& source : sources) {
    SCOPED_TRACE(source.Name);
    const test::TBytes bytes = test::BmpBytes(source.Spec);
    for (int32_t depth : {32, 16}) {
      // A surface of 2 x 4: the third column and the fourth row stay as they were.
      std::vector<uint32_t> memory(8, 0xEEEEEEEEu);
      TDDDDGenSurface surface(reinterpret_cast<uint8_t*>(memory.data()), 2, 4, 8, depth);
      TMemoryStream stream(bytes.data(), bytes.size());
      surface.LoadFromStream(stream);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 2; ++x) {
          const uint32_t c = colour(x, y);
          const uint32_t want = y == 3 ? (depth == 32 ? 0xEEEEEEEEu : 0xEEEEu)
                                : depth == 32
                                    ? 0xFF000000u | c
                                    : surface.PackColor(255, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
          const uint32_t got = depth == 32
                                   ? memory[size_t(y) * 2 + x]
                                   : reinterpret_cast<const uint16_t*>(memory.data())[size_t(y) * 4 + x];
          EXPECT_EQ(got, want) << depth << " bits at " << x << ", " << y;
        }
    }
  }
  // 16-bit BMPs are 5-5-5: white stays white, and 0x7C00 is pure red.
  test::TBmpSpec spec{2, 1, 16, 0, 40, {}, {}, [](int32_t x, int32_t) { return x ? 0x7C00u : 0x7FFFu; }};
  const test::TBytes bytes = test::BmpBytes(spec);
  uint32_t memory[2] = {};
  TDDDDGenSurface surface(reinterpret_cast<uint8_t*>(memory), 2, 1, 8);
  TMemoryStream stream(bytes.data(), bytes.size());
  surface.LoadFromStream(stream);
  EXPECT_EQ(memory[0], 0xFFFFFFFFu);
  EXPECT_EQ(memory[1], 0xFFFF0000u);
}

int bitmapHalts = 0;

// Damaged bitmaps fail with the reason and never write outside the rows
// they have; a bit count outside 8..32 is a checked step of the owner.
TEST(DDDD7, RefusesDamagedBitmaps) {
  const test::TBytes good =
      test::BmpBytes({2, 2, 24, 0, 40, {}, {}, [](int32_t, int32_t) { return 0xFFFFFFu; }});
  auto with = [&](size_t size, size_t at = 0, uint8_t value = 0) {
    test::TBytes bytes(good.begin(), good.begin() + std::min(size, good.size()));
    if (at) bytes[at] = value;
    return bytes;
  };
  struct {
    const char* Name;
    test::TBytes Bytes;
    std::string Message;
  } cases[] = {
      {"short file header", with(10), dddd_texts::kBmpReadError},
      {"not BM", with(good.size(), 1, 'X'), dddd_texts::kBmpInvalid},
      {"short information header", with(30), dddd_texts::kBmpHeaderReadError},
      {"run-length compressed", with(good.size(), 30, 1), dddd_texts::kBmpInvalid},
      {"12 bits", with(good.size(), 28, 12), dddd_texts::kBmpInvalid},
      {"rows cut off", with(good.size() - 4), dddd_texts::kBmpReadError},
      {"8 bits without a palette",
       test::BmpBytes({2, 2, 8, 0, 40, {}, {}, [](int32_t, int32_t) { return 0u; }}),
       dddd_texts::kBmpReadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint32_t> memory(4, 0);
    TDDDDGenSurface surface(reinterpret_cast<uint8_t*>(memory.data()), 2, 2, 8);
    TMemoryStream stream(c.Bytes.data(), c.Bytes.size());
    try {
      surface.LoadFromStream(stream);
      ADD_FAILURE() << "loaded";
    } catch (const EDDDDError& error) {
      EXPECT_EQ(error.what(), c.Message);
    }
    EXPECT_FALSE(surface.Locked());
  }
  // 4 bits per pixel: the owner's checked step, nothing loaded.
  TRecordingDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = 2, draw.GameHeight = 2;
  ASSERT_TRUE(draw.TryInitialize());
  DDDDHaltHook = [] { ++bitmapHalts; };
  const test::TBytes fourBits =
      test::BmpBytes({2, 2, 4, 0, 40, {0xFFFFFF}, {}, [](int32_t, int32_t) { return 0u; }});
  TMemoryStream stream(fourBits.data(), fourBits.size());
  draw.BackSurface->LoadFromStream(stream);
  DDDDHaltHook = nullptr;
  EXPECT_EQ(bitmapHalts, 1);
  EXPECT_EQ(draw.BackBuffer, std::vector<uint32_t>(4, 0xFF000000u));
}

// From a game file and from an ID archive entry; a missing file or entry is
// logged and raised.
TEST(DDDD7, LoadsBitmapsFromFilesAndArchives) {
  test::TTempDir folder;
  const std::filesystem::path previous = platform::ProgramFolder();
  platform::SetProgramFolder(folder.Path());
  const test::TBytes bmp =
      test::BmpBytes({1, 1, 24, 0, 40, {}, {}, [](int32_t, int32_t) { return 0x123456u; }});
  folder.Write("pic.bmp", std::string(bmp.begin(), bmp.end()));
  // An archive of one plain entry "pic": header, one entry, the data.
  std::string archive(256 + 268, '\0');
  std::memcpy(&archive[4], "QDA0", 4);
  archive[8] = 1;
  const uint32_t fields[3] = {256 + 268, uint32_t(bmp.size()), uint32_t(bmp.size())};
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) archive[size_t(256 + i * 4 + b)] = char(fields[i] >> (8 * b));
  std::memcpy(&archive[256 + 12], "pic", 3);
  archive.append(bmp.begin(), bmp.end());
  folder.Write("pics.qda", archive);

  std::vector<std::string> lines;
  {
    TRecordingDisplay display;
    TDDDD7 draw(&display);
    draw.DebugOption = ddoDebugMessage;
    draw.GameWidth = 1, draw.GameHeight = 1;
    ASSERT_TRUE(draw.TryInitialize());
    draw.BackSurface->LoadFromFile("PIC.BMP");
    EXPECT_EQ(draw.BackBuffer[0], 0xFF123456u);
    draw.BackBuffer[0] = 0;
    draw.BackSurface->LoadFromArchive("pics.qda", "PIC");
    EXPECT_EQ(draw.BackBuffer[0], 0xFF123456u);
    EXPECT_THROW(draw.BackSurface->LoadFromFile("none.bmp"), EDDDDError);
    EXPECT_THROW(draw.BackSurface->LoadFromArchive("pics.qda", "other"), EQDAError);
    std::ifstream file(folder.Path() / "dddd.debug", std::ios::binary);
    for (std::string line; std::getline(file, line);) lines.push_back(platform::SjisToUtf8(line));
  }
  platform::SetProgramFolder(previous);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(lines[0].find(" ... ")), " ... none.bmpが、見つかりません\r");
  EXPECT_EQ(lines[1].substr(lines[1].find(" ... ")),
            " ... アーカイブからのビットマップの読み取りに失敗しました\r");
}

}  // namespace
}  // namespace kiv
