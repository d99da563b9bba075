// The sound device's mixer against real time: one 10 ms period (441 frames)
// of 16 playing buffers, reported as the share of one core it takes
// ("core_percent", goal under 1). The buffers mix like a busy scene: looping
// 44.1 kHz stereo at several volumes and pans, and 22.05 kHz mono played
// at other frequencies (which are resampled).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio.h"

namespace {

using namespace kiv::platform;

void BM_Mix16BuffersPerPeriod(benchmark::State& state) {
  auto device = TAudioDevice::CreateManual();
  std::vector<std::shared_ptr<TAudioBuffer>> buffers;
  for (int i = 0; i < 16; ++i) {
    TAudioFormat format;
    if (i % 2) {
      format.Rate = 22050;
      format.Channels = 1;
    }
    const uint32_t size = 65536;
    uint32_t result = 0;
    auto buffer = device->CreateBuffer(format, size, &result);
    void* region1;
    void* region2;
    uint32_t bytes1, bytes2;
    buffer->Lock(0, size, &region1, &bytes1, &region2, &bytes2);
    auto* samples = static_cast<int16_t*>(region1);
    for (uint32_t s = 0; s < bytes1 / 2; ++s)
      samples[s] = static_cast<int16_t>(8000 * std::sin(s * 0.05 * (i + 1)));
    buffer->Unlock();
    buffer->SetVolume(-100 * i);
    buffer->SetPan(1000 * (i - 8));
    if (i % 4 == 1) buffer->SetFrequency(30000);
    buffer->Play(true);
    buffers.push_back(buffer);
  }
  std::vector<int16_t> out(TAudioDevice::kPeriodFrames * 2);
  for (auto _ : state) {
    device->Render(out.data(), TAudioDevice::kPeriodFrames);
    benchmark::DoNotOptimize(out.data());
  }
  // Processor time over the sound's own time (10 ms a period), in percent:
  // the rate's inverse of the seconds of sound mixed, in hundredths.
  state.counters["core_percent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.01 / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix16BuffersPerPeriod)->Unit(benchmark::kMicrosecond);

}  // namespace
