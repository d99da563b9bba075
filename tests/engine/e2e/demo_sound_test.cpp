// The bundled demo heard: the program runs a copy of the demo game with SDL
// writing its audio to a file, and the samples show the music's first bar,
// its loop on the second bar and the voice line over it. The test reads the
// capture as it grows and stops the program once the capture holds all that
// (however slowly a busy machine starts the program); everything is judged
// from the samples themselves.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "KivBuildPaths.h"
#include "engine/e2e/ToneCapture.h"
#include "support/ProgramCopy.h"
#include "support/TempDir.h"
#include "support/XTools.h"

extern char** environ;

namespace kiv::demo_sound_test {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

using test::TToneCapture;
constexpr size_t kWindow = TToneCapture::kWindow;  // 100 ms

// Where the tones begin and end, in windows (-1: not heard).
struct TMoments {
  int firstBar = -1, secondBar = -1, voiceStart = -1, voiceEnd = -1;
  bool firstBarAgain = false;
};

TMoments Find(const TToneCapture& capture) {
  TMoments m;
  for (size_t k = 0; (k + 1) * kWindow <= capture.Frames(); ++k) {
    const bool bar1 = capture.Heard(k * kWindow, 330), bar2 = capture.Heard(k * kWindow, 523),
               voice = capture.Heard(k * kWindow, 880);
    const int w = static_cast<int>(k);
    if (bar1 && m.firstBar < 0) m.firstBar = w;
    if (bar2 && m.secondBar < 0) m.secondBar = w;
    if (bar1 && m.secondBar >= 0 && w > m.secondBar + 2) m.firstBarAgain = true;
    if (voice && m.voiceStart < 0) m.voiceStart = w;
    if (!voice && m.voiceStart >= 0 && m.voiceEnd < 0) m.voiceEnd = w;
  }
  return m;
}

// Six seconds of the music (its loop point passed twice) and the whole
// voice with a little after it.
bool HoldsEverything(const TMoments& m, size_t windows) {
  return m.firstBar >= 0 && m.voiceEnd >= 0 && windows >= size_t(std::max(m.firstBar + 60, m.voiceEnd + 3));
}

TEST(DemoSound, TheMusicLoopsOnItsSecondBarAndTheVoiceFollows) {
  test::TTempDir install;
  const fs::path program = test::CopyOfProgram(install, "kiv_demo_sound");
  fs::copy(fs::path(KIV_BUILD_DIR) / "DLL", install.Path() / "DLL", fs::copy_options::recursive);
  test::TTempDir game;
  test::CopyDemoGame(game);
  const fs::path raw = game.Path() / "audio.raw";
  const fs::path errorFile = game.Path() / "stderr.txt";
  // Bounded: a program that does not end on SIGTERM gets the hard kill.
  const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() +
                              "' exec timeout -k 5 120 '" + program.string() + "' '" + game.Path().string() +
                              "' 2>'" + errorFile.string() + "'";
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  TToneCapture capture(raw);
  bool ended = false;
  for (auto end = std::chrono::steady_clock::now() + 110s; std::chrono::steady_clock::now() < end;) {
    capture.Read();
    if (HoldsEverything(Find(capture), capture.Frames() / kWindow)) break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  if (!ended) {
    const std::string child = test::RunCommand("pgrep -P " + std::to_string(pid));
    if (!child.empty()) kill(std::stoi(child), SIGKILL);
    // The time-out command reaps the program: once it has ended, so has
    // every thread of the program, and its lock is free for the next run.
    waitpid(pid, nullptr, 0);
  }
  capture.Read();
  const size_t windows = capture.Frames() / kWindow;
  const TMoments m = Find(capture);
  ASSERT_TRUE(HoldsEverything(m, windows))
      << "too little audio captured: " << windows << " windows, the first bar at " << m.firstBar
      << ", the voice ending at " << m.voiceEnd << (ended ? " (the program ended)" : "") << "\n"
      << test::RunCommand("cat '" + errorFile.string() + "'");

  EXPECT_NEAR(m.secondBar - m.firstBar, 10, 2) << "the second bar comes after one second";
  EXPECT_FALSE(m.firstBarAgain) << "the music went back to its start instead of its loop point";
  EXPECT_NEAR(m.voiceStart - m.firstBar, 40, 4) << "the voice comes four seconds after the music";
  // The music played on past its end (3 s) into the voice, so it looped.
  EXPECT_GT(m.voiceStart - m.firstBar, 30);
  EXPECT_NEAR(m.voiceEnd - m.voiceStart, 15, 2);
  EXPECT_TRUE(capture.Heard(size_t(m.voiceEnd + 2) * kWindow, 523)) << "the music stopped with the voice";
  // The music sounds in every window from its second bar to the end of the
  // capture: the loop leaves no gap.
  for (size_t k = size_t(m.secondBar); k < windows; ++k)
    EXPECT_TRUE(capture.Heard(k * kWindow, 523)) << "no music in window " << k;
}

}  // namespace
}  // namespace kiv::demo_sound_test
