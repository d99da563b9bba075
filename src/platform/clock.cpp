/*
 * Implements the engine's millisecond clock over std::chrono::steady_clock. An atomic pointer
 * chooses which TClock the free functions TimeGetTime, Sleep and SleepUntil forward to; while it
 * is null they use the one TSystemClock. A TClockOverride swaps its clock in when built and puts
 * the earlier pointer back when destroyed, so nested overrides must end in the reverse order they
 * began.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace kiv::platform {
namespace {

class TSystemClock : public TClock {
 public:
  uint32_t Now() override {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps only the low 32 bits of the millisecond count, which is where the wrap after 2^32 ms
    // comes from.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // One sleep to the instant the millisecond count turns to `deadline`,
  // rather than a series of 1 ms sleeps that each overshoot it.
  void SleepUntil(uint32_t deadline) override {
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    // Unsigned subtraction read as signed handles the wrap: now 0xFFFFFFFE and deadline 3 give
    // ahead 5, a 5 ms sleep; a passed deadline gives ahead ≤ 0 and no sleep.
    const int32_t ahead = static_cast<int32_t>(deadline - static_cast<uint32_t>(now.count()));
    if (ahead > 0) std::this_thread::sleep_until(steady_clock::time_point(now + milliseconds(ahead)));
  }
};

TSystemClock gSystemClock;
std::atomic<TClock*> gCurrentClock{nullptr};

}  // namespace

TClock& SystemClock() {
  return gSystemClock;
}

TClock& CurrentClock() {
  TClock* clock = gCurrentClock.load();
  return clock ? *clock : gSystemClock;
}

uint32_t TimeGetTime() {
  return CurrentClock().Now();
}
void Sleep(uint32_t ms) {
  CurrentClock().Sleep(ms);
}
void SleepUntil(uint32_t deadline) {
  CurrentClock().SleepUntil(deadline);
}

// exchange installs the clock and returns the one it replaces in a single atomic step.
TClockOverride::TClockOverride(TClock& clock) : previous_(gCurrentClock.exchange(&clock)) {}
TClockOverride::~TClockOverride() {
  gCurrentClock = previous_;
}

}  // namespace kiv::platform
