// Shared by the play tests that run the real program on a small packed game
// under Xvfb: starting it on the game, screenshots of its window, and
// waiting for a picture to show.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "KivBuildPaths.h"
#include "support/ProgramCopy.h"
#include "support/TempDir.h"
#include "support/XTools.h"

extern char** environ;

namespace kiv::test {

// Whether two 0xRRGGBB colours are within 8 of each other in every channel.
inline bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
  return true;
}

struct TShot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class TPlayTest : public ::testing::Test {
 protected:
  // Starts a copy of the program (named Copy) on the game packed into
  // fixtures/Game/GameData.
  void Start(const std::string& copy, const std::string& game) {
    namespace fs = std::filesystem;
    program = CopyOfProgram(install, copy);
    fs::copy(fs::path(KIV_BUILD_DIR) / "DLL", install.Path() / "DLL", fs::copy_options::recursive);
    fs::copy(fs::path(KIV_BUILD_DIR) / "fixtures" / game / "GameData", folder.Path() / "GameData",
             fs::copy_options::recursive);
    const std::string command = "exec timeout -k 5 120 '" + program.string() + "' '" + folder.Path().string() +
                                "' 2>'" + (folder.Path() / "stderr.txt").string() + "'";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  void TearDown() override {
    if (pid <= 0) return;
    const std::string child = RunCommand("pgrep -P " + std::to_string(pid));
    if (!child.empty()) kill(std::stoi(child), SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Finds the program's window by its caption and notes where it lies.
  bool FindWindow(const std::string& caption) {
    const uint64_t window = XdotoolFindProcessWindow(pid, caption, 60);
    return window != 0 && WindowGeometry(window, left, top, width, height);
  }

  TShot Grab() const {
    TShot shot{width, height, GrabScreen(left, top, width, height)};
    if (shot.pixels.size() != size_t(width) * size_t(height))
      shot.pixels.assign(size_t(width) * size_t(height), 0);
    return shot;
  }
  // Grabs until the condition holds of a shot, doing Between after each
  // shot that fails it; the last shot taken.
  template <class Condition, class Step>
  TShot GrabUntil(Condition condition, std::chrono::seconds limit, Step between) const {
    TShot shot;
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      shot = Grab();
      if (condition(shot)) break;
      between();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return shot;
  }
  template <class Condition>
  TShot GrabUntil(Condition condition, std::chrono::seconds limit) const {
    return GrabUntil(condition, limit, [] {});
  }
  void Save(const std::string& name) const {
    SaveScreenPng(std::string(KIV_BUILD_DIR) + "/" + name, left, top, width, height);
  }

  TTempDir install, folder;
  std::filesystem::path program;
  pid_t pid = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

}  // namespace kiv::test
