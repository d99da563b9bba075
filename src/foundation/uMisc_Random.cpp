#include "foundation/uMisc_Random.h"

#include "foundation/uMisc_RandomClock.h"

namespace kiv {

namespace {
// Starts at 0 until the main window seeds it.
std::uint32_t randomSeed = 0;
}  // namespace

std::uint32_t RandomSeed() {
  return randomSeed;
}

void SetRandomSeed(std::uint32_t seed) {
  randomSeed = seed;
}

std::uint32_t RandomBelow(std::uint32_t n) {
  randomSeed = NextRandomSeed(randomSeed);
  return ScaleRandomSeed(randomSeed, n);
}

std::uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // The system clock counts from midnight UTC (1970-01-01) without leap
  // seconds, so the time of day is the remainder of whole days.
  const auto ms = duration_cast<milliseconds>(moment.time_since_epoch()).count();
  constexpr long long msPerDay = 24LL * 60 * 60 * 1000;
  long long ofDay = ms % msPerDay;
  if (ofDay < 0) ofDay += msPerDay;
  return static_cast<std::uint32_t>(ofDay);
}

void Randomize() {
  randomSeed = MillisecondsSinceMidnightUtc(std::chrono::system_clock::now());
}

}  // namespace kiv
