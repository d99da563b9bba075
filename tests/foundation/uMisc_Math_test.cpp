/*
 * Checks the table-driven random draws, the 1024-step integer trigonometry, half-away rounding and
 * the point-in-quad test against worked answers. The random-table tests share one global table and
 * read index: each test first loads or builds its own table, and a load or init leaves the next
 * TableRandom reading entry 1. RandomTableFile and TestEntries build the raw bytes that
 * LoadRandomTable parses, so the expected draws can be traced entry by entry. Angles run 1024 to a
 * turn, so 256 is a quarter turn.
 */
#include "foundation/uMisc_Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/uMisc_Random.h"

namespace kiv {
namespace {

// Extreme values used to check that conversions saturate or wrap rather than misbehave at the
// edges of each type.
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// A random table file as a game ships it: 1024 little-endian 32-bit entries.
std::string RandomTableFile(const std::vector<std::int32_t>& entries) {
  std::string bytes;
  // Each entry is written as four bytes, lowest first; going through uint32 keeps a negative
  // entry's bit pattern, so -17 becomes EF FF FF FF.
  for (std::int32_t e : entries)
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(e) >> shift));
  return bytes;
}

// Entry i holds 1000 + i, except the few the tests below name.
std::vector<std::int32_t> TestEntries() {
  // Entries start at 1000 so that, with n above 1000, the draw from entry i is plainly 1000 + i.
  std::vector<std::int32_t> entries(RandomTableSize);
  for (int i = 0; i < RandomTableSize; ++i) entries[i] = 1000 + i;
  // Entry 0 differs from the pattern so that a read which wraps past entry 1023 is recognisable.
  entries[0] = 77;
  // Entries 4 to 7 are reached by the fourth to seventh reads in DrawsFromALoadedTable, which test
  // the sign and overflow cases.
  entries[4] = -17;
  entries[5] = Int32Min;
  entries[6] = -(1 << 30) - 5;
  entries[7] = Int32Max;
  return entries;
}

TEST(RandomTable, InitTakesTheGeneratorsDrawsAndFirstReadsEntryOne) {
  SetRandomSeed(12345);
  InitRandomTable();
  // The generator stepped once per entry.
  EXPECT_EQ(RandomSeed(), 2786401337u);
  // Draws below 0x7FFFFFFF from seed 12345: 827533966, 621383883, 171229689.
  EXPECT_EQ(TableRandom(0x7FFFFFFF), 621383883);
  EXPECT_EQ(TableRandom(0x7FFFFFFF), 171229689);
  // n = 0 still advances, so these reads walk entries 3 to 1023 and leave entry 0 next.
  for (int i = 3; i < RandomTableSize; ++i) TableRandom(0);
  EXPECT_EQ(TableRandom(0x7FFFFFFF), 827533966);  // the 1024th read wraps to entry 0
}

TEST(RandomTable, DrawsFromALoadedTable) {
  ASSERT_TRUE(LoadRandomTable(RandomTableFile(TestEntries())));
  struct Draw {
    std::int32_t n, expected;  // entry read: 1, 2, 3, ...
  };
  // Reads go to entries 1 to 9 in turn; a negative n gives the entry mod |n| less |n| / 2, so read
  // 6 gives -1073741829 mod 10 = -9, then -9 - 5 = -14, and read 8 gives 8 - 5 = 3.
  const Draw draws[] = {
      {1000, 1},  // 1001 mod 1000
      {0, 0},     // 0 answers 0 but still advances
      {1, 0},     // 1003 mod 1
      {10, -7},   // -17 mod 10 keeps the entry's sign
      {Int32Max, Int32Min % Int32Max},
      {-10, (-(1 << 30) - 5) % 10 - 5},
      {Int32Min, Int32Max - (1 << 30)},  // (2^31 - 1) mod 2^31 - 2^30
      {-10, 1008 % 10 - 5},
      {-1, 0},  // |n| = 1: 0 - 0
  };
  for (const Draw& d : draws) EXPECT_EQ(TableRandom(d.n), d.expected) << d.n;
}

TEST(RandomTable, NegativeRangeCentresOnZero) {
  SetRandomSeed(1);
  InitRandomTable();
  // Over a whole table of generator draws, TableRandom(-10) must stay within -5 to 4 and reach
  // both ends.
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < RandomTableSize; ++i) {
    const std::int32_t r = TableRandom(-10);
    ASSERT_GE(r, -5);
    ASSERT_LE(r, 4);
    sawLow |= r == -5;
    sawHigh |= r == 4;
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

TEST(RandomTable, NegativeEntryWithSmallestRangeWraps) {
  // Entry -(2^31 - 1) with n = -2^31: -(2^31 - 1) - 2^30 lies below the
  // 32-bit range; the answer wraps instead of being undefined.
  auto entries = TestEntries();
  entries[1] = -Int32Max;
  ASSERT_TRUE(LoadRandomTable(RandomTableFile(entries)));
  // The expected value is computed in 64 bits and cast, so it is the wrapped 32-bit result.
  EXPECT_EQ(TableRandom(Int32Min), static_cast<std::int32_t>(-std::int64_t(Int32Max) - (1 << 30)));
}

TEST(RandomTable, LoadNeedsTheWholeTable) {
  ASSERT_TRUE(LoadRandomTable(RandomTableFile(TestEntries())));
  // 1 << 20 is above every test entry, so each draw equals the entry it reads.
  EXPECT_EQ(TableRandom(1 << 20), 1001);
  // A short file is refused and leaves the table and its index alone.
  std::string shortFile = RandomTableFile(std::vector<std::int32_t>(RandomTableSize, 5));
  shortFile.pop_back();
  EXPECT_FALSE(LoadRandomTable(shortFile));
  EXPECT_FALSE(LoadRandomTable(""));
  // 1002 shows that the failed loads did not swap in the table of fives and did not reset the
  // index.
  EXPECT_EQ(TableRandom(1 << 20), 1002);
  // Bytes after the table are not read.
  EXPECT_TRUE(LoadRandomTable(RandomTableFile(TestEntries()) + "trailing"));
  // A successful reload resets the index, so entry 1 is read again.
  EXPECT_EQ(TableRandom(1 << 20), 1001);
}

TEST(RandomTable, SetRandomIndex) {
  ASSERT_TRUE(LoadRandomTable(RandomTableFile(TestEntries())));
  struct Case {
    std::int32_t index, nextEntry;
  };
  // The next read is entry index + 1, and the cases match keeping only the index's low ten bits:
  // -1 and Int32Max act as 1023, Int32Min as 0, and 1026 as 2.
  const Case cases[] = {{10, 1011}, {1023, 77}, {-1, 77}, {Int32Max, 77}, {Int32Min, 1001}, {1024 + 2, 1003}};
  for (const Case& c : cases) {
    SetRandomIndex(c.index);
    EXPECT_EQ(TableRandom(1 << 20), c.nextEntry) << c.index;
  }
}

// The result is n times (entry mod 0xFFFFFF) / 0xFFFFFF; a negative n scales the draw and is not
// centred.
TEST(RandomTable, TableRandomFloatScalesTheDrawBelow2To24) {
  auto entries = TestEntries();
  entries[1] = 0xFFFFFE;
  entries[2] = 0xFFFFFF;  // mod 0xFFFFFF is 0
  entries[3] = 0x800000;
  ASSERT_TRUE(LoadRandomTable(RandomTableFile(entries)));
  EXPECT_FLOAT_EQ(TableRandomFloat(40), 40.0f * 0xFFFFFE / 0xFFFFFF);
  EXPECT_EQ(TableRandomFloat(40), 0.0f);
  EXPECT_FLOAT_EQ(TableRandomFloat(-2), -2.0f * 0x800000 / 0xFFFFFF);
}

TEST(TableTrig, SineAndCosine) {
  struct Case {
    std::int64_t angle;
    float sine;
  };
  // Only the low ten bits of the angle count, so Int64Max acts as 1023 and Int64Min as 0.
  const Case cases[] = {
      {0, 0.0f},
      {256, 1.0f},
      {768, -1.0f},
      {128, 0.70710677f},
      {-256, -1.0f},
      {1024 + 256, 1.0f},
      {Int64Max, TableSin(1023)},
      {Int64Min, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(TableSin(c.angle), c.sine, 1e-6) << c.angle;
  EXPECT_EQ(TableSin(256), 1.0f);
  EXPECT_EQ(TableCos(0), TableSin(256));
  // -1 reduces to 1023, the last step before a full turn, where the sine is slightly below zero.
  EXPECT_EQ(TableSin(-1), TableSin(1023));
  EXPECT_LT(TableSin(1023), 0.0f);
  // Cosine is the sine a quarter turn on, also at the ends of the range.
  for (std::int64_t a : {std::int64_t{0}, std::int64_t{300}, std::int64_t{-5}, Int64Max, Int64Min})
    EXPECT_EQ(TableCos(a), TableSin((a & 1023) + 256)) << a;
}

TEST(TableTrig, RadToAngle) {
  struct Case {
    double radians;
    std::int64_t angle;
  };
  // Radians are scaled by 512 / pi and truncated: 1.571 gives 256.03, so 256. NaN gives 0, and
  // values beyond the int64 range saturate.
  const Case cases[] = {
      {-0.001, 0},  // truncated toward zero
      {1.571, 256},
      {-1.571, -256},
      {std::numbers::pi, 511},  // 511.9999997: the constant is a hair short of 1/pi
      {1e12, 162974661632000},
      {NaN, 0},
      {1e300, Int64Max},
      {-Inf, Int64Min},
  };
  for (const Case& c : cases) EXPECT_EQ(RadToAngle(c.radians), c.angle) << c.radians;
  EXPECT_EQ(SinRad(1.571), 1.0f);
  EXPECT_EQ(CosRad(0), 1.0f);
  EXPECT_EQ(SinRad(NaN), 0.0f);
}

TEST(TableTrig, ArcTan2OnTheAxesAndDiagonals) {
  struct Case {
    std::int32_t x, y, angle;
  };
  // x comes before y. The positive x axis answers 1024, a full turn, but the origin answers 0; the
  // int32 extremes give the same angles as unit vectors.
  const Case cases[] = {
      {1, 0, 1024},
      {0, 1, 256},
      {-1, 0, 512},
      {0, -1, 768},
      {1, 1, 128},
      {-1, 1, 384},
      {-1, -1, 640},
      {1, -1, 896},
      {0, 0, 0},
      {Int32Max, 0, 1024},
      {Int32Min, 0, 512},
      {0, Int32Min, 768},
      {0, Int32Max, 256},
      {Int32Max, Int32Max, 128},
      {Int32Min, Int32Min, 640},
      {Int32Min, Int32Max, 384},
      {Int32Max, Int32Min, 896},
  };
  for (const Case& c : cases) EXPECT_EQ(TableArcTan2(c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST(TableTrig, ArcTan2FollowsTheCircle) {
  // Every angle, at a radius where coordinates pass the old 2^21 limit.
  for (const double radius : {1000.0, 3.0e6, 2.0e9}) {
    for (int a = 0; a < 1024; ++a) {
      const double rad = a * std::numbers::pi / 512;
      // Rounding to the nearest integer; at radius 2e9 the coordinates still fit in int32.
      const auto x = static_cast<std::int32_t>(std::lround(radius * std::cos(rad)));
      const auto y = static_cast<std::int32_t>(std::lround(radius * std::sin(rad)));
      // Masking folds the axis answer of 1024 to 0.
      const int got = TableArcTan2(x, y) & 1023;
      // The difference is wrapped into -511 to 512, so an answer of 1023 for angle 0 counts as one
      // step off.
      int diff = (got - a + 1024) % 1024;
      if (diff > 512) diff -= 1024;
      EXPECT_LE(std::abs(diff), 1) << "angle " << a << " radius " << radius << " got " << got;
    }
  }
}

TEST(TableTrig, ArcTan2FloatAnswersRadians) {
  struct Case {
    std::int32_t x, y;
    double radians;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {{1, 0, 0},      {0, 1, pi / 2},      {-1, 0, pi}, {0, -1, 3 * pi / 2},
                        {1, 1, pi / 4}, {1, -1, 7 * pi / 4}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_NEAR(ArcTan2Float(c.x, c.y), c.radians, 1e-6) << c.x << "," << c.y;
}

TEST(Rounding, RoundHalfAway) {
  struct Case {
    float x;
    std::int64_t rounded;
  };
  // Results saturate at the int64 limits, and NaN gives 0.
  const Case cases[] = {
      {-2.5f, -3},
      {2.5f, 3},
      {0.3f, 0},
      {-0.3f, 0},
      {0.5f, 1},
      {-0.5f, -1},
      {0.49999997f, 0},  // would become 1 if the half were added in single precision
      {-0.49999997f, 0},
      {8388607.5f, 8388608},
      {1e20f, Int64Max},
      {-1e20f, Int64Min},
      {static_cast<float>(NaN), 0},
      {static_cast<float>(Inf), Int64Max},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.rounded) << c.x;
}

TEST(Geometry, PointInQuad) {
  // Corners run top-left, top-right, bottom-right, bottom-left (y down).
  const float squareX[4] = {0, 10, 10, 0}, squareY[4] = {0, 0, 10, 10};
  // The same square drawn mirrored left-right and upside down.
  const float mirroredX[4] = {10, 0, 0, 10}, mirroredY[4] = {0, 0, 10, 10};
  const float flippedX[4] = {0, 10, 10, 0}, flippedY[4] = {10, 10, 0, 0};
  const float diamondX[4] = {5, 10, 5, 0}, diamondY[4] = {0, 5, 10, 5};
  const float verticalX[4] = {3, 3, 3, 3}, verticalY[4] = {0, 1, 5, 9};
  const float horizontalX[4] = {0, 1, 5, 9}, horizontalY[4] = {2, 2, 2, 2};
  struct Case {
    const char* what;
    const float *xs, *ys;
    float x, y;
    bool hit;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Edges and corners count as inside, either winding of the corners works, a quad whose corners
  // lie on one line contains no point, and a NaN coordinate is never inside.
  const Case cases[] = {
      {"corner", squareX, squareY, 0, 0, true},
      {"far corner", squareX, squareY, 10, 10, true},
      {"edge", squareX, squareY, 5, 10, true},
      {"inside", squareX, squareY, 3, 7, true},
      {"left", squareX, squareY, -0.01f, 5, false},
      {"below", squareX, squareY, 5, 10.01f, false},
      {"mirrored inside", mirroredX, mirroredY, 3, 7, true},
      {"mirrored corner", mirroredX, mirroredY, 10, 0, true},
      {"mirrored outside", mirroredX, mirroredY, 11, 5, false},
      {"flipped inside", flippedX, flippedY, 3, 7, true},
      {"flipped outside", flippedX, flippedY, 5, -1, false},
      {"diamond centre", diamondX, diamondY, 5, 5, true},
      {"diamond edge", diamondX, diamondY, 7.5f, 2.5f, true},
      {"diamond cut corner", diamondX, diamondY, 1, 1, false},
      {"vertical line", verticalX, verticalY, 3, 5, false},
      {"horizontal line", horizontalX, horizontalY, 4, 2, false},
      {"no point", squareX, squareY, nan, 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInQuad(c.xs, c.ys, c.x, c.y), c.hit) << c.what;
}

}  // namespace
}  // namespace kiv
