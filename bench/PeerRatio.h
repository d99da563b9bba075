// Times our routine and its peer on the same bytes in one benchmark loop and
// reports both rates and their ratio as counters. Both sides are timed by the
// thread's processor time, so other processes' load does not enter the ratio.
#pragma once
#include <benchmark/benchmark.h>

#include <string>

#include "ThreadTime.h"

namespace kiv::bench {

class TPeerRatio {
 public:
  template <typename Fn>
  void TimeOurs(Fn&& fn) {
    ours_ += Time(fn);
  }
  template <typename Fn>
  void TimePeer(Fn&& fn) {
    peer_ += Time(fn);
  }
  // Unit: bytes per unit (1e9 for GB/s, 1e6 for MB/s), named in the counters.
  void Report(benchmark::State& state, double bytesPerIteration, double unit, const std::string& unitName,
              const std::string& peerName) {
    const double total = bytesPerIteration * static_cast<double>(state.iterations());
    const double oursRate = ours_ > 0 ? total / ours_ / unit : 0;
    const double peerRate = peer_ > 0 ? total / peer_ / unit : 0;
    state.counters["ours_" + unitName] = oursRate;
    state.counters[peerName + "_" + unitName] = peerRate;
    state.counters["ours/" + peerName] = peerRate > 0 ? oursRate / peerRate : 0;
  }

 private:
  template <typename Fn>
  static double Time(Fn& fn) {
    return ThreadSecondsOf(fn);
  }

  double ours_ = 0;
  double peer_ = 0;
};

}  // namespace kiv::bench
