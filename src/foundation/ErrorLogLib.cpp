#include "foundation/ErrorLogLib.h"

#include <mutex>

#include "platform/files.h"

namespace kiv {

std::atomic<bool> ErrorPending{false};

namespace {

constexpr std::string_view kErrorLogFile = "ERRORLOG.txt";

std::mutex gLogMutex;
std::vector<std::string> gLines;

}  // namespace

void LogError(std::string_view Message) {
  ErrorPending = true;
  std::string line = "[ERROR]:";
  line.append(Message);
  AppendErrorLogLine(line);
}

void AppendErrorLogLine(std::string_view Line) {
  std::lock_guard lock(gLogMutex);
  gLines.emplace_back(Line);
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

std::vector<std::string> ErrorLogLines() {
  std::lock_guard lock(gLogMutex);
  return gLines;
}

}  // namespace kiv
