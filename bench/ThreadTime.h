// The processor time of the calling thread. On a machine that others share,
// wall time also counts the time spent waiting for a processor, which blurs
// a comparison; the thread's own time does not. Work that runs on other
// threads is not counted: such benchmarks take the minimum wall time of
// their repetitions instead.
#pragma once
#include <time.h>

namespace kiv::bench {

inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The thread's processor time taken by Work().
template <typename Fn>
double ThreadSecondsOf(Fn&& Work) {
  const double start = ThreadSeconds();
  Work();
  return ThreadSeconds() - start;
}

// The wall time taken by Work(), for work shared with other threads, whose
// processor time the calling thread's does not include.
template <typename Fn>
double WallSecondsOf(Fn&& Work) {
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  Work();
  clock_gettime(CLOCK_MONOTONIC, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) +
         static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

}  // namespace kiv::bench
