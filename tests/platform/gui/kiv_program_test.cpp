// The program itself under Xvfb: started on an empty game folder it opens
// its window, keeps a second copy from starting, and ends when its window
// is closed.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "KivBuildPaths.h"
#include "support/ProgramCopy.h"
#include "support/TempDir.h"
#include "support/XTools.h"

extern char** environ;

namespace kiv {
namespace {

using namespace std::chrono_literals;

// Waits for a process to end; its exit status, or -1 after the time-out.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

// On a folder without game data the window opens at its first size while
// the start-up failure is shown; closing that ends the program.
TEST(KivProgram, OpensItsWindowOnAnEmptyFolderAndEndsWhenClosed) {
  test::TTempDir game;
  test::TTempDir install;
  const std::string kProgram = test::CopyOfProgram(install, "kiv_opens").string();

  // Bounded: SDL takes SIGTERM as a close request, so the hard kill follows.
  const char* argv[] = {"timeout", "-k", "5", "60", kProgram.c_str(), game.Path().c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "timeout", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  uint64_t window = test::XdotoolFindProcessWindow(pid, "^MainWindow$");
  ASSERT_NE(window, 0u) << "no main window";
  // (While the program holds its connection: the X server resets the
  // background whenever its last client leaves.)
  test::PaintBackground(0x406080);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(test::WindowGeometry(window, x, y, width, height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_EQ(x, (1280 - 320) / 2);
  EXPECT_EQ(y, (1024 - 240) / 2);
  // Black inside, background around it.
  bool black = false;
  for (auto end = std::chrono::steady_clock::now() + 20s; !black && std::chrono::steady_clock::now() < end;) {
    // (Near a corner: the start-up dialog is centred on the window.)
    auto pixels = test::GrabScreen(x + 10, y + 10, 1, 1);
    black = !pixels.empty() && pixels[0] == 0;
    if (!black) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(black);
  EXPECT_EQ(test::GrabScreen(x - 10, y - 10, 1, 1), std::vector<uint32_t>{0x406080});
  test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_window.png", 0, 0, 1280, 1024);

  // A second copy on the same game ends by itself, without a window of its
  // own (a window would wait for the player, and the time-out would end it
  // with 124), saying why on standard error.
  int status = -1;
  const std::string errors =
      test::RunCommand("timeout -k 2 60 '" + kProgram + "' '" + game.Path().string() + "' 2>&1", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(errors.find("is already running"), std::string::npos) << errors;

  // The player closes the start-up failure with the close button of its
  // window (answering it by key is the start-up test's part); the program
  // ends with it, and with its main window.
  uint64_t dialog = test::XdotoolFindProcessWindow(pid, "^Untitle$");
  ASSERT_NE(dialog, 0u) << "no start-up dialog";
  ASSERT_TRUE(test::SendCloseRequest(dialog));
  int code = WaitForExit(pid, 30s);
  if (code == -1) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  EXPECT_EQ(code, 1) << "the program did not end with its failure status";
}

// The command line: help and version on standard output with status 0; an
// unknown option or a second folder refused with the usage on standard
// error and status 2, before any window or game.
TEST(KivProgram, AnswersItsOptions) {
  test::TTempDir install;
  const std::string kProgram = test::CopyOfProgram(install, "kiv_options").string();
  struct TCase {
    const char* arguments;
    int status;
    const char* out;  // a text standard output holds, or "" for none at all
    const char* err;  // the same of standard error
  };
  const TCase cases[] = {
      {"--help", 0, "usage: kiv [GAME-FOLDER]", ""},
      {"-h", 0, "KIV_FRAME_LOG", ""},
      {"--help", 0, "SDL_AUDIODRIVER", ""},
      {"--help", 0, "SDL_VIDEODRIVER", ""},
      {"--version", 0, "kiv " KIV_PROJECT_VERSION "\n", ""},
      {"--colour", 2, "", "kiv: unknown option --colour\nusage: kiv [GAME-FOLDER]"},
      {"/tmp --version", 0, "kiv " KIV_PROJECT_VERSION, ""},
      {"/tmp /tmp", 2, "", "kiv: more than one game folder: /tmp\nusage:"},
      {"-- --help", 1, "", "kiv: --help is not a folder"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    test::TTempDir outputs;
    const auto out = outputs.Path() / "out", err = outputs.Path() / "err";
    int status = -1;
    test::RunCommand("timeout -k 2 10 '" + kProgram + "' " + c.arguments + " >'" + out.string() + "' 2>'" +
                         err.string() + "'",
                     &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
    for (const auto& [file, expected] : {std::pair{out, c.out}, std::pair{err, c.err}}) {
      const std::string text = outputs.Read(file.filename().string());
      if (*expected == 0)
        EXPECT_EQ(text, "") << file.filename();
      else
        EXPECT_NE(text.find(expected), std::string::npos) << file.filename() << ": " << text;
    }
  }
}

TEST(KivProgram, RefusesAFolderThatDoesNotExist) {
  test::TTempDir install;
  const std::string kProgram = test::CopyOfProgram(install, "kiv_refuses").string();
  int status = -1;
  test::RunCommand("timeout -k 2 10 '" + kProgram + "' /no/such/kiv/folder 2>/dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace
}  // namespace kiv
