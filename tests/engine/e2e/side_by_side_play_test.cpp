// One program, two games: the same program file started on two different
// game folders plays both at once, each in its own window. Started again on
// one of them, it ends at once with one line on standard error and status
// 0, without a window, while the game's first copy plays on.
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv::side_by_side_play_test {
namespace {

using namespace std::chrono_literals;
using test::Near;

constexpr uint32_t kImageBackground = 0x204080;  // image_game's whole screen
constexpr uint32_t kSideGreen = 0x30A050;        // side_game's whole screen

class SideBySidePlay : public test::TPlayTest {
 protected:
  void SetUp() override { Start("kiv_side_by_side", "image_game"); }
  void TearDown() override {
    if (sidePid > 0) {
      const std::string child = test::RunCommand("pgrep -P " + std::to_string(sidePid));
      if (!child.empty()) kill(std::stoi(child), SIGKILL);
      waitpid(sidePid, nullptr, 0);
    }
    TPlayTest::TearDown();
  }

  // Starts the same program file on the second game, in a folder of its own.
  void StartSideGame() {
    std::filesystem::copy(std::filesystem::path(KIV_BUILD_DIR) / "fixtures" / "side_game" / "GameData",
                          sideFolder.Path() / "GameData", std::filesystem::copy_options::recursive);
    const std::string command = "exec timeout -k 5 " + std::to_string(runLimit) + " '" + program.string() +
                                "' '" + sideFolder.Path().string() + "' 2>'" +
                                (sideFolder.Path() / "stderr.txt").string() + "'";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&sidePid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }

  // Whether a point of a window shows the colour (the window read where it
  // lies now).
  static bool Shows(uint64_t window, int x, int y, uint32_t rgb) {
    int left = 0, top = 0, w = 0, h = 0;
    if (!test::WindowGeometry(window, left, top, w, h)) return false;
    const std::vector<uint32_t> pixel = test::GrabScreen(left + x, top + y, 1, 1);
    return pixel.size() == 1 && Near(pixel[0], rgb);
  }

  test::TTempDir sideFolder;
  pid_t sidePid = 0;
};

TEST_F(SideBySidePlay, TwoGamesRunAtOnceAndASecondCopyOfOneEndsSayingWhy) {
  // The first game's first frame. Its window is centred; the second game's,
  // smaller and centred too, lies inside it and leaves its corners free.
  ASSERT_TRUE(FindWindow("kiv image test", 800, 600)) << "no window of the first game";
  ASSERT_TRUE(WaitFor([&] { return Shows(gameWindow, 10, 10, kImageBackground); }, 60s))
      << "the first game shows no frame";

  // The same program on another game: its window and first frame come too.
  StartSideGame();
  const uint64_t sideWindow = test::XdotoolFindProcessWindow(sidePid, "kiv side test", 60);
  ASSERT_NE(sideWindow, 0u) << "no window of the second game: "
                            << test::RunCommand("cat '" + (sideFolder.Path() / "stderr.txt").string() + "'");
  ASSERT_TRUE(WaitFor([&] { return Shows(sideWindow, 160, 120, kSideGreen); }, 60s))
      << "the second game shows no frame";
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/side_by_side_two_games.png", 0, 0, 1280, 1024);
  EXPECT_TRUE(Shows(gameWindow, 10, 10, kImageBackground)) << "the first game's window";

  // A second copy of the first game: one line on standard error, status 0,
  // and no window (a window would wait for the player and the time-out end
  // it with 124).
  int status = -1;
  const std::string errors = test::RunCommand(
      "timeout -k 2 60 '" + program.string() + "' '" + folder.Path().string() + "' 2>&1 >/dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(errors.find("is already running"), std::string::npos) << errors;
  EXPECT_NE(errors.find(std::filesystem::canonical(folder.Path()).string()), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

  // Both games play on, and end cleanly when the system asks.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first game ended";
  EXPECT_TRUE(Shows(gameWindow, 10, 10, kImageBackground));
  EXPECT_TRUE(Shows(sideWindow, 160, 120, kSideGreen));
  EXPECT_TRUE(Quit(30s)) << "the first game did not end cleanly";
  const std::string sideChild = test::RunCommand("pgrep -P " + std::to_string(sidePid));
  ASSERT_FALSE(sideChild.empty());
  ASSERT_EQ(kill(std::stoi(sideChild), SIGTERM), 0);
  int sideStatus = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(sidePid, &sideStatus, WNOHANG) == sidePid; }, 30s));
  sidePid = 0;
  EXPECT_TRUE(WIFEXITED(sideStatus) && WEXITSTATUS(sideStatus) == 0) << sideStatus;
}

}  // namespace
}  // namespace kiv::side_by_side_play_test
