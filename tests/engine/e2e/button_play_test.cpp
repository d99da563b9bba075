// A choice a player makes: the program runs a small packed game whose script
// shows a button over a background and waits for it; the player's click on
// the button (xdotool) ends the wait, and the script then turns the
// background red.
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kBackground = 0x204080;
constexpr uint32_t kButton = 0x00C000;
constexpr uint32_t kAfterClick = 0xC00000;
// The button's box in game pixels, from StartUp.s.
constexpr int kButtonLeft = 300, kButtonTop = 250;

class ButtonPlay : public test::TPlayTest {
 protected:
  void SetUp() override { Start("kiv_button_play", "button_game"); }
};

TEST_F(ButtonPlay, AClickOnTheButtonEndsItsWait) {
  ASSERT_TRUE(FindWindow("kiv button test", 800, 600)) << "no window";
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);

  const TShot shown = GrabUntil(
      [](const TShot& s) { return Near(s.At(10, 10), kBackground) && Near(s.At(400, 300), kButton); }, 60s);
  Save("button_play_shown.png");
  ASSERT_TRUE(Near(shown.At(10, 10), kBackground)) << std::hex << shown.At(10, 10);
  ASSERT_TRUE(Near(shown.At(400, 300), kButton)) << std::hex << shown.At(400, 300);

  // Clicks on the button until the script has gone on (the first ones may
  // only give the window the pointer and pass the start gate).
  const TShot after = GrabUntil([](const TShot& s) { return Near(s.At(10, 10), kAfterClick); }, 60s,
                                [&] { Click(kButtonLeft + 100, kButtonTop + 50); });
  Save("button_play_clicked.png");
  EXPECT_TRUE(Near(after.At(10, 10), kAfterClick)) << "the button's wait never ended: " << std::hex
                                                   << after.At(10, 10);
}

}  // namespace
}  // namespace kiv
