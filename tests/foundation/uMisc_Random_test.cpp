#include "foundation/uMisc_Random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "foundation/uMisc_RandomClock.h"

namespace kiv {
namespace {

TEST(RandomGenerator, ReplaysTheSequenceOfASeed) {
  // From seed 0, draws below 100 run 0, 3, 86, 20, 27 with these seeds.
  struct Step {
    std::uint32_t seed, draw;
  };
  const Step steps[] = {{1, 0}, {134775814, 3}, {3698175007u, 86}, {870078620, 20}, {1172187917, 27}};
  SetRandomSeed(0);
  for (const Step& step : steps) {
    EXPECT_EQ(RandomBelow(100), step.draw);
    EXPECT_EQ(RandomSeed(), step.seed);
  }
}

TEST(RandomGenerator, DrawBelowIsTheHighHalfOfTheProduct) {
  struct Case {
    std::uint32_t seedBefore, n, draw;
  };
  const Case cases[] = {
      {0, 0, 0},                   // n = 0 answers 0 and still steps
      {0, 0xFFFFFFFF, 0},          // seed 1: the product's high half is 0
      {0xFFFFFFFF, 1, 0},          // n = 1 is always 0
      {1, 0xFFFFFFFF, 134775813},  // seed 134775814: (2^32 - 1) x s >> 32
      {2, 2, 0},                   // seed 0x1011080B lies in the lower half
      {0x80000000u, 2, 1},         // seed 0x80000001 lies in the upper half
      {0x80000000u, 1000, 500},
  };
  for (const Case& c : cases) {
    SetRandomSeed(c.seedBefore);
    EXPECT_EQ(RandomBelow(c.n), c.draw) << c.seedBefore << " " << c.n;
    EXPECT_EQ(RandomSeed(), c.seedBefore * 134775813u + 1u);
  }
}

TEST(RandomGenerator, MillisecondsSinceMidnightUtc) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  constexpr long long day = 86400000;
  struct Case {
    long long sinceEpoch;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, 0},         {day - 1, 86399999}, {day, 0}, {20000 * day + 3723004, 3723004},  // 01:02:03.004
      {-1, 86399999},  // just before the epoch's midnight
  };
  for (const Case& c : cases)
    EXPECT_EQ(MillisecondsSinceMidnightUtc(system_clock::time_point(milliseconds(c.sinceEpoch))), c.expected)
        << c.sinceEpoch;
}

TEST(RandomGenerator, RandomizeSeedsFromTheTimeOfDay) {
  const auto before = MillisecondsSinceMidnightUtc(std::chrono::system_clock::now());
  Randomize();
  const auto seed = RandomSeed();
  const auto after = MillisecondsSinceMidnightUtc(std::chrono::system_clock::now());
  if (before <= after)
    EXPECT_TRUE(before <= seed && seed <= after) << before << " " << seed << " " << after;
  else  // midnight passed in between
    EXPECT_TRUE(seed >= before || seed <= after);
}

}  // namespace
}  // namespace kiv
