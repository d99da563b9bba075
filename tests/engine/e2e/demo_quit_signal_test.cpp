// The demo ended by the system: SIGTERM (logout, shutdown, `kill`) and
// SIGINT (Ctrl-C in the terminal) end the program through its shutdown
// without asking: it exits with 0 soon after, having written the player's
// settings, and no dialog shows on the way. The close button still asks;
// a signal while it asks closes the question and ends the program too.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "support/ProgramCopy.h"
#include "support/TempDir.h"
#include "support/XTools.h"

extern char** environ;

namespace kiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The visible windows of a process.
int VisibleWindows(pid_t pid) {
  std::istringstream ids(
      test::RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  int count = 0;
  std::string id;
  while (ids >> id) ++count;
  return count;
}

TEST(DemoQuit, SignalsEndTheProgramInOrderWithoutAsking) {
  test::TTempDir install;
  const fs::path program =
      test::CopyOfProgramWithLibraries(install, "kiv_demo_quit", {"SystemInfo.so", "wuvorbis.so", "BREGEXP.so"});

  const struct {
    const char* name;
    int signal;
    bool closeFirst;  // the close button's question is open first
  } cases[] = {
      {"SIGTERM", SIGTERM, false},
      {"SIGINT", SIGINT, false},
      {"SIGTERM while the close button asks", SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TTempDir game;
    test::CopyDemoGame(game);
    const fs::path config = game.Path() / "GameData" / "System" / "config.txt";

    // Bounded: should the signal not end it, the hard kill does.
    const char* argv[] = {"timeout", "-k", "5", "60", program.c_str(), game.Path().c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "timeout", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    auto reap = [&] {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    };

    // The game runs: its window is up and the start has written the
    // player's settings; they are taken away so that only the shutdown can
    // write them again.
    const uint64_t window = test::XdotoolFindProcessWindow(pid, "^kiv demo", 60);
    if (window == 0) {
      reap();
      FAIL() << "the demo's window never appeared";
    }
    const std::string childText = test::RunCommand("pgrep -P " + std::to_string(pid));
    ASSERT_FALSE(childText.empty());
    const pid_t child = std::stoi(childText);
    const auto startBound = Clock::now() + 60s;
    while (!fs::exists(config) && Clock::now() < startBound) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(config)) << "the start wrote no settings";
    fs::remove(config);
    int windows = VisibleWindows(child);
    if (c.closeFirst) {
      ASSERT_TRUE(test::SendCloseRequest(window));
      const auto askBound = Clock::now() + 60s;
      while (VisibleWindows(child) <= windows && Clock::now() < askBound) std::this_thread::sleep_for(20ms);
      ASSERT_GT(VisibleWindows(child), windows) << "the close button asked nothing";
      windows = VisibleWindows(child);
    }

    const auto sent = Clock::now();
    ASSERT_EQ(kill(child, c.signal), 0);
    int status = 0;
    bool ended = false, dialog = false;
    while (!ended && Clock::now() < sent + 10s) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended && VisibleWindows(child) > windows) dialog = true;
      if (!ended) std::this_thread::sleep_for(20ms);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    if (!ended) reap();
    std::printf("%s: the program ended %.3f s after the signal\n", c.name, seconds);
    EXPECT_FALSE(dialog) << "a dialog appeared";
    ASSERT_TRUE(ended) << "the program still ran 10 s after the signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::exists(config)) << "the shutdown wrote no settings";
  }
}

}  // namespace
}  // namespace kiv
