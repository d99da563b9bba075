// The data checksum and the block scrambler against a memcpy of the same
// bytes (the ceiling of any pass over memory), in GB/s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "PeerRatio.h"
#include "foundation/uMisc_Checksum.h"
#include "foundation/uMisc_Scramble.h"

namespace {

// The fixed seed 1 gives every run and both benchmarks the same bytes; each byte is the low 8 bits
// of one generator output.
std::vector<uint8_t> RandomBytes(size_t size) {
  std::mt19937 random(1);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

void BM_ComputeDataChecksum_vs_memcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const auto source = RandomBytes(size);
  std::vector<uint8_t> copy(size);
  kiv::bench::TPeerRatio ratio;
  for (auto _ : state) {
    // DoNotOptimize keeps the checksum from being dropped as an unused result, so the timed work
    // matches memcpy moving the same size bytes.
    ratio.TimeOurs([&] { benchmark::DoNotOptimize(kiv::ComputeDataChecksum(source.data(), size)); });
    ratio.TimePeer([&] {
      std::memcpy(copy.data(), source.data(), size);
      benchmark::ClobberMemory();
    });
  }
  ratio.Report(state, static_cast<double>(size), 1e9, "GBps", "memcpy");
}

void BM_ScrambleBuffer_vs_memcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  auto buffer = RandomBytes(size);
  std::vector<uint8_t> copy(size);
  // The second argument picks the direction: 0 scrambles, and any nonzero value passes decode as
  // true.
  const bool decode = state.range(1) != 0;
  kiv::bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      // The buffer is scrambled in place, so every iteration after the first works on the previous
      // iteration's output rather than the random bytes.
      kiv::ScrambleBuffer(buffer.data(), size, decode, 0x1234);
      benchmark::ClobberMemory();
    });
    ratio.TimePeer([&] {
      std::memcpy(copy.data(), buffer.data(), size);
      benchmark::ClobberMemory();
    });
  }
  // Size bytes per pass with a scale of 1e9 turn the timings into GBps, reported beside memcpy's.
  ratio.Report(state, static_cast<double>(size), 1e9, "GBps", "memcpy");
}

}  // namespace

// 256 KiB stays in cache; 16 MiB goes to memory.
BENCHMARK(BM_ComputeDataChecksum_vs_memcpy)->Arg(256 << 10)->Arg(16 << 20);
// Each size runs once with decode off (0) and once with it on (1).
BENCHMARK(BM_ScrambleBuffer_vs_memcpy)
    ->Args({256 << 10, 0})
    ->Args({256 << 10, 1})
    ->Args({16 << 20, 0})
    ->Args({16 << 20, 1});
