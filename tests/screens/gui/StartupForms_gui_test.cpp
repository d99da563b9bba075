// The start-up settings form and the gamepad settings form on the desktop
// under Xvfb, played as a player would: the preview animates, "起動" (the
// focused button) starts; a pad button is chosen from the keyboard and
// "設定完了" writes it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "KivBuildPaths.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uSettingsText.h"
#include "platform/files.h"
#include "screens/PadMenuLib.h"
#include "screens/StartupMenuLib.h"
#include "screens/support/StartupAnimation.h"
#include "support/TempDir.h"
#include "support/XTools.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

class StartupFormsGui : public ::testing::Test {
 protected:
  StartupFormsGui() : saved_(SystemSettings), oldFolder_(platform::ProgramFolder()) {
    platform::SetProgramFolder(dir.Path());
    platform::FlushPathCache();
  }
  ~StartupFormsGui() override {
    platform::SetProgramFolder(oldFolder_);
    platform::FlushPathCache();
    SystemSettings = saved_;
  }

  // Runs Show here while the player acts on the window titled Title from
  // another thread; a window still open long after is closed so that a
  // failing test cannot hang. Whether the player finished.
  bool Play(const std::string& title, const std::function<void()>& show,
            const std::function<void(uint64_t, int, int)>& act) {
    std::atomic<bool> done{false};
    auto player = std::async(std::launch::async, [&] {
      const uint64_t id = test::FindWindow(title);
      if (id == 0) return false;
      int x = 0, y = 0, width = 0, height = 0;
      EXPECT_TRUE(test::WindowGeometry(id, x, y, width, height));
      EXPECT_TRUE(test::WaitUntilDrawn(id)) << "the form stayed blank";
      test::RunCommand("xdotool windowfocus --sync " + std::to_string(id));
      act(id, x, y);
      const auto end = std::chrono::steady_clock::now() + 60s;
      while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
      if (done) return true;
      test::SendCloseRequest(id);
      return false;
    });
    show();
    done = true;
    return player.get();
  }

  test::TTempDir dir;
  TSystemData saved_;
  std::filesystem::path oldFolder_;
};

TEST_F(StartupFormsGui, PreviewAnimatesAndStartStarts) {
  dir.Write("System/Startup/Startup.b", test::MovingSquareAnimation());
  platform::FlushPathCache();
  SystemSettings.FPSLimit = 60;
  SystemSettings.FullScreen = 1;
  TStartupMenu form;
  form.Caption = "kiv-startup-form";
  bool started = false;
  const bool played = Play(
      "kiv-startup-form", [&] { started = form.ShowModal(); },
      [](uint64_t id, int x, int y) {
        // Two pictures of the preview differ while it plays.
        const std::vector<uint32_t> first = test::GrabScreen(x + 1, y + 1, 240, 240);
        test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_startup_form_1.png", x, y, 570, 245);
        bool moved = false;
        for (auto end = std::chrono::steady_clock::now() + 20s;
             !moved && std::chrono::steady_clock::now() < end;) {
          std::this_thread::sleep_for(20ms);
          moved = test::GrabScreen(x + 1, y + 1, 240, 240) != first;
        }
        EXPECT_TRUE(moved) << "the preview did not move";
        test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_startup_form_2.png", x, y, 570, 245);
        // Return presses "起動", which has the focus.
        test::RunCommand("xdotool windowfocus --sync " + std::to_string(id) + " key Return");
      });
  EXPECT_TRUE(played);
  EXPECT_TRUE(started);
  EXPECT_EQ(form.Accepted, 1);
  EXPECT_EQ(SystemSettings.FPSLimit, 60);
  EXPECT_EQ(SystemSettings.FullScreen, 1);
}

TEST_F(StartupFormsGui, ClosingTheWindowDoesNotStart) {
  TStartupMenu form;
  form.Caption = "kiv-startup-close";
  bool started = true;
  EXPECT_TRUE(Play(
      "kiv-startup-close", [&] { started = form.ShowModal(); },
      [](uint64_t id, int, int) { test::SendCloseRequest(id); }));
  EXPECT_FALSE(started);
  EXPECT_EQ(form.Accepted, 0);
}

TEST_F(StartupFormsGui, PadAssignmentIsChangedAndSaved) {
  dir.Write("GameData/System/config_pad.txt", "Button1=-1\r\nKeep=yes\r\n");
  platform::FlushPathCache();
  TPadMenu pad;
  pad.Caption = "kiv-pad-form";
  ASSERT_EQ(pad.Combos[0].Index, 1);
  bool shown = false;
  EXPECT_TRUE(Play(
      "kiv-pad-form", [&] { shown = pad.ShowModal(); },
      [](uint64_t id, int x, int y) {
        // The left click's box has the focus: three steps down to button 4.
        test::RunCommand("xdotool windowfocus --sync " + std::to_string(id) +
                         " key --delay 50 Down Down Down");
        test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_pad_form.png", x, y, 273, 321);
        // "設定完了" at 24, 288 (105 x 25).
        test::RunCommand("xdotool mousemove --sync " + std::to_string(x + 24 + 52) + " " +
                         std::to_string(y + 288 + 12) + " click 1");
      }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(pad.Combos[0].Index, 4);
  const TSettingsText file(dir.Read("GameData/System/config_pad.txt"));
  EXPECT_EQ(file.Find("Button4").value_or(""), "-1");
  EXPECT_EQ(file.Find("Button1").value_or(""), "0");
  EXPECT_EQ(file.Find("Keep").value_or(""), "yes");
}

}  // namespace
}  // namespace kiv
