/*
 * Sleeping advances the fake time and adds the same amount to the sleep total.
 */
#include "support/fakes/test_clock.h"

namespace kiv::platform {

void TTestClock::Sleep(uint32_t ms) {
  now_ += ms;
  slept_ += ms;
}

}  // namespace kiv::platform
