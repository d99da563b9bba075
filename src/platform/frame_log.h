// A log of the engine's own work per frame, for measuring it on the real
// program: when the environment variable KIV_FRAME_LOG names a file, each
// frame's work (from the end of its wait to the end of the frame) is
// written to it as one line "<elapsed us> <processor us>": the time that
// passed, and the processor time the window's thread spent in it, which
// does not grow when other programs take the processor. Without the
// variable nothing is timed or written.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace kiv::platform {

class TFrameLog {
 public:
  // The log the environment asks for, or nullptr (also when the file
  // cannot be opened; that is said once on standard error).
  static std::unique_ptr<TFrameLog> FromEnvironment();
  explicit TFrameLog(std::FILE* file) : file_(file) {}
  ~TFrameLog();
  TFrameLog(const TFrameLog&) = delete;
  TFrameLog& operator=(const TFrameLog&) = delete;

  void BeginFrame();
  // Writes the times since BeginFrame.
  void EndFrame();

 private:
  std::FILE* file_;
  std::chrono::steady_clock::time_point begun_;
  int64_t begunCpuNs_ = 0;
};

}  // namespace kiv::platform
