#include "platform/frame_log.h"

#include <time.h>

#include <cstdlib>

namespace kiv::platform {
namespace {

int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

std::unique_ptr<TFrameLog> TFrameLog::FromEnvironment() {
  const char* path = std::getenv("KIV_FRAME_LOG");
  if (!path || !*path) return nullptr;
  std::FILE* file = std::fopen(path, "w");
  if (!file) {
    std::fprintf(stderr, "kiv: cannot write the frame log %s\n", path);
    return nullptr;
  }
  // A line at a time, so that a measuring script can read the frames of a
  // stretch of play while the program runs.
  std::setvbuf(file, nullptr, _IOLBF, 0);
  return std::make_unique<TFrameLog>(file);
}

TFrameLog::~TFrameLog() {
  std::fclose(file_);
}

void TFrameLog::BeginFrame() {
  begun_ = std::chrono::steady_clock::now();
  begunCpuNs_ = ThreadCpuNs();
}

void TFrameLog::EndFrame() {
  const auto elapsed = std::chrono::steady_clock::now() - begun_;
  const int64_t cpuNs = ThreadCpuNs() - begunCpuNs_;
  std::fprintf(file_, "%lld %lld\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()),
               static_cast<long long>(cpuNs / 1000));
}

}  // namespace kiv::platform
