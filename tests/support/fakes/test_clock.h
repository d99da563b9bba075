// A clock for tests that moves only when told to. Sleeping advances it by the
// time asked, so code that waits for a moment returns at once with the time
// on. Install it with platform::TClockOverride.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace kiv::platform {

class TTestClock : public TClock {
 public:
  explicit TTestClock(uint32_t start = 0) : now_(start) {}
  uint32_t Now() override { return now_; }
  void Sleep(uint32_t ms) override;
  void Advance(uint32_t ms) { now_ += ms; }
  void Set(uint32_t now) { now_ = now; }
  // Total of all sleeps so far.
  uint64_t Slept() const { return slept_; }

 private:
  std::atomic<uint32_t> now_;
  std::atomic<uint64_t> slept_{0};
};

}  // namespace kiv::platform
