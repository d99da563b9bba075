// Pictures a player sees: the program runs a small packed game whose script
// loads a background and a sprite through the image commands and walks the
// sprite right across the background. Two screenshots taken at different
// moments differ where the sprite moved and nowhere else. The pictures are
// image objects that the thread's object manager updates and draws.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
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

namespace kiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t kBackground = 0x204080;
constexpr uint32_t kSprite = 0xFFC000;
// The sprite's rows in game pixels (its top and its height, from
// StartUp.s).
constexpr int kSpriteTop = 268, kSpriteSize = 64;

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
  return true;
}

struct TShot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class ImagePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    program = test::CopyOfProgram(install, "kiv_image_play");
    fs::copy(fs::path(KIV_BUILD_DIR) / "DLL", install.Path() / "DLL", fs::copy_options::recursive);
    fs::copy(fs::path(KIV_BUILD_DIR) / "fixtures" / "image_game" / "GameData", game.Path() / "GameData",
             fs::copy_options::recursive);
    const std::string command = "exec timeout -k 5 120 '" + program.string() + "' '" + game.Path().string() +
                                "' 2>'" + (game.Path() / "stderr.txt").string() + "'";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  void TearDown() override {
    if (pid <= 0) return;
    const std::string child = test::RunCommand("pgrep -P " + std::to_string(pid));
    if (!child.empty()) kill(std::stoi(child), SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  TShot Grab() const {
    TShot shot{width, height, test::GrabScreen(left, top, width, height)};
    if (shot.pixels.size() != size_t(width) * size_t(height))
      shot.pixels.assign(size_t(width) * size_t(height), 0);
    return shot;
  }
  // Grabs until the condition holds of a shot; the last shot taken.
  template <class Condition>
  TShot GrabUntil(Condition condition, std::chrono::seconds limit) const {
    TShot shot;
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      shot = Grab();
      if (condition(shot)) break;
      std::this_thread::sleep_for(20ms);
    }
    return shot;
  }
  void Save(const std::string& name) const {
    test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/" + name, left, top, width, height);
  }

  test::TTempDir install, game;
  fs::path program;
  pid_t pid = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

// The first column of the sprite in a row through it; -1 when it is not
// shown.
int SpriteLeft(const TShot& shot) {
  const int row = kSpriteTop + kSpriteSize / 2;
  for (int x = 0; x < shot.width; ++x)
    if (Near(shot.At(x, row), kSprite)) return x;
  return -1;
}

TEST_F(ImagePlay, TheSpriteMovesOverTheBackgroundAndNothingElseChanges) {
  const uint64_t window = test::XdotoolFindProcessWindow(pid, "kiv image test", 60);
  ASSERT_NE(window, 0u) << "no window";
  ASSERT_TRUE(test::WindowGeometry(window, left, top, width, height));
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);

  // The scene is up: the background in a corner, the sprite on its row.
  const TShot first =
      GrabUntil([](const TShot& s) { return Near(s.At(10, 10), kBackground) && SpriteLeft(s) >= 0; }, 60s);
  Save("image_play_first.png");
  ASSERT_TRUE(Near(first.At(10, 10), kBackground)) << std::hex << first.At(10, 10);
  const int startLeft = SpriteLeft(first);
  ASSERT_GE(startLeft, 100);

  // Later: the sprite has walked at least a few pixels.
  const TShot second = GrabUntil([&](const TShot& s) { return SpriteLeft(s) >= startLeft + 4; }, 60s);
  Save("image_play_second.png");
  const int laterLeft = SpriteLeft(second);
  ASSERT_GE(laterLeft, startLeft + 4) << "the sprite did not move";

  // Every changed pixel lies in the sprite's rows, between its old left
  // edge and its new right edge; outside, both shots show the background.
  int changed = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (Near(first.At(x, y), second.At(x, y))) continue;
      ++changed;
      const bool inSpritePath =
          y >= kSpriteTop && y < kSpriteTop + kSpriteSize && x >= startLeft && x < laterLeft + kSpriteSize;
      ASSERT_TRUE(inSpritePath) << "a change at " << x << "," << y;
    }
  EXPECT_GE(changed, std::min(laterLeft - startLeft, kSpriteSize) * kSpriteSize * 2)
      << "the sprite's trailing and leading strips";
}

}  // namespace
}  // namespace kiv
