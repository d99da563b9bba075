// Frame pacing of the engine's real loop at 40 fps on the machine's clock:
// how far each frame start lands from its 25 ms boundary (p50 and p99 of the
// interval error) and how much processor time an idle engine takes, against
// the peer of a plain sleep until each deadline (std::this_thread::sleep_until).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/app/KivSystemLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 120;  // 3 s at 40 fps

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TResult {
  double p50 = 0, p99 = 0, cpu = 0;
};

// Interval errors in ms of the frame starts, and the processor share.
template <class RunOneFrame>
TResult Measure(RunOneFrame runOneFrame) {
  std::vector<Clock::time_point> starts;
  starts.reserve(kFrames + 1);
  const double cpu0 = CpuSeconds();
  const auto wall0 = Clock::now();
  for (int i = 0; i <= kFrames; ++i) {
    runOneFrame();
    starts.push_back(Clock::now());
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  const double cpu = CpuSeconds() - cpu0;
  std::vector<double> errors;
  for (size_t i = 1; i < starts.size(); ++i)
    errors.push_back(
        std::fabs(std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count() - 25.0));
  std::sort(errors.begin(), errors.end());
  TResult r;
  r.p50 = errors[errors.size() / 2];
  r.p99 = errors[std::min(errors.size() - 1, errors.size() * 99 / 100)];
  r.cpu = 100.0 * cpu / wall;
  return r;
}

// The engine's own loop (an idle engine without a script running RunFrame)
// and the peer (sleeping until each 25 ms deadline), measured one after the
// other in the same run; the ratios compare the engine with the peer.
void BM_FramePacing40fps(benchmark::State& state) {
  kiv::InitSystemSettings();
  kiv::SystemSettings.FPSLimit = 40;
  kiv::TKivSystem engine(nullptr);
  engine.Setup(nullptr);
  engine.Start();
  engine.RunFrame();
  // Without a game the start script cannot run and the engine shows its
  // error screen, which keeps a slower pace: take it back to running.
  kiv::ErrorPending = false;
  engine.StopMode = kiv::stNone;
  TResult ours, peer;
  for (auto _ : state) {
    ours = Measure([&] { engine.RunFrame(); });
    auto deadline = Clock::now();
    peer = Measure([&] {
      deadline += std::chrono::milliseconds(25);
      std::this_thread::sleep_until(deadline);
    });
  }
  if (engine.StopMode != kiv::stNone) state.SkipWithError("the engine left the running state");
  state.counters["jitter_p50_ms"] = ours.p50;
  state.counters["jitter_p99_ms"] = ours.p99;
  state.counters["cpu_percent"] = ours.cpu;
  state.counters["sleep_until_p50_ms"] = peer.p50;
  state.counters["sleep_until_p99_ms"] = peer.p99;
  state.counters["sleep_until_cpu_percent"] = peer.cpu;
  state.counters["p99_ours/sleep_until"] = peer.p99 > 0 ? ours.p99 / peer.p99 : 0;
}
BENCHMARK(BM_FramePacing40fps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
