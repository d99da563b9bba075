// Pictures a player sees: the program runs a small packed game whose script
// loads a background and a sprite through the image commands and walks the
// sprite right across the background. Two screenshots taken at different
// moments differ where the sprite moved and nowhere else. The pictures are
// image objects that the thread's object manager updates and draws.
#include <algorithm>
#include <string>

#include "engine/e2e/PlayFixture.h"

namespace kiv::image_play_test {
namespace {

using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kBackground = 0x204080;
constexpr uint32_t kSprite = 0xFFC000;
// The sprite's rows in game pixels (its top and its height, from
// StartUp.s).
constexpr int kSpriteTop = 268, kSpriteSize = 64;

class ImagePlay : public test::TPlayTest {
 protected:
  void SetUp() override { Start("kiv_image_play", "image_game"); }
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
  ASSERT_TRUE(FindWindow("kiv image test", 800, 600)) << "no window";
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
}  // namespace kiv::image_play_test
