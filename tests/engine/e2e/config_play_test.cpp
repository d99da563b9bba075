// The settings form as a player uses it: a click bound to the settings verb
// opens the form over the game; the player turns to the volume page, moves
// the BGM slider to its left end and presses "設定". When the program ends,
// the player's settings file holds the new volume. A screenshot of each page
// is kept beside the build.
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;
using test::RunCommand;
using test::TShot;

// "設定" (Button4) in the form's client area.
constexpr int kOkX = 208 + 48, kOkY = 432 + 12;
constexpr int kPageCount = 6;

class ConfigPlay : public test::TPlayTest {
 protected:
  void SetUp() override { Start("kiv_config_play", "config_game"); }
  std::string ConfigText() const {
    std::ifstream file(folder.Path() / "GameData" / "System" / "config.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The form's window (the program's visible window that is not the
  // game's), else 0 after the seconds given.
  uint64_t FormWindow(int seconds) const {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);;) {
      std::istringstream ids(RunCommand("xdotool search --onlyvisible --pid " + child + " 2>/dev/null"));
      for (uint64_t id = 0; ids >> id;)
        if (id != game) return id;
      if (std::chrono::steady_clock::now() >= end) return 0;
      std::this_thread::sleep_for(50ms);
    }
  }
  void Key(uint64_t window, const std::string& keys) const {
    RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key --clearmodifiers " + keys);
  }
  // A shot of the form that differs from the one before (the page turned).
  uint64_t game = 0;
  std::string child;

  TShot GrabForm(uint64_t window, const TShot& before, int& x, int& y, int& w, int& h) const {
    test::WindowGeometry(window, x, y, w, h);
    TShot shot;
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      shot = {w, h, test::GrabScreen(x, y, w, h)};
      if (shot.pixels != before.pixels) break;
      std::this_thread::sleep_for(20ms);
    }
    return shot;
  }
};

TEST_F(ConfigPlay, TheFormChangesAVolumeThatTheSettingsFileKeeps) {
  ASSERT_TRUE(FindWindow("kiv config test", 800, 600)) << "no window";
  game = test::XdotoolFindProcessWindow(pid, "kiv config test");
  child = RunCommand("pgrep -P " + std::to_string(pid));
  child = child.substr(0, child.find('\n'));
  ASSERT_FALSE(child.empty());
  // The game is up and has saved the player's settings at its start.
  GrabUntil([](const TShot& s) { return test::Near(s.At(10, 10), 0x606060); }, 60s);
  ASSERT_NE(ConfigText().find("BGMVolume=255"), std::string::npos) << ConfigText();

  // Clicks until the bound verb has opened the form.
  uint64_t form = 0;
  for (auto end = std::chrono::steady_clock::now() + 60s; !form && std::chrono::steady_clock::now() < end;) {
    Click(400, 300);
    form = FormWindow(2);
  }
  ASSERT_NE(form, 0u) << "the settings form never showed";
  ASSERT_TRUE(test::WaitUntilDrawn(form));

  // Every page, from the first; then back to the volume page.
  int x = 0, y = 0, w = 0, h = 0;
  TShot shot;
  for (int page = 0; page < kPageCount; ++page) {
    if (page > 0) Key(form, "ctrl+Next");
    shot = GrabForm(form, shot, x, y, w, h);
    // The information page fills its report at the form's next tick.
    if (page == kPageCount - 1) shot = GrabForm(form, shot, x, y, w, h);
    test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/config_form_page" + std::to_string(page) + ".png", x, y, w,
                        h);
  }
  for (int page = kPageCount - 1; page > 1; --page) Key(form, "ctrl+Prior");
  shot = GrabForm(form, shot, x, y, w, h);
  // The slider first in the page takes the focus and goes to its left end.
  Key(form, "Tab");
  Key(form, "Home");
  GrabForm(form, shot, x, y, w, h);
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/config_form_moved.png", x, y, w, h);
  RunCommand("xdotool mousemove " + std::to_string(x + kOkX) + " " + std::to_string(y + kOkY) + " click 1");
  for (auto end = std::chrono::steady_clock::now() + 20s; FormWindow(1) && std::chrono::steady_clock::now() < end;) {
  }
  EXPECT_EQ(FormWindow(1), 0u) << "the form stayed open";

  // The program ends by the system's request, saving the player's settings.
  kill(std::stoi(child), SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = 0;
  EXPECT_NE(ConfigText().find("BGMVolume=0\r\n"), std::string::npos) << ConfigText();
}

}  // namespace
}  // namespace kiv
