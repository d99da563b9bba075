// 100 players of a 10-layer animation, each advanced by one 60 Hz frame and
// drawn into the compositor's queue (no pixels), against a plain peer in the
// same run doing the same interpolation and drawing work (AnimationPeer.h):
// the same layers by binary search and their keys' curves, queued as the
// same solid quads, placed and turned ("peer"). Goal: under 0.5 ms per frame.
// Counters: ours_us and peer_us per frame, ours/peer the ratio of the rates
// (1: as fast). The queue holds 256 commands; later quads are refused by the
// compositor for both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AnimationPeer.h"
#include "ThreadTime.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"

namespace kiv {
namespace {

constexpr int kPlayers = 100, kLayers = 10, kKeys = 20;
constexpr size_t kPlayersPerQueue = 25;

void Fill(TABMPMotion10& Motion, uint32_t Seed) {
  uint32_t random = Seed;
  auto next = [&random] {
    random = random * 1103515245u + 12345u;
    return random >> 16;
  };
  Motion.SetLayerCount(kLayers);
  for (auto& layer : Motion.Layers) {
    layer->Keys.resize(kKeys);
    for (int k = 0; k < kKeys; ++k) {
      TABMPKey& key = layer->Keys[size_t(k)];
      key = TABMPKey();
      key.Time = k * 100;
      key.Kind = 1;
      key.X = static_cast<int16_t>(next() % 1200);
      key.Y = static_cast<int16_t>(next() % 680);
      key.Width = static_cast<int16_t>(20 + next() % 60);
      key.Height = static_cast<int16_t>(20 + next() % 60);
      key.Opacity = static_cast<uint8_t>(next());
      key.GeometryMode = 1;
      key.ColorMode = 1;
    }
    layer->Keys.back().Action = 1;  // loops
  }
}

// The thread's processor time since Start (a bench::ThreadSeconds()).
double Seconds(double Start) { return bench::ThreadSeconds() - Start; }

void BM_PlayersPerFrame(benchmark::State& State) {
  std::vector<std::unique_ptr<TAnimationBMP>> players;
  for (int p = 0; p < kPlayers; ++p) {
    players.push_back(std::make_unique<TAnimationBMP>());
    Fill(*players.back()->Data()->Motions[0], 1000u + static_cast<uint32_t>(p));
    players.back()->SetMotion(0);
  }
  TARGB8888CellDraw out;
  out.SetSize(1280, 720);
  double ours = 0, peer = 0;
  float clock = 0;
  bench::TPeerLayerState peerState;
  for (auto _ : State) {
    double start = bench::ThreadSeconds();
    for (size_t p = 0; p < players.size(); ++p) {
      // A queue holds 256 commands: 25 players of 10 layers at a time, so
      // every quad is queued, not refused.
      if (p % kPlayersPerQueue == 0) out.ResetQueue();
      auto& player = players[p];
      player->Step(16.7f, false, 0);
      player->DrawAt(&out, 255, 0, 0, 0, 0xFFFFFF, 0);
    }
    benchmark::DoNotOptimize(out.CommandCount);
    ours += Seconds(start);

    clock += 16.7f;
    if (clock >= (kKeys - 1) * 100) clock -= (kKeys - 1) * 100;
    start = bench::ThreadSeconds();
    for (size_t p = 0; p < players.size(); ++p) {
      if (p % kPlayersPerQueue == 0) out.ResetQueue();
      for (const auto& layer : players[p]->Data()->Motions[0]->Layers) {
        bench::PeerEvaluate(*layer, clock, peerState);
        bench::PeerDrawSolid(out, peerState, 0, 0, 0);
      }
    }
    benchmark::DoNotOptimize(out.CommandCount);
    peer += Seconds(start);
  }
  const double frames = static_cast<double>(State.iterations());
  State.counters["ours_us"] = ours / frames * 1e6;
  State.counters["peer_us"] = peer / frames * 1e6;
  State.counters["ours/peer"] = ours > 0 ? peer / ours : 0;
}
BENCHMARK(BM_PlayersPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv
