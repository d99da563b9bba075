// The installed program as a new user meets it: the build installed the way
// a packager does (DESTDIR=<folder> cmake --install build --prefix /usr),
// each file checked, then <folder>/usr/bin/kiv started on a copy of the
// demo. It shows the demo's title and ends cleanly when the system asks.
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv::installed_demo_test {
namespace {

using namespace std::chrono_literals;
using test::TShot;

// The first title button ("はじめから") in window coordinates, and the part
// of it where its caption's near-white letters lie.
constexpr int kButtonX = 280, kButtonY = 308;
constexpr int kCaptionLeft = 40, kCaptionRight = 200, kCaptionTop = 12, kCaptionBottom = 40;

bool TitleShows(const TShot& shot) {
  for (int y = kButtonY + kCaptionTop; y < kButtonY + kCaptionBottom; ++y)
    for (int x = kButtonX + kCaptionLeft; x < kButtonX + kCaptionRight; ++x) {
      const uint32_t c = shot.At(x, y);
      if ((c >> 16 & 0xFF) > 0xE0 && (c >> 8 & 0xFF) > 0xE0 && (c & 0xFF) > 0xE0) return true;
    }
  return false;
}

class InstalledProgram : public test::TPlayTest {};

TEST_F(InstalledProgram, PlaysTheDemoAndEndsCleanly) {
  const std::filesystem::path root = install.Path() / "root";
  int status = -1;
  const std::string output =
      test::RunCommand(std::string("'") + KIV_CMAKE_COMMAND + "' -DBUILD_DIR='" + KIV_BUILD_DIR +
                           "' -DDESTDIR='" + root.string() + "' -DKEEP=ON -P '" + KIV_SOURCE_DIR +
                           "/tests/install/CheckInstallLayout.cmake' 2>&1",
                       &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

  program = root / "usr" / "bin" / "kiv";
  test::CopyDemoGame(folder);
  Launch();
  ASSERT_TRUE(FindWindow("kiv demo", 800, 600)) << "no window: " << folder.Read("stderr.txt");
  const TShot title = GrabUntil(TitleShows, 60s);
  Save("installed_demo_title.png");
  EXPECT_TRUE(TitleShows(title)) << "the demo's title does not show";
  EXPECT_TRUE(Quit(30s)) << "no clean exit on SIGTERM: " << folder.Read("stderr.txt");
}

}  // namespace
}  // namespace kiv::installed_demo_test
