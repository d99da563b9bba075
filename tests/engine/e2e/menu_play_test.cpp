// The player's menu: the program runs a small packed game whose script waits
// for a button over a background; a right click opens the menu over the
// darkened scene, a click on its "back" button closes it, and the game goes
// on where it was: its button still ends the wait, and the script then turns
// the background red.
#include <filesystem>
#include <string>

#include "engine/e2e/PlayFixture.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv::menu_play_test {
namespace {

using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kBackground = 0x204080;
constexpr uint32_t kGameButton = 0x00C000;
constexpr uint32_t kAfterClick = 0xC00000;
constexpr uint32_t kBackButton = 0xC0C000;
// The scene under the layout's BlendColor $80000000: black laid over it in
// blend mode 2, each channel kept by 63 of 128.
constexpr uint32_t kDarkened = 0x0F1F3F;
// The buttons' boxes in game pixels (StartUp.s and System\Menu\Layout.dat):
// the game's at (300, 450), the menu's "back" at (300, 250), each 200 x 100.
constexpr int kGameButtonX = 400, kGameButtonY = 500;
constexpr int kBackX = 400, kBackY = 300;

class MenuPlay : public test::TPlayTest {
 protected:
  void SetUp() override {
    // The menu's picture goes into a second pack of the game.
    namespace fs = std::filesystem;
    const fs::path pictures = folder.Path() / "menu-pictures";
    test::TBmpSpec spec;
    spec.Width = 200;
    spec.Height = 100;
    spec.Bits = 24;
    spec.Value = [](int32_t, int32_t) { return kBackButton; };
    const test::TBytes bmp = test::BmpBytes(spec);
    folder.Write("menu-pictures/System/Menu/back.bmp", std::string(bmp.begin(), bmp.end()));
    int status = -1;
    test::RunCommand("'" + std::string(KIV_BUILD_DIR) + "/kivpack' --slot 1 '" + pictures.string() + "' '" +
                         (folder.Path() / "GameData").string() + "'",
                     &status);
    ASSERT_EQ(status, 0) << "kivpack failed";
    Start("kiv_menu_play", "menu_game");
  }
  // A click of the button at (X, Y), or a pixel beside it every other time:
  // xdotool's synchronous move waits for a motion that a move to where the
  // pointer already is never makes.
  void Click(int x, int y, int button) {
    x += (clicks++ & 1);
    PointerAt(x, y, "click " + std::to_string(button), "mousemove --sync");
  }
  int clicks = 0;
};

TEST_F(MenuPlay, ARightClickOpensTheMenuAndBackReturnsToTheGame) {
  ASSERT_TRUE(FindWindow("kiv menu test", 800, 600)) << "no window";
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);

  const auto scene = [](const TShot& s) {
    return Near(s.At(10, 10), kBackground) && Near(s.At(kGameButtonX, kGameButtonY), kGameButton) &&
           Near(s.At(kBackX, kBackY), kBackground);
  };
  const TShot shown = GrabUntil(scene, 60s);
  Save("menu_play_scene.png");
  ASSERT_TRUE(scene(shown)) << std::hex << shown.At(10, 10) << " " << shown.At(kGameButtonX, kGameButtonY);

  // Right clicks until the menu shows (the first ones may only give the
  // window the pointer and pass the start gate).
  const auto menuShown = [](const TShot& s) {
    return Near(s.At(10, 10), kDarkened) && Near(s.At(kBackX, kBackY), kBackButton);
  };
  const TShot menu = GrabUntil(menuShown, 60s, [&] { Click(700, 100, 3); });
  Save("menu_play_open.png");
  ASSERT_TRUE(menuShown(menu)) << "the menu never showed: " << std::hex << menu.At(10, 10) << " "
                               << menu.At(kBackX, kBackY);
  // The game's button lies under the menu, darkened with the scene.
  EXPECT_TRUE(Near(menu.At(kGameButtonX, kGameButtonY), 0x006000))
      << std::hex << menu.At(kGameButtonX, kGameButtonY);

  const TShot back = GrabUntil(scene, 60s, [&] { Click(kBackX, kBackY, 1); });
  Save("menu_play_back.png");
  ASSERT_TRUE(scene(back)) << "the menu never closed: " << std::hex << back.At(10, 10) << " "
                           << back.At(kBackX, kBackY);

  // The game went on where it was: still waiting for its button.
  const TShot after = GrabUntil([](const TShot& s) { return Near(s.At(10, 10), kAfterClick); }, 60s,
                                [&] { Click(kGameButtonX, kGameButtonY, 1); });
  Save("menu_play_clicked.png");
  EXPECT_TRUE(Near(after.At(10, 10), kAfterClick))
      << "the button's wait never ended: " << std::hex << after.At(10, 10);
}

}  // namespace
}  // namespace kiv::menu_play_test
