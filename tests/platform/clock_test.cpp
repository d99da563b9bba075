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

// Sleeping until a reading wakes once the clock shows it, never before; a
// reading already passed (also across the wrap) returns at once.
TEST(Clock, SleepUntilWakesAtTheReadingAndNotBefore) {
  for (uint32_t ahead : {1u, 3u, 7u}) {
    const uint32_t deadline = SystemClock().Now() + ahead;
    SystemClock().SleepUntil(deadline);
    EXPECT_GE(static_cast<int32_t>(SystemClock().Now() - deadline), 0) << ahead;
  }
  // (A sleep that never ends shows as the test timing out.)
  SystemClock().SleepUntil(SystemClock().Now() - 5);
  SystemClock().SleepUntil(SystemClock().Now() + 0x80000001u);  // more than half the range: passed

  TTestClock clock(0xFFFFFFFEu);
  TClockOverride use(clock);
  SleepUntil(3);  // across the wrap
  EXPECT_EQ(TimeGetTime(), 3u);
  EXPECT_EQ(clock.Slept(), 5u);
  SleepUntil(1);
  EXPECT_EQ(clock.Slept(), 5u);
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
