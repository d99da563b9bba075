// The message log as a player reads it: the program runs a small packed game
// whose script types three pages into the log, two of them with a voice; the
// player opens the log with the key L (xdotool), sees the newest two pages,
// turns the wheel up to the first page, clicks its voice icon and hears the
// voice (SDL's disk driver captures the sound), and closes the log with
// Escape.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/e2e/PlayFixture.h"
#include "support/writers/ImageFileWriters.h"
#include "PackFolder.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kScene = 0x204080;
constexpr uint32_t kIcon = 0x00FFFF;
// From the layout: lines from (100, 60), the voice icon 24 pixels square at
// x 660, 4 pixels below a line's top.
constexpr int kLinesTop = 60, kLineHeight = 40, kIconX = 660, kIconY = 4;
// Lines are as tall as the font's tallest glyph (32 pixels for IPAGothic at
// 24) and the 8 pixels of "msg.Space". A point of line K away from its
// text, and the middle of its voice icon.
constexpr int kLineX = 500;
int LineY(int k) {
  return kLinesTop + k * kLineHeight + 20;
}
int IconY(int k) {
  return kLinesTop + k * kLineHeight + kIconY + 12;
}

bool Red(uint32_t rgb) {
  return (rgb >> 16 & 0xFF) > 0x60 && (rgb >> 8 & 0xFF) < 0x40;
}
bool Green(uint32_t rgb) {
  return (rgb >> 8 & 0xFF) > 0x60 && (rgb >> 16 & 0xFF) < 0x40;
}
bool Dark(uint32_t rgb) {
  return (rgb >> 16 & 0xFF) < 0x30 && (rgb >> 8 & 0xFF) < 0x30 && (rgb & 0xFF) < 0x40;
}

// The loudest 100 ms window of a 660 Hz tone in the left channel of a
// 44.1 kHz 16-bit stereo capture, from sample frame First on.
double Loudest660(const fs::path& file, size_t first) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t frames = bytes.size() / 4;
  constexpr size_t kWindow = 4410;
  const double w = 2 * M_PI * 660 / 44100;
  double loudest = 0;
  for (size_t at = first; at + kWindow <= frames; at += kWindow) {
    double re = 0, im = 0;
    for (size_t i = 0; i < kWindow; ++i) {
      const size_t b = (at + i) * 4;
      const double s = static_cast<int16_t>(uint8_t(bytes[b]) | uint8_t(bytes[b + 1]) << 8);
      re += s * std::cos(w * double(i));
      im += s * std::sin(w * double(i));
    }
    loudest = std::max(loudest, 2 * std::hypot(re, im) / kWindow);
  }
  return loudest;
}

size_t CapturedFrames(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? 0 : size_t(size) / 4;
}

class LogPlay : public test::TPlayTest {
 protected:
  void SetUp() override {
    // The voice and the icon go into a second pack beside the game's, made
    // here from the Ogg fixture and a picture written by the test.
    test::TTempDir extra;
    fs::create_directories(extra.Path() / "voice");
    fs::copy_file(fs::path(KIV_BUILD_DIR) / "fixtures" / "ogg" / "tone660_44k_mono.ogg",
                  extra.Path() / "voice" / "v1.ogg");
    fs::create_directories(extra.Path() / "System" / "Log");
    test::TBmpSpec icon;
    icon.Width = 24;
    icon.Height = 24;
    icon.Value = [](int32_t, int32_t) { return kIcon; };
    const test::TBytes bytes = test::BmpBytes(icon);
    std::ofstream(extra.Path() / "System" / "Log" / "icon.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    tools::TPackFolderOptions options;
    options.Slot = 1;
    std::string error;
    ASSERT_TRUE(tools::PackFolder(extra.Path(), folder.Path() / "GameData", options, error)) << error;
    capture = folder.Path() / "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    Start("kiv_log_play", "log_game");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  void Xdotool(const std::string& action, int x, int y) const {
    PointerAt(x, y, action);
  }

  fs::path capture;
};

TEST_F(LogPlay, ThePlayerReadsBackScrollsAndHearsAVoice) {
  ASSERT_TRUE(FindWindow("kiv log test", 800, 600)) << "no window";
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  GrabUntil([](const TShot& s) { return Near(s.At(20, 20), kScene); }, 60s);

  // L opens the log over the darkened scene: Bob's second page (green) and
  // Alice's third (red) with its voice icon.
  const TShot opened = GrabUntil([](const TShot& s) { return Dark(s.At(20, 20)) && Red(s.At(kLineX, LineY(1))); },
                                 60s, [&] { Xdotool("key l", 400, 300); });
  Save("log_play_opened.png");
  ASSERT_TRUE(Dark(opened.At(20, 20))) << std::hex << opened.At(20, 20);
  EXPECT_TRUE(Green(opened.At(kLineX, LineY(0)))) << std::hex << opened.At(kLineX, LineY(0));
  EXPECT_TRUE(Red(opened.At(kLineX, LineY(1)))) << std::hex << opened.At(kLineX, LineY(1));
  EXPECT_TRUE(Near(opened.At(kIconX + 12, IconY(1)), kIcon)) << std::hex << opened.At(kIconX + 12, IconY(1));
  EXPECT_FALSE(Near(opened.At(kIconX + 12, IconY(0)), kIcon)) << "Bob's page has no voice";

  // The wheel turned up: the first page (Alice, voiced) at the top.
  const TShot scrolled = GrabUntil([](const TShot& s) { return Red(s.At(kLineX, LineY(0))); }, 30s,
                                   [&] { Xdotool("click 4", 400, 300); });
  Save("log_play_scrolled.png");
  ASSERT_TRUE(Red(scrolled.At(kLineX, LineY(0)))) << std::hex << scrolled.At(kLineX, LineY(0));
  EXPECT_TRUE(Green(scrolled.At(kLineX, LineY(1))));
  EXPECT_TRUE(Red(scrolled.At(kLineX, LineY(2))));
  EXPECT_TRUE(Near(scrolled.At(kIconX + 12, IconY(0)), kIcon));

  // Nothing voiced played while the pages were typed; a click on the first
  // page's icon plays its voice.
  const size_t before = CapturedFrames(capture);
  EXPECT_LT(Loudest660(capture, 0), 1000) << "a voice played before the click";
  Xdotool("click 1", kIconX + 12, IconY(0));
  double loudest = 0;
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    loudest = Loudest660(capture, before);
    if (loudest > 3000) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GT(loudest, 3000) << "the voice was not heard after the click (" << CapturedFrames(capture) - before
                           << " frames captured)";

  // Escape closes the log: the scene as it was.
  const TShot closed =
      GrabUntil([](const TShot& s) { return Near(s.At(20, 20), kScene); }, 30s, [&] { Xdotool("key Escape", 400, 300); });
  Save("log_play_closed.png");
  EXPECT_TRUE(Near(closed.At(20, 20), kScene)) << std::hex << closed.At(20, 20);
}

}  // namespace
}  // namespace kiv
