// Shared by the play tests that run the real program on a small packed game
// under Xvfb: starting, restarting and ending it, screenshots of its window,
// the player's clicks, the values its script writes, and waiting for a
// picture or a value to show.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
    StartGame(copy, std::filesystem::path(KIV_BUILD_DIR) / "fixtures" / game / "GameData");
  }
  // The same on a copy of any packed "GameData" folder.
  void StartGame(const std::string& copy, const std::filesystem::path& gameData) {
    namespace fs = std::filesystem;
    program = CopyOfProgram(install, copy);
    fs::copy(fs::path(KIV_BUILD_DIR) / "DLL", install.Path() / "DLL", fs::copy_options::recursive);
    fs::copy(gameData, folder.Path() / "GameData", fs::copy_options::recursive);
    Launch();
  }
  // Starts the program (again) on the game folder, keeping what it wrote
  // there.
  void Launch() {
    const std::string command = "exec timeout -k 5 " + std::to_string(runLimit) + " '" + program.string() +
                                "' '" + folder.Path().string() + "' 2>'" +
                                (folder.Path() / "stderr.txt").string() + "'";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  // Ends the program as the system does (SIGTERM: it goes through its
  // shutdown) and waits for it; whether it exited with 0 within the limit.
  bool Quit(std::chrono::seconds limit) {
    if (pid <= 0) return false;
    const std::string child = RunCommand("pgrep -P " + std::to_string(pid));
    if (child.empty() || kill(std::stoi(child), SIGTERM) != 0) return false;
    int status = 0;
    bool ended = false;
    for (auto end = std::chrono::steady_clock::now() + limit;
         !ended && std::chrono::steady_clock::now() < end;) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) return false;  // TearDown ends it
    pid = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Waits for the program to end by itself; its exit status, or -1 when it
  // still ran after the limit or was ended by a signal.
  int WaitForExit(std::chrono::seconds limit) {
    if (pid <= 0) return -1;
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return -1;
    pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void TearDown() override {
    if (pid <= 0) return;
    const std::string child = RunCommand("pgrep -P " + std::to_string(pid));
    if (!child.empty()) kill(std::stoi(child), SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Finds the program's window by its caption, waits until it has the
  // game's size (it is made smaller and then sized) and notes where it
  // lies; each look, save and click reads that again, since the window is
  // placed after it is sized. The pointer is then put on it, as a player's would be: the
  // window takes the input focus with it (the X server's focus follows the
  // pointer when no window manager runs), and a window only takes clicks
  // a moment after it became active.
  bool FindWindow(const std::string& caption, int gameWidth, int gameHeight) {
    gameWindow = XdotoolFindProcessWindow(pid, caption, 60);
    const bool found = gameWindow != 0 && WaitFor(
                                          [&] {
                                            return WindowGeometry(gameWindow, left, top, width, height) &&
                                                   width == gameWidth && height == gameHeight;
                                          },
                                          std::chrono::seconds(60));
    if (found) PointerAt(width / 2, height / 2, "");
    return found;
  }

  // Reads where the window lies now into left and top (kept when it cannot
  // be read).
  void Place() const {
    int x = 0, y = 0, w = 0, h = 0;
    if (gameWindow != 0 && WindowGeometry(gameWindow, x, y, w, h)) {
      left = x;
      top = y;
    }
  }

  TShot Grab() const {
    Place();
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
    Place();
    SaveScreenPng(std::string(KIV_BUILD_DIR) + "/" + name, left, top, width, height);
  }
  // A click of the left mouse button at a point of the window. The server
  // takes the move before the click; "--sync" is not used, as it waits
  // some fifteen seconds for a move to where the pointer already is.
  void Click(int x, int y) const { PointerAt(x, y, "click 1"); }
  // Moves the pointer to a point of the window where it lies now (with the
  // xdotool command Move), then runs the xdotool commands Then there.
  void PointerAt(int x, int y, const std::string& then, const char* move = "mousemove") const {
    Place();
    RunCommand(std::string("xdotool ") + move + " " + std::to_string(left + x) + " " + std::to_string(top + y) +
               " " + then);
  }

  // The "name=value" lines of a text file in the game folder, such as a
  // test game's script writes to tell what it has reached; empty when
  // there is no such file.
  std::map<std::string, std::string> ReadValues(const std::string& file) const {
    std::map<std::string, std::string> values;
    std::ifstream in(folder.Path() / file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t equals = line.find('=');
      if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
  }
  // One value of "state.txt", the file the test games note their stage and
  // variables in; empty when it is not there.
  std::string Value(const std::string& name) const {
    const auto values = ReadValues("state.txt");
    const auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
  }
  // A condition for WaitFor: the game has noted that stage.
  auto AtStage(const char* stage) const {
    return [this, stage] { return Value("stage") == stage; };
  }
  // Waits until the condition holds; whether it did within the limit.
  template <class Condition, class Duration>
  static bool WaitFor(Condition condition, Duration limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }
  // Clicks at a point until the condition holds, giving each click up to
  // five seconds to take effect before the next: clicks before the window
  // is active and past its start gate are lost. Whether it held within the
  // limit.
  template <class Condition>
  bool ClickUntil(int x, int y, Condition condition, std::chrono::seconds limit) const {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      Click(x, y);
      const std::chrono::steady_clock::duration patience = std::chrono::seconds(5);
      if (WaitFor(condition, std::min(patience, end - std::chrono::steady_clock::now()))) return true;
    }
    return condition();
  }

  TTempDir install, folder;
  std::filesystem::path program;
  pid_t pid = 0;
  // The seconds the program may run before it is ended from outside.
  int runLimit = 120;
  uint64_t gameWindow = 0;
  // Where the window lay at the last look (Place).
  mutable int left = 0, top = 0;
  int width = 0, height = 0;
};

}  // namespace kiv::test
