#include "platform/clock.h"

#include <gtest/gtest.h>

#include "support/fakes/test_clock.h"

namespace kiv::platform {
namespace {

TEST(Clock, SystemClockIsSteadyMilliseconds) {
  uint32_t before = SystemClock().Now();
  SystemClock().Sleep(20);
  uint32_t elapsed = SystemClock().Now() - before;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 2000u);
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
