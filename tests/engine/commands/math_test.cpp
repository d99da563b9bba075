// The "math" object's commands: every word with its result against a
// double-precision reference rounded halves to even, the table sine and
// cosine, the defined answers where the real result has no 32-bit integer,
// and the random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "engine/support/ScriptThreadFixture.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Random.h"
#include "objects/types/KivObjectDataHolders.h"

namespace kiv::test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

class MathCommands : public TScriptThreadTest {
 protected:
  // ResultInt[0] after the statement, which must be taken without errors.
  int32_t Result(const std::string& statement) {
    const TCommandOutcome outcome = Command(math_, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    EXPECT_TRUE(outcome.Errors.empty()) << statement;
    return outcome.Ints.empty() ? -12345 : outcome.Ints[0];
  }

  TKivObjectMath math_{"math"};
};

// Nearest integer, halves to even (the default rounding of the machine).
int32_t Nearest(double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

TEST_F(MathCommands, AnswersEveryWord) {
  struct TCase {
    const char* statement;
    int32_t expected;
  };
  const TCase cases[] = {
      {"abs,-7", 7},
      {"abs,7", 7},
      {"abs,-2147483648", kMin},  // two's complement: stays as it is
      {"sqr,3", 9},
      {"sqr,-3", 9},
      {"sqr,65536", 0},  // low 32 bits, as products of expressions wrap
      {"sqr,46341", static_cast<int32_t>(static_cast<uint32_t>(46341u * 46341u))},
      {"sqrt,16", 4},
      {"sqrt,2", 1},
      {"sqrt,0", 0},
      {"sqrt,2147483647", 46341},
      {"pow,2,10", 1024},
      {"pow,-3,3", -27},
      {"pow,2,-1", 0},  // 0.5: a half goes to the even 0
      {"pow,2,-2", 0},
      {"pow,5,0", 1},
      {"pow,2,30", 1 << 30},
      {"pow,-2,31", kMin},
      {"sin,1571", 1000},
      {"sin,0", 0},
      {"cos,0", 1000},
      {"tan,0", 0},
      {"tan,785", Nearest(std::tan(0.785) * 1000)},
      {"tan,-1000", Nearest(std::tan(-1.0) * 1000)},
      {"tan,1571", Nearest(std::tan(1.571) * 1000)},
      {"atan,1,0", 0},
      {"atan,0,1", 1571},
      {"atan,-1,0", 3142},
      {"atan,0,-1", 4712},
      {"atan,1,1", 785},
      {"atan,1,-1", 5498},
      {"atan,-5,-3", Nearest((std::atan2(-3.0, -5.0) + 2 * std::numbers::pi) * 1000)},
      {"min,5,1,3,-2", -2},
      {"max,5,1,9,-2", 9},
      {"min,5", 5},
      {"max,-5,,-7", -5},  // an empty argument takes no part
      {"min,4,,,,,,,,,,1", 1},  // every further argument takes part
  };
  for (const TCase& c : cases) EXPECT_EQ(Result(c.statement), c.expected) << c.statement;
}

// Sine and cosine come from the engine's table; the table is within a step
// (2 pi / 1024) of the real function.
TEST_F(MathCommands, SineAndCosineFollowTheTable) {
  for (int32_t a = -7000; a <= 7000; a += 97) {
    const std::string arg = std::to_string(a);
    EXPECT_EQ(Result("sin," + arg), Nearest(double{SinRad(a / 1000.0)} * 1000)) << a;
    EXPECT_EQ(Result("cos," + arg), Nearest(double{CosRad(a / 1000.0)} * 1000)) << a;
    EXPECT_NEAR(Result("sin," + arg), std::sin(a / 1000.0) * 1000, 7) << a;
  }
}

// The arctangent is computed in double at any size of its inputs, over the
// whole circle; the quarter turns and the largest inputs were out of reach
// of the table routine.
TEST_F(MathCommands, ArcTangentAtAnySize) {
  const int32_t values[] = {kMin, kMin + 1, -(1 << 21), -1000, -1, 0, 1, 7, 1 << 21, (1 << 21) + 1, kMax};
  for (int32_t x : values)
    for (int32_t y : values) {
      const std::string statement = "atan," + std::to_string(x) + "," + std::to_string(y);
      double angle = std::atan2(static_cast<double>(y), static_cast<double>(x));
      if (angle < 0) angle += 2 * std::numbers::pi;
      const int32_t expected = x == 0 && y == 0 ? 0 : Nearest(angle * 1000);
      const int32_t got = Result(statement);
      EXPECT_EQ(got, expected) << statement;
      EXPECT_GE(got, 0) << statement;
      EXPECT_LE(got, 6283) << statement;
    }
}

// Results with no 32-bit integer answer the defined values: no number 0,
// beyond the range the nearest bound by the result's sign.
TEST_F(MathCommands, DefinedAnswersWithoutAnIntegerResult) {
  struct TCase {
    const char* statement;
    int32_t expected;
  };
  const TCase cases[] = {
      {"sqrt,-1", 0},
      {"sqrt,-2147483648", 0},
      {"pow,2,31", kMax},
      {"pow,10,100", kMax},
      {"pow,-2,33", kMin},
      {"pow,-10,101", kMin},
      {"pow,0,-1", kMax},  // the infinity of 1 / 0
      {"pow,0,-2147483648", kMax},
      {"pow,2147483647,2147483647", kMax},
      {"pow,-1,2147483647", -1},
      {"pow,0,0", 1},
  };
  for (const TCase& c : cases) EXPECT_EQ(Result(c.statement), c.expected) << c.statement;

  // Next to the tangent's poles the real value runs past the range: look
  // for a whole number of thousandths that close to a pole.
  int32_t beyond = 0;
  for (int64_t k = 0; k < 680000 && !beyond; ++k) {
    const double a = std::nearbyint((k + 0.5) * std::numbers::pi * 1000);
    if (std::fabs(std::tan(a / 1000.0) * 1000) > 3e9) beyond = static_cast<int32_t>(a);
  }
  ASSERT_NE(beyond, 0);
  const double t = std::tan(beyond / 1000.0);
  EXPECT_EQ(Result("tan," + std::to_string(beyond)), t > 0 ? kMax : kMin);
}

TEST_F(MathCommands, RandomNumbersStayBelowTheirBound) {
  SetRandomSeed(12345);
  std::set<int32_t> seen;
  for (int i = 0; i < 600; ++i) {
    const int32_t r = Result("rnd,6");
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 6u);
  for (int i = 0; i < 50; ++i) {
    const int32_t r = Result("rnd");
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 0xFFFFFF);
  }
  EXPECT_EQ(Result("rnd,0"), 0);
  EXPECT_EQ(Result("rnd,-5"), 0);
  EXPECT_EQ(Result("rnd,1"), 0);
}

TEST_F(MathCommands, ClearsTheResultsAndRefusesOtherWords) {
  thread->Results().SetStrVariable("ResultStr", 0, "old");
  thread->Results().SetIntVariable("ResultInt", 1, 99);
  const TCommandOutcome outcome = Command(math_, "sqr,4");
  EXPECT_EQ(outcome.Ints.at(1), 0);
  ASSERT_GE(outcome.Strs.size(), 1u);
  EXPECT_EQ(outcome.Strs[0], "");
  EXPECT_FALSE(Command(math_, "log,4").Taken);
}

}  // namespace
}  // namespace kiv::test
