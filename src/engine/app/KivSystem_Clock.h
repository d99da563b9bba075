// The multimedia timer read as 64-bit milliseconds: the platform clock wraps
// after 2^32 ms, so its steps are added up into a count that never wraps.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace kiv {

class TFrameClock {
 public:
  int64_t Now() {
    const uint32_t raw = platform::TimeGetTime();
    if (!started_) {
      started_ = true;
      total_ = raw;
    } else {
      total_ += static_cast<uint32_t>(raw - last_);
    }
    last_ = raw;
    return total_;
  }
  // The raw clock reading (TimeGetTime) behind the last Now().
  uint32_t LastRaw() const { return last_; }

 private:
  bool started_ = false;
  uint32_t last_ = 0;
  int64_t total_ = 0;
};

}  // namespace kiv
