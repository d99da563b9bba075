// The clock side of the pseudo-random generator (uMisc_Random.h): the value
// Randomize seeds it with. Apart from the generator so that its many users
// do not pull in <chrono>.
#pragma once
#include <chrono>
#include <cstdint>

namespace kiv {

// The milliseconds since the last midnight (UTC) of a moment: 0..86399999.
std::uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point moment);

}  // namespace kiv
