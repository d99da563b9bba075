// The bundled demo as a player starts it: the program with its DLL folder
// beside it (copied, as an install would put them) on a copy of the demo
// game. It must get past the system-information library: either it runs,
// or it stops at a later step of the start, which standard error names.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DemoStart, GetsPastTheSystemInformationLibrary) {
  test::TTempDir install;
  const fs::path program = test::CopyOfProgramWithLibraries(install, "kiv_demo_start", {"SystemInfo.so"});
  test::TTempDir game;
  test::CopyDemoGame(game);
  const fs::path errorFile = game.Path() / "stderr.txt";

  // Bounded: a program that does not end on SIGTERM gets the hard kill.
  const std::string command = "exec timeout -k 5 60 '" + program.string() + "' '" + game.Path().string() +
                              "' 2>'" + errorFile.string() + "'";
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  // Until the start stops with a message, or the program ends, or it writes
  // the player's settings, which it does only after the library loaded.
  const fs::path settings = game.Path() / "GameData" / "System" / "config.txt";
  std::string errors;
  bool ended = false, settingsWritten = false;
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
    errors = ReadFile(errorFile);
    if (errors.find("kiv: ") != std::string::npos) break;
    if (fs::exists(settings)) {
      settingsWritten = true;
      break;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  if (!ended) {
    const std::string child = test::RunCommand("pgrep -P " + std::to_string(pid));
    if (!child.empty()) kill(std::stoi(child), SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  errors = ReadFile(errorFile);
  EXPECT_TRUE(ended || settingsWritten || !errors.empty()) << "the start neither went on nor stopped";
  EXPECT_EQ(errors.find("SystemInfo"), std::string::npos) << errors;
  if (!errors.empty()) std::printf("The demo's start stopped later: %s", errors.c_str());
}

}  // namespace
}  // namespace kiv
