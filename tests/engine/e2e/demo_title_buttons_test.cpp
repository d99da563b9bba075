// The demo's title buttons as a player sees them: the caption shows on the
// button's picture, the plate lights up under the pointer, darkens while
// the button is held, and goes back when the pointer leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramCopy.h"
#include "support/TempDir.h"
#include "support/XTools.h"

extern char** environ;

namespace kiv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The first button ("はじめから") on the title, in window coordinates.
constexpr int kButtonX = 280, kButtonY = 308, kButtonW = 240, kButtonH = 48;

int Red(uint32_t c) { return int(c >> 16 & 0xFF); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }

struct TButtonLook {
  bool Caption = false;  // near-white caption pixels inside the plate
  bool GoldFrame = false;  // the hover look's frame along the top edge
  int FaceBlue = 0;        // the face's blue just under the frame, left of the caption
};

class TDemoTitle {
 public:
  // The program ends through timeout, which hands SIGTERM on to it; should
  // it not end, timeout's hard kill follows.
  ~TDemoTitle() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Start() {
    program_ = test::CopyOfProgramWithLibraries(install_, "kiv_demo_title",
                                                {"SystemInfo.so", "wuvorbis.so", "BREGEXP.so"});
    test::CopyDemoGame(game_);
    const char* argv[] = {"timeout", "-k", "5", "120", program_.c_str(), game_.Path().c_str(), nullptr};
    if (posix_spawnp(&pid_, "timeout", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    window_ = test::XdotoolFindProcessWindow(pid_, "^kiv demo", 60);
    int left = 0, top = 0;
    return window_ != 0 && Origin(left, top);
  }
  // Where the window's client area is now: the window takes the game's
  // title before its size and place, so it may still move after it is found.
  bool Origin(int& left, int& top) const {
    int w = 0, h = 0;
    return test::WindowGeometry(window_, left, top, w, h);
  }
  TButtonLook Look() const {
    int left = 0, top = 0;
    if (!Origin(left, top)) return TButtonLook();
    const std::vector<uint32_t> px = test::GrabScreen(left + kButtonX, top + kButtonY, kButtonW, kButtonH);
    TButtonLook look;
    if (px.size() != size_t(kButtonW * kButtonH)) return look;
    for (int y = 12; y < 40; ++y)
      for (int x = 40; x < 200; ++x) {
        const uint32_t c = px[size_t(y * kButtonW + x)];
        if (Red(c) > 0xE0 && Green(c) > 0xE0 && Blue(c) > 0xE0) look.Caption = true;
      }
    const uint32_t frame = px[size_t(2 * kButtonW + kButtonW / 2)];
    look.GoldFrame = Red(frame) > 0xE0 && Green(frame) > 0xC0 && Blue(frame) < 0xC0;
    look.FaceBlue = Blue(px[size_t(8 * kButtonW + 24)]);
    return look;
  }
  void MovePointer(int x, int y, const std::string& more = "") const {
    int left = 0, top = 0;
    Origin(left, top);
    test::RunCommand("xdotool mousemove " + std::to_string(left + x) + " " + std::to_string(top + y) + more);
  }
  // Waits until the button's look passes Check; returns the last look.
  TButtonLook WaitFor(const std::function<bool(const TButtonLook&)>& Check) const {
    TButtonLook look = Look();
    for (auto end = Clock::now() + 60s; !Check(look) && Clock::now() < end; look = Look())
      std::this_thread::sleep_for(20ms);
    return look;
  }
  // The files mapped into the program's memory (the program runs as the
  // child of timeout).
  std::string MappedFiles() const {
    const std::string child = test::RunCommand("pgrep -P " + std::to_string(pid_));
    if (child.empty()) return std::string();
    std::ifstream in("/proc/" + std::to_string(std::stoi(child)) + "/maps");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  test::TTempDir install_, game_;
  std::filesystem::path program_;
  pid_t pid_ = 0;
  uint64_t window_ = 0;
};

TEST(DemoTitleButtons, CaptionShowsAndThePlateFollowsThePointer) {
  TDemoTitle title;
  ASSERT_TRUE(title.Start()) << "the demo's window never appeared";
  title.MovePointer(20, 20);

  const TButtonLook normal = title.WaitFor([](const TButtonLook& l) { return l.Caption; });
  ASSERT_TRUE(normal.Caption) << "the button's caption never showed on its picture";
  EXPECT_FALSE(normal.GoldFrame) << "the button looks hovered with the pointer away";

  title.MovePointer(kButtonX + kButtonW / 2, kButtonY + kButtonH / 2);
  const TButtonLook hover = title.WaitFor([](const TButtonLook& l) { return l.GoldFrame; });
  EXPECT_TRUE(hover.GoldFrame) << "the plate did not light up under the pointer";
  EXPECT_TRUE(hover.Caption) << "the caption went away with the hover look";
  EXPECT_GT(hover.FaceBlue, normal.FaceBlue + 0x20);

  title.MovePointer(20, 20);
  const TButtonLook away = title.WaitFor([](const TButtonLook& l) { return !l.GoldFrame; });
  EXPECT_FALSE(away.GoldFrame) << "the plate stayed lit after the pointer left";

  title.MovePointer(kButtonX + kButtonW / 2, kButtonY + kButtonH / 2, " mousedown 1");
  const int normalBlue = normal.FaceBlue;
  const TButtonLook pressed =
      title.WaitFor([normalBlue](const TButtonLook& l) { return l.FaceBlue + 0x10 < normalBlue; });
  EXPECT_LT(pressed.FaceBlue + 0x10, normalBlue) << "the plate did not darken while held";
  EXPECT_TRUE(pressed.Caption) << "the caption went away with the pressed look";
  test::RunCommand("xdotool mouseup 1");
}

// The desktop module (dialogs, tray icon, movies) and GTK with it are loaded
// when first needed: the demo's title needs neither.
TEST(DemoTitleButtons, TheTitleShowsWithoutLoadingTheDesktop) {
  TDemoTitle title;
  ASSERT_TRUE(title.Start()) << "the demo's window never appeared";
  ASSERT_TRUE(title.WaitFor([](const TButtonLook& l) { return l.Caption; }).Caption);
  const std::string mapped = title.MappedFiles();
  ASSERT_NE(mapped.find("libSDL2"), std::string::npos) << "the program's memory map was not read";
  EXPECT_EQ(mapped.find("libkiv_desktop.so"), std::string::npos);
  EXPECT_EQ(mapped.find("libgtk-3"), std::string::npos);
  EXPECT_EQ(mapped.find("libgstreamer"), std::string::npos);
}

}  // namespace
}  // namespace kiv
