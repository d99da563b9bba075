// The main of a benchmark program whose benchmarks set a minimum time of
// their own: it registers them only after it has seen the command line, so
// that a --benchmark_min_time given there wins (a benchmark's own minimum
// time would override the flag).
#pragma once
#include <benchmark/benchmark.h>

#include <string_view>

namespace kiv::bench {

// Calls registerAll(true) when the command line gives no minimum time (the
// benchmarks may then set their own), registerAll(false) otherwise, and runs
// the benchmarks.
inline int RunWithOwnMinTime(int argc, char** argv, void (*registerAll)(bool ownMinTime)) {
  bool minTimeGiven = false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--benchmark_min_time")) minTimeGiven = true;
  registerAll(!minTimeGiven);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kiv::bench
