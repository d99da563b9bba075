// Commands of the "math" object: integer arithmetic and trigonometry for
// scripts. Angles are integers in thousandths of a radian and results of
// the trigonometry are scaled by 1000; each command clears the results and
// answers in ResultInt[0].
//
// Results are rounded to the nearest integer, halves to even. A result
// that has no number (the square root of a negative number) is 0; one
// beyond the 32-bit range (a power that overflows, 0 to a negative power,
// the tangent next to its poles) saturates to 2147483647 or -2147483648 by
// its sign. Only "sqr" wraps to 32 bits, as products of expressions do.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "engine/thread/KivObjectCommands.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Random.h"

namespace kiv {

namespace math_commands {
namespace {

// Round to the nearest integer, halves to even, into the 32-bit range: NaN
// gives 0, values beyond the range (infinities too) the nearest bound.
int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

void Answer(TCommandContext& context, int32_t value) {
  BeginQuery(context);
  SetResultInt(context, 0, value);
}

void Abs(TCommandContext& context) {
  const int32_t a = IntArgument(context, 1);
  // Two's complement: the smallest integer is its own absolute value.
  Answer(context, a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a);
}

void Square(TCommandContext& context) {
  const int64_t a = IntArgument(context, 1);
  Answer(context, static_cast<int32_t>(static_cast<uint32_t>(a * a)));
}

void SquareRoot(TCommandContext& context) {
  const int32_t a = IntArgument(context, 1);
  Answer(context, a < 0 ? 0 : RoundToInt32(std::sqrt(static_cast<double>(a))));
}

void Power(TCommandContext& context) {
  const double base = IntArgument(context, 1);
  const double exponent = IntArgument(context, 2);
  Answer(context, RoundToInt32(std::pow(base, exponent)));
}

// The angle argument in radians.
double Radians(TCommandContext& context) {
  return IntArgument(context, 1) / 1000.0;
}

// Sine and cosine come from the engine's sine table (1024 steps a turn), as
// the animations' own motions do.
void Sine(TCommandContext& context) {
  Answer(context, RoundToInt32(double{SinRad(Radians(context))} * 1000));
}

void Cosine(TCommandContext& context) {
  Answer(context, RoundToInt32(double{CosRad(Radians(context))} * 1000));
}

void Tangent(TCommandContext& context) {
  Answer(context, RoundToInt32(std::tan(Radians(context)) * 1000));
}

// The angle of the point (a1, a2) seen from the origin, 0 <= angle < 2 pi
// (the +X axis is 0, +Y a quarter turn), in thousandths of a radian; the
// origin has no angle and answers 0.
void ArcTangent(TCommandContext& context) {
  const int32_t x = IntArgument(context, 1);
  const int32_t y = IntArgument(context, 2);
  if (x == 0 && y == 0) return Answer(context, 0);
  double angle = std::atan2(static_cast<double>(y), static_cast<double>(x));
  if (angle < 0) angle += 2 * std::numbers::pi;
  Answer(context, RoundToInt32(angle * 1000));
}

// 0 .. a1 - 1 (0 for a1 of 0 or less); without an argument 0 .. 0xFFFFFE.
void RandomNumber(TCommandContext& context) {
  const bool given = HasCommandArgument(context, 1);
  const int32_t n = given ? IntArgument(context, 1) : 0xFFFFFF;
  Answer(context, n > 0 ? static_cast<int32_t>(RandomBelow(static_cast<uint32_t>(n))) : 0);
}

// The smallest or largest of argument 1 and every further argument the
// statement writes (empty ones take no part).
template <bool Largest>
void Extreme(TCommandContext& context) {
  int32_t best = IntArgument(context, 1);
  for (size_t k = 2; k < context.Args.size(); ++k) {
    if (!HasCommandArgument(context, k)) continue;
    const int32_t value = IntArgument(context, k);
    if (Largest ? value > best : value < best) best = value;
  }
  Answer(context, best);
}

constexpr TCommandRow kRows[] = {
    {"abs", Abs},           {"sqr", Square},        {"sqrt", SquareRoot},   {"pow", Power},
    {"sin", Sine},          {"cos", Cosine},        {"tan", Tangent},       {"atan", ArcTangent},
    {"rnd", RandomNumber},  {"min", Extreme<false>}, {"max", Extreme<true>},
};

}  // namespace
}  // namespace math_commands

extern constinit const TCommandTable kMathCommands = CommandTable<math_commands::kRows>();

}  // namespace kiv
