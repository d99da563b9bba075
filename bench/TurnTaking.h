// The measuring loop the drawing benchmarks share: ours, the peer and a
// memory-copy ceiling each work on a set of their own from a pool, taking
// turns at going first so that none gains from what another left in the
// caches or the prefetchers. A cold pool is large enough that every set
// comes from memory again.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "ThreadTime.h"

namespace kiv::bench {

template <typename Fn>
double WallSeconds(Fn&& Work) {
  const auto start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pool at a time (built as TPool(W, H, Cold)), kept while the
// benchmarks of one size and cache state run one after another.
template <class TPool>
TPool& CachedPool(int32_t W, int32_t H, bool Cold) {
  static std::unique_ptr<TPool> pool;
  static int32_t width = 0, height = 0;
  static bool cold = false;
  if (!pool || width != W || height != H || cold != Cold) {
    pool.reset();
    pool = std::make_unique<TPool>(W, H, Cold);
    width = W;
    height = H;
    cold = Cold;
  }
  return *pool;
}

// Runs the loop over the pool's sets (its `NextIteration()` and
// `At(iteration, user)` for users 0, 1, 2) with our time (the thread's
// processor time, which other processes' load does not inflate) as the
// iteration time, and reports the peer's and the ceiling's time against ours as
// "vs_pixman" and "vs_memcpy".
template <class TPool, class FOurs, class FPeer, class FCeiling>
void RunInTurns(benchmark::State& State, TPool& Pool, FOurs&& Ours, FPeer&& Peer, FCeiling&& Ceiling) {
  double ours = 0, peer = 0, ceiling = 0;
  for (auto _ : State) {
    const size_t iteration = Pool.NextIteration();
    auto& a = Pool.At(iteration, 0);
    auto& b = Pool.At(iteration, 1);
    auto& c = Pool.At(iteration, 2);
    double mine = 0;
    for (int turn = 0; turn < 3; ++turn) {
      switch ((iteration + turn) % 3) {
        case 0:
          mine = ThreadSecondsOf([&] { Ours(a); });
          break;
        case 1:
          peer += ThreadSecondsOf([&] { Peer(b); });
          break;
        default:
          ceiling += ThreadSecondsOf([&] { Ceiling(c); });
      }
    }
    benchmark::DoNotOptimize(a.Dst.ScanLine(0)[0]);
    State.SetIterationTime(mine);
    ours += mine;
  }
  State.counters["vs_pixman"] = peer / ours;
  State.counters["vs_memcpy"] = ceiling / ours;
}

}  // namespace kiv::bench
