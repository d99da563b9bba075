#include "foundation/ErrorLogLib.h"

#include <mutex>

#include "foundation/ErrorPending.h"
#include "platform/files.h"

namespace kiv {

std::atomic<bool> ErrorPending{false};

namespace {

constexpr std::string_view kErrorLogFile = "ERRORLOG.txt";

std::mutex gLogMutex;
std::vector<std::string> gLines;
bool gFileWrites = true;  // guarded by gLogMutex

// The innermost hold of this thread.
thread_local TErrorLogHold* gHold = nullptr;

}  // namespace

void LogError(std::string_view Message) {
  if (gHold) {
    gHold->held_.emplace_back(Message);
    return;
  }
  ErrorPending = true;
  std::string line = "[ERROR]:";
  line.append(Message);
  AppendErrorLogLine(line);
}

void AppendErrorLogLine(std::string_view Line) {
  std::lock_guard lock(gLogMutex);
  gLines.emplace_back(Line);
  if (!gFileWrites) return;
  std::string record(Line);
  record.append("\r\n");
  // A file that cannot be written loses nothing but the file copy: the line
  // stays in the list. A file deleted during the run is made again by the
  // append, so later lines are not lost.
  if (gLines.size() == 1)
    platform::WriteGameFile(kErrorLogFile, record);
  else
    platform::AppendGameFile(kErrorLogFile, record);
}

void ClearErrorLog() {
  std::lock_guard lock(gLogMutex);
  gLines.clear();
}

void SetErrorLogFileWrites(bool on) {
  std::lock_guard lock(gLogMutex);
  gFileWrites = on;
}

std::vector<std::string> ErrorLogLines() {
  std::lock_guard lock(gLogMutex);
  return gLines;
}

TErrorLogHold::TErrorLogHold() : outer_(gHold) {
  gHold = this;
}

TErrorLogHold::~TErrorLogHold() {
  Release();
}

void TErrorLogHold::End() {
  if (!active_) return;
  active_ = false;
  // Holds end in the reverse order of their start (they live on the stack).
  gHold = outer_;
}

void TErrorLogHold::Release() {
  End();
  std::vector<std::string> held = std::move(held_);
  held_.clear();
  for (const std::string& message : held) LogError(message);
}

void TErrorLogHold::Drop() {
  End();
  held_.clear();
}

}  // namespace kiv
