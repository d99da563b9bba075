// The real program under Xvfb with the real GTK dialogs: a game folder
// without data packs shows the start-up failure, writes it to standard
// error and ends with a failure status once the player answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "KivBuildPaths.h"
#include "support/ProgramCopy.h"
#include "support/TempDir.h"
#include "support/XTools.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return output;
}

// Starts the program bounded by timeout, its standard error into a file.
pid_t Start(const std::string& program, const std::string& folder, const std::string& errorFile) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string command =
        "exec timeout -k 5 60 '" + program + "' '" + folder + "' 2>'" + errorFile + "'";
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KivStartup, FolderWithoutDataPacksShowsTheFailureAndEnds) {
  test::TTempDir game;
  const std::string errorFile = (game.Path() / "stderr.txt").string();
  test::TTempDir install;
  const std::string program = test::CopyOfProgram(install, "kiv_startup").string();
  const pid_t pid = Start(program, game.Path().string(), errorFile);

  // The dialog is titled with the application title until a game names it.
  // (Among the program's own windows: other tests may show theirs.)
  std::string child;
  for (int i = 0; i < 400 && child.empty(); ++i) {  // up to 20 s on a loaded machine
    child = Shell("pgrep -P " + std::to_string(pid));
    if (child.empty()) std::this_thread::sleep_for(50ms);
  }
  child = child.substr(0, child.find('\n'));
  ASSERT_FALSE(child.empty());
  const std::string id = Shell("timeout 20 xdotool search --sync --all --onlyvisible --pid " + child +
                               " --name '^Untitle$' | head -n 1");
  ASSERT_FALSE(id.empty()) << "no start-up dialog appeared";
  // Once drawn, the dialog takes the key and its picture is worth keeping.
  EXPECT_TRUE(test::WaitUntilDrawn(std::stoull(id))) << "the dialog stayed blank";
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_startup_nodata.png", 0, 0, 1280, 1024);

  // The player answers the dialog.
  Shell("xdotool windowfocus --sync " + id.substr(0, id.find('\n')) + " key Return");
  const int code = WaitForExit(pid, 20s);
  EXPECT_NE(code, -1) << "the program did not end after the dialog was answered";
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 124) << "ended by the time-out";
  EXPECT_NE(ReadFile(errorFile).find("起動に必要なデータがみつからないため起動できません。"),
            std::string::npos)
      << ReadFile(errorFile);
}

// Without its desktop module the program cannot show the dialog: it says
// why on standard error and ends as it does where GTK cannot start.
TEST(KivStartup, WithoutTheDesktopModuleTheFailureGoesToStandardErrorAndItEnds) {
  test::TTempDir game;
  const std::string errorFile = (game.Path() / "stderr.txt").string();
  test::TTempDir install;
  const std::string program = test::CopyOfProgramWithoutDesktop(install, "kiv_nodesktop").string();
  const pid_t pid = Start(program, game.Path().string(), errorFile);
  const int code = WaitForExit(pid, 20s);
  EXPECT_NE(code, -1) << "the program did not end";
  EXPECT_NE(code, 0);
  EXPECT_LT(code, 124) << "ended by the time-out or a signal (a crash)";
  const std::string errors = ReadFile(errorFile);
  EXPECT_NE(errors.find("起動に必要なデータがみつからないため起動できません。"), std::string::npos) << errors;
  EXPECT_NE(errors.find("desktop module not loaded"), std::string::npos) << errors;
  EXPECT_NE(errors.find("libkiv_desktop.so"), std::string::npos) << errors;
}

}  // namespace
}  // namespace kiv
