// Table-driven integer trigonometry, the replayable random table and the
// point-in-quad hit test. Angles are integers in 1024ths of a turn:
// 0 = +X, 256 = +Y, 512 = -X, 768 = -Y. The tables are built on first use;
// the random table may be replaced from "system\etc\RandomTable.dat".
// Used on the window's thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kiv {

// Entries in the random table, and the exact size of the random table file:
// 1024 little-endian signed 32-bit entries and nothing else.
constexpr int RandomTableSize = 1024;
constexpr std::size_t RandomTableFileSize = RandomTableSize * 4;

// Fills the random table with values 0..0x7FFFFFFE of the process-wide
// random generator and sets the read index to 0.
void InitRandomTable();
// Loads the random table from the bytes of "system\etc\RandomTable.dat"
// (the first 4096 bytes) and sets the read index to 0. Fewer than 4096
// bytes leave the table and index as they were and answer false.
bool LoadRandomTable(std::string_view bytes);
// Sets the read index (taken modulo 1024).
void SetRandomIndex(std::int32_t n);
// Advances the read index, then answers from the entry there: 0 for n = 0,
// entry mod n for n > 0, (entry mod |n|) - (|n| div 2) for n < 0 (so -10
// gives -5..4). The remainder keeps the entry's sign; loaded tables may hold
// negative entries. The result wraps to 32 bits.
std::int32_t TableRandom(std::int32_t n);
// TableRandom(0xFFFFFF) x scale / 16777215.
float TableRandomFloat(float scale);

// The sine of an angle in 1024ths of a turn (any integer; taken mod 1024).
float TableSin(std::int64_t angle);
float TableCos(std::int64_t angle);
// Radians to 1024ths of a turn, truncated toward zero. NaN gives 0; values
// beyond the 64-bit range saturate.
std::int64_t RadToAngle(double radians);
float SinRad(double radians);
float CosRad(double radians);

// The angle of the point (x, y) as seen from the origin, 0..1024 (the +X
// axis answers 1024, a full turn). (0, 0) has no angle and answers 0.
std::int32_t TableArcTan2(std::int32_t x, std::int32_t y);
// The angle of TableArcTan2 in radians, 0 <= a < 2 pi (the +X axis is 0).
float ArcTan2Float(std::int32_t x, std::int32_t y);

// Rounds halves away from zero: Trunc(x + 0.5) for x >= 0, else
// Trunc(x - 0.5). NaN gives 0; values beyond the 64-bit range saturate.
// Inline: the animation player rounds every layer's clock with it.
inline std::int64_t RoundHalfAway(float x) {
  // In double, x +- 0.5 is exact for every float below 2^52, so no half is
  // lost to rounding (0.49999997 stays below 1).
  const double d = x;
  const double r = d >= 0 ? d + 0.5 : d - 0.5;
  if (r != r) return 0;
  // 2^63 is exact as a double; anything at or beyond it saturates.
  constexpr double limit = 9223372036854775808.0;
  if (r >= limit) return INT64_MAX;
  if (r <= -limit) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

// Whether (x, y) lies inside or on the edge of the quad with corners
// (xs[k], ys[k]), k = 0..3 (0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left), in either winding, so that a mirrored quad still hits.
// A quad whose four corners share one x or one y is never hit.
bool PointInQuad(const float xs[4], const float ys[4], float x, float y);

}  // namespace kiv
