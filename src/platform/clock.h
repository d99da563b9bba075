// The engine's millisecond clock and sleep (the multimedia timer of the
// original platform). Everything reads time through the current clock, which
// a test can replace with a clock it steps by hand (tests/support/fakes).
#pragma once
#include <cstdint>

namespace kiv::platform {

class TClock {
 public:
  virtual ~TClock() = default;
  // Milliseconds from an arbitrary start; wraps around after 2^32 ms.
  virtual uint32_t Now() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Sleeps until Now() reads `deadline` (returns at once when it has
  // passed: a deadline more than half the clock's range ahead counts as
  // passed). This one steps in 1 ms sleeps.
  virtual void SleepUntil(uint32_t deadline) {
    while (static_cast<int32_t>(deadline - Now()) > 0) Sleep(1);
  }
};

// The machine's steady clock (never goes back when the date is changed).
TClock& SystemClock();
// The clock the engine reads: the system clock unless one was installed.
TClock& CurrentClock();

// `timeGetTime` and `Sleep`, through the current clock.
uint32_t TimeGetTime();
void Sleep(uint32_t ms);
void SleepUntil(uint32_t deadline);

// Installs a clock for the life of the object, then puts the earlier one back.
class TClockOverride {
 public:
  explicit TClockOverride(TClock& clock);
  ~TClockOverride();
  TClockOverride(const TClockOverride&) = delete;
  TClockOverride& operator=(const TClockOverride&) = delete;

 private:
  TClock* previous_;
};

}  // namespace kiv::platform
