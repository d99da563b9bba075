// The mixers against real time, each reported as the share of one core it
// takes ("core_percent"):
// - the sound device's mixer: one 10 ms period (441 frames) of 16 playing
//   buffers (goal under 1). The buffers mix like a busy scene: looping
//   44.1 kHz stereo at several volumes and pans, and 22.05 kHz mono played
//   at other frequencies (which are resampled); and one device call while
//   only the music's streaming buffer plays (idle with music).
// - the stream mixer: one mix request of 16 streaming decoders into half of
//   the default 131072-byte streaming buffer, against that half's play time
//   (371.5 ms): plain, all with equaliser and gain control, and decoders
//   that jump at loop points every second (goal under 10 with equaliser and
//   gain control).
// And the WAVE loader's widening to 44.1 kHz 16-bit stereo against memcpy of
// the same output bytes ("ours/memcpy", goal at least 0.5: within 2x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PeerRatio.h"
#include "foundation/uMisc_Stream.h"
#include "platform/audio.h"
#include "sound/OggData.h"
#include "sound/OggPlayerLib.h"
#include "sound/uWaveLoader.h"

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

// Idle with music: one device call (kDeviceFrames frames) while only the
// looping 44.1 kHz stereo streaming buffer plays and Stopped other buffers
// (sounds loaded but silent) wait, against the call's own sound time.
void BM_MixIdleMusicPerDeviceCall(benchmark::State& state) {
  auto device = TAudioDevice::CreateManual();
  std::vector<std::shared_ptr<TAudioBuffer>> buffers;
  const int stopped = static_cast<int>(state.range(0));
  for (int i = 0; i <= stopped; ++i) {
    const uint32_t size = i == 0 ? 131072 : 16384;
    uint32_t result = 0;
    auto buffer = device->CreateBuffer(TAudioFormat{}, size, &result);
    void* region1;
    void* region2;
    uint32_t bytes1, bytes2;
    buffer->Lock(0, size, &region1, &bytes1, &region2, &bytes2);
    auto* samples = static_cast<int16_t*>(region1);
    for (uint32_t s = 0; s < bytes1 / 2; ++s) samples[s] = static_cast<int16_t>(8000 * std::sin(s * 0.05));
    buffer->Unlock();
    if (i == 0) buffer->Play(true);
    buffers.push_back(buffer);
  }
  std::vector<int16_t> out(TAudioDevice::kDeviceFrames * 2);
  for (auto _ : state) {
    device->Render(out.data(), TAudioDevice::kDeviceFrames);
    benchmark::DoNotOptimize(out.data());
  }
  const double callSeconds = static_cast<double>(TAudioDevice::kDeviceFrames) / kAudioOutputRate;
  state.counters["core_percent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * callSeconds / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixIdleMusicPerDeviceCall)->ArgName("stopped")->Arg(0)->Arg(32)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> OggFixture(const char* name) {
  std::ifstream file(std::string(KIV_BUILD_DIR) + "/fixtures/ogg/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

enum TStreamKind { kPlainStreams = 0, kEqualizerAndAGC = 1, kLoopJumps = 2 };

void BM_StreamMix16Decoders(benchmark::State& state) {
  constexpr size_t kBufferSize = 131072;
  constexpr double kHalfSeconds = kBufferSize / 2 / 176400.0;
  if (!kiv::VorbisDllLoaded() && !kiv::LoadVorbisDll("DLL\\wuvorbis.dll")) {
    state.SkipWithError("no DLL/wuvorbis.so");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  // Three minutes of noise, or four one-second tones looping from 2 s back
  // to 1 s for ever.
  const auto bytes = OggFixture(kind == kLoopJumps ? "seg_forever.ogg" : "music_3min.ogg");
  if (bytes.empty()) {
    state.SkipWithError("no Ogg fixture");
    return;
  }
  kiv::TOggPlayer player(kBufferSize, 16);
  std::vector<std::unique_ptr<kiv::TOggData>> decoders;
  for (int i = 0; i < 16; ++i) {
    auto decoder = std::make_unique<kiv::TOggData>(kBufferSize);
    decoder->Open(std::make_unique<kiv::TMemoryStream>(bytes));
    decoder->SetVolume(0.25, 0);
    if (kind == kEqualizerAndAGC) {
      decoder->SetEqualizer4(0, 1.0f, 0.6f, 0.8f, 1.0f);
      decoder->SetAGCLevel(1.0);
    }
    // Each at another place, so that loop jumps fall in different mixes.
    decoder->SeekTime(kind == kLoopJumps ? 0.06 * i : 10.0 * i);
    decoder->Play(true);
    player.SetChannel(i, decoder.get());
    decoders.push_back(std::move(decoder));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(player.MixNextHalf());
    benchmark::DoNotOptimize(player.GetMixBuffer());
  }
  state.counters["core_percent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kHalfSeconds / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamMix16Decoders)
    ->ArgName("kind")
    ->Arg(kPlainStreams)
    ->Arg(kEqualizerAndAGC)
    ->Arg(kLoopJumps)
    ->Unit(benchmark::kMillisecond);

void BM_WaveWidening(benchmark::State& state) {
  kiv::TWaveFormat format;
  format.Channels = static_cast<int32_t>(state.range(0));
  format.Rate = static_cast<int32_t>(state.range(1));
  format.BitsPerSample = static_cast<int32_t>(state.range(2));
  // Five seconds of output.
  const size_t frames = static_cast<size_t>(5 * 44100 / format.Repeat());
  std::vector<uint8_t> source(frames * static_cast<size_t>(format.SourceFrameBytes()));
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
  const size_t outBytes = frames * 4 * static_cast<size_t>(format.Repeat());
  std::vector<int16_t> out(outBytes / 2);
  std::vector<uint8_t> copySource(outBytes, 1);
  std::vector<uint8_t> copy(outBytes);
  // Both destinations touched once, so that neither pays for first faults.
  kiv::ConvertWaveSamplesFast(source.data(), frames, format, out.data());
  std::memcpy(copy.data(), copySource.data(), outBytes);
  kiv::bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] { kiv::ConvertWaveSamplesFast(source.data(), frames, format, out.data()); });
    benchmark::DoNotOptimize(out.data());
    ratio.TimePeer([&] { std::memcpy(copy.data(), copySource.data(), outBytes); });
    benchmark::DoNotOptimize(copy.data());
  }
  ratio.Report(state, static_cast<double>(outBytes), 1e9, "GB/s", "memcpy");
}
BENCHMARK(BM_WaveWidening)
    ->ArgNames({"channels", "rate", "bits"})
    ->Args({2, 44100, 16})
    ->Args({1, 44100, 16})
    ->Args({2, 22050, 16})
    ->Args({1, 22050, 16})
    ->Args({2, 44100, 8})
    ->Args({1, 22050, 8})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
