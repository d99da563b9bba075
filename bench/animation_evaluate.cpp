// Evaluating 100 layers of 50 keys each at a new clock per frame, against
// a plain peer doing the same interpolation on the same keys in one run
// (AnimationPeer.h): a binary search for the key, then every field through
// its key's easing curve, bytes and colour channels rounded ("peer").
// Goal: under 100 us per frame.
// Counters: ours_us and peer_us per frame, ours/peer the ratio of the
// rates (1: as fast).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AnimationPeer.h"
#include "ThreadTime.h"
#include "graphics/animation/AnimationBmpLib.h"

namespace kiv {
namespace {

constexpr int kLayers = 100, kKeys = 50;

// Keys 40 ms apart with every interpolation mode and curve in turn.
std::vector<std::unique_ptr<TABMPLayer10>> MakeLayers() {
  std::vector<std::unique_ptr<TABMPLayer10>> layers;
  uint32_t random = 12345;
  auto next = [&random] {
    random = random * 1103515245u + 12345u;
    return random >> 16;
  };
  for (int l = 0; l < kLayers; ++l) {
    auto layer = std::make_unique<TABMPLayer10>();
    layer->SetKeyCount(0);
    layer->Keys.resize(kKeys);
    for (int k = 0; k < kKeys; ++k) {
      TABMPKey& key = layer->Keys[k];
      key.Time = k * 40;
      key.Kind = static_cast<uint8_t>(2 + (l % 3) * 2);
      key.X = static_cast<int16_t>(next() % 1280);
      key.Y = static_cast<int16_t>(next() % 720);
      key.Width = static_cast<int16_t>(50 + next() % 200);
      key.Height = static_cast<int16_t>(50 + next() % 200);
      key.Angle = static_cast<int16_t>(next() % 360);
      key.Opacity = static_cast<uint8_t>(next());
      key.MulColor = next() * 65537u & 0xFFFFFF;
      key.GeometryMode = static_cast<uint8_t>(1 + (l + k) % 5);
      key.ColorMode = static_cast<uint8_t>(1 + (l + k) % 5);
      key.SourceMode = 1;
      key.GeometryCurve = static_cast<uint8_t>(60 + next() % 80);
    }
    layers.push_back(std::move(layer));
  }
  return layers;
}

// The thread's processor time since Start (a bench::ThreadSeconds()).
double Seconds(double Start) { return bench::ThreadSeconds() - Start; }

void BM_EvaluateLayers(benchmark::State& State) {
  const auto layers = MakeLayers();
  TABMPLayerState state;
  bench::TPeerLayerState peerState;
  TKeyStack stack;
  double ours = 0, peer = 0;
  float clock = 0;
  for (auto _ : State) {
    // A new clock each frame, 16.7 ms on, wrapping round the 2 s of keys.
    clock += 16.7f;
    if (clock > kKeys * 40) clock -= kKeys * 40;
    double start = bench::ThreadSeconds();
    stack.Clear();
    for (const auto& layer : layers) {
      TAnimationBMP::EvaluateLayer(*layer, state, clock);
      stack.ApplyTop(state);
      benchmark::DoNotOptimize(state);
    }
    ours += Seconds(start);
    start = bench::ThreadSeconds();
    for (const auto& layer : layers) {
      bench::PeerEvaluate(*layer, clock, peerState);
      benchmark::DoNotOptimize(peerState);
    }
    peer += Seconds(start);
  }
  const double frames = static_cast<double>(State.iterations());
  State.counters["ours_us"] = ours / frames * 1e6;
  State.counters["peer_us"] = peer / frames * 1e6;
  State.counters["ours/peer"] = ours > 0 ? peer / ours : 0;
}
BENCHMARK(BM_EvaluateLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv
