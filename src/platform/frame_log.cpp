#include "platform/frame_log.h"

#include <cstdlib>

namespace kiv::platform {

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

void TFrameLog::EndFrame() {
  const auto work = std::chrono::steady_clock::now() - begun_;
  std::fprintf(file_, "%lld\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(work).count()));
}

}  // namespace kiv::platform
