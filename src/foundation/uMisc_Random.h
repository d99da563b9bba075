// The process-wide pseudo-random generator: a 32-bit linear congruential
// generator (seed := seed x 134775813 + 1, modulo 2^32). A draw below n is
// the high 32 bits of the 64-bit product n x seed, taken after the step.
// The main window seeds it once from the clock; tests set the seed to replay
// a sequence. Used on the window's thread only.
#pragma once
#include <cstdint>

namespace kiv {

// One step of the generator.
constexpr std::uint32_t NextRandomSeed(std::uint32_t seed) {
  return seed * 134775813u + 1u;
}
// The draw below n that a (stepped) seed gives: 0..n-1, and 0 for n = 0.
constexpr std::uint32_t ScaleRandomSeed(std::uint32_t seed, std::uint32_t n) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * seed) >> 32);
}

std::uint32_t RandomSeed();
void SetRandomSeed(std::uint32_t seed);

// Steps the generator and answers a value 0..n-1 (0 when n is 0).
std::uint32_t RandomBelow(std::uint32_t n);

// Seeds the generator from the milliseconds since midnight (UTC) of now
// (MillisecondsSinceMidnightUtc in uMisc_RandomClock.h).
void Randomize();

}  // namespace kiv
