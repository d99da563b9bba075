// The start-up settings form before a game that asks for it: the real
// program shows the form first; "起動" starts the game, "終了" ends the
// program at once with success, the player's settings saved either way.
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kGreen = 0x20C040;

class StartupFormPlay : public test::TPlayTest {
 protected:
  // Finds the start-up form among the windows and presses Key on it.
  void PressOnForm(const std::string& key) {
    const uint64_t form = test::FindWindow("起動設定", 60);
    ASSERT_NE(form, 0u) << "no start-up form";
    ASSERT_TRUE(test::WaitUntilDrawn(form));
    test::RunCommand("xdotool windowfocus --sync " + std::to_string(form) + " key " + key);
  }
  int WaitForExit() {
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
};

TEST_F(StartupFormPlay, StartStartsTheGame) {
  Start("kiv_startup_form_start", "startup_game");
  // Return presses "起動", which has the focus.
  PressOnForm("Return");
  ASSERT_TRUE(FindWindow("kiv startup test", 640, 480)) << "no game window";
  const TShot shown = GrabUntil([](const TShot& s) { return Near(s.At(320, 240), kGreen); }, 60s);
  Save("startup_form_started.png");
  EXPECT_TRUE(Near(shown.At(320, 240), kGreen)) << std::hex << shown.At(320, 240);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "GameData" / "System" / "config.txt"));
}

TEST_F(StartupFormPlay, ExitEndsWithoutAGame) {
  Start("kiv_startup_form_exit", "startup_game");
  // Tab moves the focus from "起動" to "終了".
  PressOnForm("Tab Return");
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "GameData" / "System" / "config.txt"));
}

}  // namespace
}  // namespace kiv
