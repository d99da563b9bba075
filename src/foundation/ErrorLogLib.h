// The error log: script commands, the interpreter and the engine's load and
// save operations report a failure with one line here. The lines of this run
// are kept in memory and written to "ERRORLOG.txt" in the program folder,
// which holds the lines since the program started or since the log was last
// cleared. Logging never shows a dialog and never fails.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// LogError raises ErrorPending (foundation/ErrorPending.h); the engine reads
// it after each script step, shows its script-error screen and clears it.

// Logs "[ERROR]:" followed by Message (taken as it stands, "%" included)
// and raises ErrorPending.
void LogError(std::string_view Message);

// Adds Line to the list and writes it with CR LF to "ERRORLOG.txt": the
// first line of the list empties the file first, later lines are appended.
// Does not raise ErrorPending (the script thread adds context lines with it).
void AppendErrorLogLine(std::string_view Line);

// Empties the list, so that the next line starts the file afresh.
void ClearErrorLog();

// Whether the lines go to "ERRORLOG.txt" as well as to the list: on at the
// start. A program that reads the list and has no use for the file (a fuzz
// run, for which every line would be a checked disk write) turns it off;
// the lines are kept and ErrorPending is raised as before.
void SetErrorLogFileWrites(bool on);

// The lines logged since the start or the last clear, in order.
std::vector<std::string> ErrorLogLines();

// While a hold lives, the errors its thread logs with LogError are kept
// aside in it: they reach neither the list nor the file, and ErrorPending
// stays as it was. A check whose failure is reported as a whole (a save
// file that is read and checked before it is loaded) holds the errors of
// its parts; when the check passes they are logged as usual, when it fails
// the caller reports the failure once and drops them. Holds nest; the
// destructor logs what was neither released nor dropped.
class TErrorLogHold {
 public:
  TErrorLogHold();
  ~TErrorLogHold();
  TErrorLogHold(const TErrorLogHold&) = delete;
  TErrorLogHold& operator=(const TErrorLogHold&) = delete;

  // The messages held, as given to LogError.
  const std::vector<std::string>& Held() const { return held_; }
  // Ends the hold and logs the held messages.
  void Release();
  // Ends the hold and forgets the held messages.
  void Drop();

 private:
  friend void LogError(std::string_view Message);
  void End();
  std::vector<std::string> held_;
  TErrorLogHold* outer_ = nullptr;
  bool active_ = true;
};

}  // namespace kiv
