// A story a player reads: the program runs a small packed game whose script
// types two pages of Japanese text with ruby into a message window. Each
// page pauses half-way for ten minutes, so only the player's click (xdotool)
// completes it; a further click pages on. Then the player picks the right
// one of two buttons. The script writes the step it has reached and the
// choice's values to "state.txt"; the screen shows the text as it goes.
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv::message_play_test {
namespace {

using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kBackground = 0x204080;
constexpr uint32_t kYesButton = 0x00A000;
constexpr uint32_t kNoButton = 0xA00000;

// Rows and columns in game pixels, from StartUp.s: the window's text starts
// at 40, 396 (its place and pen); characters are 32 pixels wide, ruby stands
// in the rows just above its line.
struct TBox {
  int left, top, right, bottom;
};
constexpr int kTextLeft = 40, kCell = 32;
constexpr int kRubyTop = 386, kLine1Top = 398, kLine2Top = 429, kLine2Bottom = 462;
// The columns of the I-th character of a line (from 0).
constexpr TBox Char(int i, int top, int bottom) {
  return {kTextLeft + i * kCell, top, kTextLeft + (i + 1) * kCell, bottom};
}
constexpr TBox kWholeLine2{kTextLeft, kLine2Top, 760, kLine2Bottom};
// Page one: ruby over its fourth character, the first line eight long.
constexpr TBox kRuby1 = Char(3, kRubyTop, kLine1Top);
// Tall glyphs of the line itself may reach a pixel or two above its top.
constexpr TBox kNoRuby1{kTextLeft, kRubyTop, kTextLeft + 3 * kCell, kLine1Top - 3};
constexpr TBox kLine1End1 = Char(7, kLine1Top, kLine2Top);
// Page two: ruby over its eighth character, the first line fifteen long.
constexpr TBox kRuby2 = Char(7, kRubyTop, kLine1Top);
constexpr TBox kLine1End2 = Char(14, kLine1Top, kLine2Top);
// Where a click goes on with the text, and the right-hand button ("no").
constexpr int kTextClickX = 400, kTextClickY = 540;
constexpr int kNoX = 560, kNoY = 232, kYesX = 240;

// Pixels of the white text in a box.
int Ink(const TShot& shot, const TBox& box) {
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      const uint32_t p = shot.At(x, y);
      if (((p >> 16) & 0xFF) >= 0xC0 && ((p >> 8) & 0xFF) >= 0xC0 && (p & 0xFF) >= 0xC0) ++count;
    }
  return count;
}

class MessagePlay : public test::TPlayTest {
 protected:
  void SetUp() override { Start("kiv_message_play", "message_game"); }
};

TEST_F(MessagePlay, ClicksCompleteAndPageOnTwoPagesOfTextThenPickAButton) {
  ASSERT_TRUE(FindWindow("kiv message test", 800, 600)) << "no window";
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  ASSERT_TRUE(WaitFor(AtStage("ready"), 60s)) << "the script never waited for the first click";

  // The first click starts page one, which types its first line with its
  // ruby and stops at the pause.
  ASSERT_TRUE(ClickUntil(kTextClickX, kTextClickY, AtStage("typing1"), 60s)) << Value("stage");
  const TShot typing1 =
      GrabUntil([](const TShot& s) { return Ink(s, kLine1End1) > 0 && Ink(s, kRuby1) > 0; }, 60s);
  Save("message_play_1_typing.png");
  ASSERT_GT(Ink(typing1, kLine1End1), 0) << "the first line was not typed to its end";
  EXPECT_GT(Ink(typing1, kRuby1), 0) << "no ruby over the fourth character";
  EXPECT_EQ(Ink(typing1, kNoRuby1), 0) << "ruby over characters that have none";
  EXPECT_EQ(Ink(typing1, kWholeLine2), 0) << "the second line came before the pause ended";
  EXPECT_EQ(Value("stage"), "typing1") << "the page ended without a click";

  // A click completes the page: the second line shows at once.
  ASSERT_TRUE(ClickUntil(kTextClickX, kTextClickY, AtStage("page1"), 60s)) << Value("stage");
  const TShot page1 = GrabUntil([](const TShot& s) { return Ink(s, kWholeLine2) > 100; }, 60s);
  Save("message_play_2_page_one.png");
  EXPECT_GT(Ink(page1, kWholeLine2), 100) << "the click did not complete the page";
  EXPECT_GT(Ink(page1, kRuby1), 0);

  // The next click pages on: page one goes, page two types up to its pause.
  ASSERT_TRUE(ClickUntil(kTextClickX, kTextClickY, AtStage("typing2"), 60s)) << Value("stage");
  const TShot typing2 = GrabUntil(
      [](const TShot& s) { return Ink(s, kLine1End2) > 0 && Ink(s, kRuby2) > 0 && Ink(s, kRuby1) == 0; },
      60s);
  Save("message_play_3_typing_two.png");
  ASSERT_GT(Ink(typing2, kLine1End2), 0) << "page two's first line was not typed to its end";
  EXPECT_GT(Ink(typing2, kRuby2), 0) << "no ruby over page two's eighth character";
  EXPECT_EQ(Ink(typing2, kRuby1), 0) << "page one's ruby is still there";
  EXPECT_EQ(Ink(typing2, kWholeLine2), 0)
      << "page one's second line is still there, or page two's came early";

  ASSERT_TRUE(ClickUntil(kTextClickX, kTextClickY, AtStage("page2"), 60s)) << Value("stage");
  const TShot page2 = GrabUntil([](const TShot& s) { return Ink(s, kWholeLine2) > 100; }, 60s);
  Save("message_play_4_page_two.png");
  EXPECT_GT(Ink(page2, kWholeLine2), 100) << "the click did not complete page two";

  // Paged on to the choice: two buttons over the background.
  ASSERT_TRUE(ClickUntil(kTextClickX, kTextClickY, AtStage("choice"), 60s)) << Value("stage");
  const TShot choice = GrabUntil(
      [](const TShot& s) { return Near(s.At(kYesX, kNoY), kYesButton) && Near(s.At(kNoX, kNoY), kNoButton); },
      60s);
  Save("message_play_5_choice.png");
  ASSERT_TRUE(Near(choice.At(kYesX, kNoY), kYesButton)) << std::hex << choice.At(kYesX, kNoY);
  ASSERT_TRUE(Near(choice.At(kNoX, kNoY), kNoButton)) << std::hex << choice.At(kNoX, kNoY);
  EXPECT_TRUE(Near(choice.At(10, 10), kBackground)) << std::hex << choice.At(10, 10);

  // The click on the right-hand button is the one the script took.
  ASSERT_TRUE(ClickUntil(kNoX, kNoY, AtStage("chosen"), 60s)) << Value("stage");
  const TShot chosen = GrabUntil([](const TShot& s) { return Near(s.At(kNoX, kNoY), kBackground); }, 60s);
  Save("message_play_6_chosen.png");
  EXPECT_EQ(Value("picked"), "2");
  EXPECT_EQ(Value("pickedText"), "no");
  EXPECT_TRUE(Near(chosen.At(kNoX, kNoY), kBackground))
      << "the buttons stayed: " << std::hex << chosen.At(kNoX, kNoY);
}

}  // namespace
}  // namespace kiv::message_play_test
