// A game saved and loaded by its script, and kept over a restart: the
// program runs a small packed game whose script saves to a slot, then (on
// the player's clicks) changes its variables, its background, the place of
// a square and its text, and loads the slot; the saved page of two lines
// follows a page of larger characters. The script writes the step it
// has reached and its variables to "state.txt". The load brings back the
// variables and the screen; ended and started again, the program still has
// the system variables, read from the system-data file its shutdown wrote.
#include <filesystem>
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv::save_play_test {
namespace {

using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kBackground = 0x204080;
constexpr uint32_t kChangedBackground = 0xC00000;
constexpr uint32_t kSquare = 0x00C000;
// Inside the square before and after it moves (game pixels, from StartUp.s).
constexpr int kSquareX = 150, kMovedSquareX = 650, kSquareY = 300;
// The rows of the window's line of text.
constexpr int kTextTop = 420, kTextBottom = 452;
// The word the script saves and the one it changes it to (Shift-JIS).
const std::string kSavedWord = "\x95\xdb\x91\xb6\x82\xb5\x82\xbd";  // 保存した
const std::string kChangedWord = "\x95\xcf\x82\xa6\x82\xbd";        // 変えた

// Whether the message window's line shows white text.
bool TextShown(const TShot& shot) {
  for (int y = kTextTop; y < kTextBottom; ++y)
    for (int x = 40; x < 760; ++x)
      if (Near(shot.At(x, y), 0xFFFFFF)) return true;
  return false;
}

// Whether two shots agree everywhere.
bool SameShot(const TShot& a, const TShot& b) {
  if (a.pixels.size() != b.pixels.size()) return false;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (!Near(a.pixels[i], b.pixels[i])) return false;
  return true;
}

// Pixels that differ between two shots of the same size.
int Differences(const TShot& a, const TShot& b) {
  int count = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    if (!Near(a.pixels[i], b.pixels[i])) ++count;
  return count;
}

class SavePlay : public test::TPlayTest {
 protected:
  void SetUp() override { Start("kiv_save_play", "save_game"); }
};

TEST_F(SavePlay, ALoadBringsBackTheSavedGameAndARestartKeepsTheSystemVariables) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(FindWindow("kiv save test", 800, 600)) << "no window";
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);

  // Saved: the slot is on disk and the scene is up.
  ASSERT_TRUE(WaitFor(AtStage("saved"), 60s)) << "the script never reached its save: " << Value("stage");
  EXPECT_TRUE(fs::exists(folder.Path() / "SaveData" / "slot1.svd"));
  EXPECT_EQ(Value("score"), "42");
  EXPECT_EQ(Value("word"), kSavedWord);
  EXPECT_EQ(Value("starts"), "1");
  // (Once it is still: two shots alike, no fade under way.)
  TShot previous;
  const TShot saved = GrabUntil(
      [&](const TShot& s) {
        const bool still = s.pixels == previous.pixels;
        previous = s;
        return still && Near(s.At(10, 10), kBackground) && Near(s.At(kSquareX, kSquareY), kSquare) &&
               TextShown(s);
      },
      60s);
  Save("save_play_1_saved.png");
  ASSERT_TRUE(Near(saved.At(10, 10), kBackground)) << std::hex << saved.At(10, 10);
  ASSERT_TRUE(Near(saved.At(kSquareX, kSquareY), kSquare)) << std::hex << saved.At(kSquareX, kSquareY);
  ASSERT_TRUE(TextShown(saved)) << "no text in the window";

  // Changed: other variables, a red background, the square on the right.
  ASSERT_TRUE(ClickUntil(400, 300, AtStage("changed"), 60s)) << Value("stage");
  EXPECT_EQ(Value("score"), "7");
  EXPECT_EQ(Value("word"), kChangedWord);
  const TShot changed = GrabUntil(
      [](const TShot& s) {
        return Near(s.At(10, 10), kChangedBackground) && Near(s.At(kMovedSquareX, kSquareY), kSquare);
      },
      60s);
  Save("save_play_2_changed.png");
  ASSERT_TRUE(Near(changed.At(10, 10), kChangedBackground)) << std::hex << changed.At(10, 10);
  ASSERT_TRUE(Near(changed.At(kMovedSquareX, kSquareY), kSquare))
      << std::hex << changed.At(kMovedSquareX, kSquareY);

  // Loaded: the saved variables, and the screen as it was saved.
  ASSERT_TRUE(ClickUntil(
      400, 300, [&] { return Value("stage") == "loaded" || Value("stage") == "notloaded"; }, 60s))
      << Value("stage");
  ASSERT_EQ(Value("stage"), "loaded") << "the load failed";
  EXPECT_EQ(Value("score"), "42");
  EXPECT_EQ(Value("word"), kSavedWord);
  EXPECT_EQ(Value("afterLoad"), "1234");
  const TShot loaded = GrabUntil([&](const TShot& s) { return SameShot(s, saved); }, 60s);
  Save("save_play_3_loaded.png");
  EXPECT_TRUE(SameShot(loaded, saved))
      << Differences(loaded, saved) << " pixels differ from the saved screen";

  // Ended by the system, the program writes its system data; started
  // again, it reads it: the count of starts and the value set after the
  // load are there, the game's variables are not.
  ASSERT_TRUE(Quit(30s)) << "the program did not end in order";
  ASSERT_TRUE(fs::exists(folder.Path() / "SaveData" / "SystemData.dat")) << "no system-data file";
  fs::remove(folder.Path() / "state.txt");
  Launch();
  ASSERT_TRUE(FindWindow("kiv save test", 800, 600)) << "no window after the restart";
  ASSERT_TRUE(WaitFor(AtStage("restarted"), 60s)) << "the restart was not told apart: " << Value("stage");
  EXPECT_EQ(Value("starts"), "2");
  EXPECT_EQ(Value("afterLoad"), "1234");
  EXPECT_EQ(Value("score"), "0");
  EXPECT_EQ(Value("word"), "");
  Save("save_play_4_restarted.png");
}

}  // namespace
}  // namespace kiv::save_play_test
