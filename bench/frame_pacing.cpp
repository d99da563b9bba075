// Frame pacing of the engine's real loop at 40 fps on the machine's clock:
// how far each frame start lands from its 25 ms boundary (p50, p99 and
// p99.9 of the interval error) and how much processor time an idle engine
// takes, against the peer of a plain sleep until each deadline
// (std::this_thread::sleep_until). The peer runs alone, after the engine and
// its threads are gone. A full run times 2000 frames a side (50 s each); a
// brief run (a --benchmark_min_time on the command line) times 120.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "OwnMinTimeMain.h"
#include "engine/app/KivSystemLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TResult {
  double p50 = 0, p99 = 0, p999 = 0, cpu = 0;
};

// Interval errors in ms of the frame starts, and the processor share.
template <class RunOneFrame>
TResult Measure(int Frames, RunOneFrame runOneFrame) {
  std::vector<Clock::time_point> starts;
  starts.reserve(size_t(Frames) + 1);
  const double cpu0 = CpuSeconds();
  const auto wall0 = Clock::now();
  for (int i = 0; i <= Frames; ++i) {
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
  const auto at = [&](double fraction) {
    return errors[std::min(errors.size() - 1, size_t(double(errors.size()) * fraction))];
  };
  TResult r;
  r.p50 = at(0.5);
  r.p99 = at(0.99);
  r.p999 = at(0.999);
  r.cpu = 100.0 * cpu / wall;
  return r;
}

// The engine's own loop (an idle engine without a script running RunFrame),
// then the peer (sleeping until each 25 ms deadline) once the engine is
// gone; the ratios compare the engine with the peer.
void FramePacing40fps(benchmark::State& state, int Frames) {
  TResult ours, peer;
  bool left = false;
  for (auto _ : state) {
    {
      kiv::InitSystemSettings();
      kiv::SystemSettings.FPSLimit = 40;
      auto engine = std::make_unique<kiv::TKivSystem>(nullptr);
      engine->Setup(nullptr);
      engine->Start();
      engine->RunFrame();
      // Without a game the start script cannot run and the engine shows its
      // error screen, which keeps a slower pace: take it back to running.
      kiv::ErrorPending = false;
      engine->StopMode = kiv::stNone;
      ours = Measure(Frames, [&] { engine->RunFrame(); });
      left = engine->StopMode != kiv::stNone;
    }
    auto deadline = Clock::now();
    peer = Measure(Frames, [&] {
      deadline += std::chrono::milliseconds(25);
      std::this_thread::sleep_until(deadline);
    });
  }
  if (left) state.SkipWithError("the engine left the running state");
  state.counters["frames"] = Frames;
  state.counters["jitter_p50_ms"] = ours.p50;
  state.counters["jitter_p99_ms"] = ours.p99;
  state.counters["jitter_p999_ms"] = ours.p999;
  state.counters["cpu_percent"] = ours.cpu;
  state.counters["sleep_until_p50_ms"] = peer.p50;
  state.counters["sleep_until_p99_ms"] = peer.p99;
  state.counters["sleep_until_p999_ms"] = peer.p999;
  state.counters["sleep_until_cpu_percent"] = peer.cpu;
  state.counters["p99_ours/sleep_until"] = peer.p99 > 0 ? ours.p99 / peer.p99 : 0;
}

void RegisterAll(bool ownMinTime) {
  const int frames = ownMinTime ? 2000 : 120;
  benchmark::RegisterBenchmark("BM_FramePacing40fps",
                               [frames](benchmark::State& state) { FramePacing40fps(state, frames); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) { return kiv::bench::RunWithOwnMinTime(argc, argv, RegisterAll); }
