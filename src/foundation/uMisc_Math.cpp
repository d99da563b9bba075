#include "foundation/uMisc_Math.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Random.h"

namespace kiv {

namespace {

constexpr double SineTablePi = 3.14159265;
constexpr double ArcTanTablePi = 3.141592;
// log2 of the tangent ratio's denominator (ratios are in 1024ths).
constexpr int ArcTanShift = 10;
constexpr int ArcTanTableSize = (1 << ArcTanShift) + 1;

struct TRandomTable {
  std::array<std::int32_t, RandomTableSize> Entries{};
  std::int32_t Index = 0;
};

// The table the program starts with: the generator's draws from its initial
// seed 0, as if InitRandomTable ran before the generator was seeded. Built
// from a private copy of the seed, so the process-wide generator is untouched.
TRandomTable MakeStartupRandomTable() {
  TRandomTable table;
  std::uint32_t seed = 0;
  for (auto& entry : table.Entries) {
    seed = NextRandomSeed(seed);
    entry = static_cast<std::int32_t>(ScaleRandomSeed(seed, 0x7FFFFFFF));
  }
  return table;
}

TRandomTable& RandomTable() {
  static TRandomTable table = MakeStartupRandomTable();
  return table;
}

const std::array<float, 1024>& SineTable() {
  static const std::array<float, 1024> table = [] {
    std::array<float, 1024> t{};
    for (int i = 0; i < 1024; ++i) t[i] = static_cast<float>(std::sin(i * SineTablePi / 512));
    return t;
  }();
  return table;
}

// Entry r holds the angle 0..128 (0..45 degrees) whose tangent is r / 1024.
// Step i covers the ratios up to the rounded tangent of angle i; a ratio on
// the boundary of two steps takes the larger angle, except ratio 0, which is
// exactly angle 0, so that the four axis directions give exact quarter turns.
std::array<std::int32_t, ArcTanTableSize> InitArcTanTable() {
  std::array<std::int32_t, ArcTanTableSize> table{};
  int p = 0;
  for (int i = 0; i < 128; ++i) {
    const int r = static_cast<int>(std::nearbyint(std::tan(i * ArcTanTablePi / 512) * 1024));
    for (int k = p; k <= r; ++k) table[k] = i;
    p = r;
  }
  for (int k = p; k < ArcTanTableSize; ++k) table[k] = 128;
  table[0] = 0;
  return table;
}

const std::array<std::int32_t, ArcTanTableSize>& ArcTanTable() {
  static const std::array<std::int32_t, ArcTanTableSize> table = InitArcTanTable();
  return table;
}

// The angle whose tangent is n / d, for 0 <= n <= d, d > 0. 64-bit so that
// the shift cannot overflow for any 32-bit coordinate.
std::int32_t ArcTanOfRatio(std::int64_t n, std::int64_t d) {
  return ArcTanTable()[static_cast<std::size_t>((n << ArcTanShift) / d)];
}

// Truncation toward zero that is defined for every double.
std::int64_t TruncToInt64(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exact as a double; anything at or beyond it saturates.
  constexpr double limit = 9223372036854775808.0;
  if (x >= limit) return std::numeric_limits<std::int64_t>::max();
  if (x <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

}  // namespace

void InitRandomTable() {
  TRandomTable& table = RandomTable();
  for (auto& entry : table.Entries) entry = static_cast<std::int32_t>(RandomBelow(0x7FFFFFFF));
  table.Index = 0;
}

bool LoadRandomTable(std::string_view bytes) {
  if (bytes.size() < RandomTableFileSize) return false;
  TRandomTable& table = RandomTable();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (int i = 0; i < RandomTableSize; ++i) table.Entries[i] = static_cast<std::int32_t>(GetU32(p + 4 * i));
  table.Index = 0;
  return true;
}

void SetRandomIndex(std::int32_t n) {
  RandomTable().Index = n & (RandomTableSize - 1);
}

std::int32_t TableRandom(std::int32_t n) {
  TRandomTable& table = RandomTable();
  table.Index = (table.Index + 1) & (RandomTableSize - 1);
  const std::int64_t entry = table.Entries[table.Index];
  if (n == 0) return 0;
  if (n > 0) return static_cast<std::int32_t>(entry % n);
  const std::int64_t m = -static_cast<std::int64_t>(n);
  return static_cast<std::int32_t>(entry % m - m / 2);
}

float TableRandomFloat(float scale) {
  return static_cast<float>(static_cast<double>(TableRandom(0xFFFFFF)) * scale / 16777215.0);
}

float TableSin(std::int64_t angle) {
  return SineTable()[static_cast<std::uint64_t>(angle) & 1023];
}

float TableCos(std::int64_t angle) {
  return SineTable()[(static_cast<std::uint64_t>(angle) + 256) & 1023];
}

std::int64_t RadToAngle(double radians) {
  return TruncToInt64(radians * 512 * 0.318309886);
}

float SinRad(double radians) {
  return TableSin(RadToAngle(radians));
}

float CosRad(double radians) {
  return TableCos(RadToAngle(radians));
}

std::int32_t TableArcTan2(std::int32_t x, std::int32_t y) {
  if (x == 0 && y == 0) return 0;
  const std::int64_t X = x, Y = y;
  if (X > 0) {
    if (Y > 0) return Y < X ? ArcTanOfRatio(Y, X) : 256 - ArcTanOfRatio(X, Y);
    const std::int64_t ny = -Y;
    return X <= ny ? ArcTanOfRatio(X, ny) + 768 : 1024 - ArcTanOfRatio(ny, X);
  }
  const std::int64_t nx = -X;
  if (Y > 0) return Y < nx ? 512 - ArcTanOfRatio(Y, nx) : ArcTanOfRatio(nx, Y) + 256;
  const std::int64_t ny = -Y;
  return ny < nx ? ArcTanOfRatio(ny, nx) + 512 : 768 - ArcTanOfRatio(nx, ny);
}

float ArcTan2Float(std::int32_t x, std::int32_t y) {
  return static_cast<float>((TableArcTan2(x, y) & 1023) * std::numbers::pi / 512);
}

bool PointInQuad(const float xs[4], const float ys[4], float x, float y) {
  if (xs[0] == xs[1] && xs[0] == xs[2] && xs[0] == xs[3]) return false;
  if (ys[0] == ys[1] && ys[0] == ys[2] && ys[0] == ys[3]) return false;
  // The point is on the same side of every edge (or on it), whichever way
  // the corners run.
  static constexpr int edges[4][2] = {{0, 3}, {3, 2}, {2, 1}, {1, 0}};
  bool anyAbove = false, anyBelow = false;
  for (const auto& edge : edges) {
    const double xa = xs[edge[0]], ya = ys[edge[0]];
    const double xb = xs[edge[1]], yb = ys[edge[1]];
    const double c = (xb - xa) * (y - ya) - (yb - ya) * (x - xa);
    if (std::isnan(c)) return false;
    if (c > 0) anyAbove = true;
    if (c < 0) anyBelow = true;
  }
  return !(anyAbove && anyBelow);
}

}  // namespace kiv
