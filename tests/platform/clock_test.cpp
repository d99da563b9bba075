#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/fakes/test_clock.h"

namespace kiv::platform {
namespace {

// Milliseconds: at least the time slept, and no more than the machine's
// steady clock saw pass around the two readings (however busy the machine).
TEST(Clock, SystemClockIsSteadyMilliseconds) {
  const auto outerStart = std::chrono::steady_clock::now();
  uint32_t before = SystemClock().Now();
  SystemClock().Sleep(20);
  uint32_t elapsed = SystemClock().Now() - before;
  const auto outer =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - outerStart);
  EXPECT_GE(elapsed, 20u);
  // (+1: each reading is cut down to its whole millisecond.)
  EXPECT_LE(elapsed, static_cast<uint64_t>(outer.count()) + 1);
}

TEST(Clock, TestClockMovesOnlyWhenStepped) {
  TTestClock clock(0xFFFFFFF0u);
  {
    TClockOverride use(clock);
    EXPECT_EQ(TimeGetTime(), 0xFFFFFFF0u);
    clock.Advance(0x20);
    EXPECT_EQ(TimeGetTime(), 0x10u);  // wraps like the 32-bit counter
    Sleep(15);
    EXPECT_EQ(TimeGetTime(), 0x1Fu);
    EXPECT_EQ(clock.Slept(), 15u);
    TTestClock inner(7);
    {
      TClockOverride nested(inner);
      EXPECT_EQ(TimeGetTime(), 7u);
    }
    EXPECT_EQ(&CurrentClock(), &clock);
  }
  EXPECT_EQ(&CurrentClock(), &SystemClock());
}

}  // namespace
}  // namespace kiv::platform
