// The error log: script commands, the interpreter and the engine's load and
// save operations report a failure with one line here. The lines of this run
// are kept in memory and written to "ERRORLOG.txt" in the program folder,
// which holds the lines since the program started or since the log was last
// cleared. Logging never shows a dialog and never fails.
#pragma once
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Raised by LogError; the engine reads it after each script step, shows its
// script-error screen and clears it.
extern std::atomic<bool> ErrorPending;

// Logs "[ERROR]:" followed by Message (taken as it stands, "%" included)
// and raises ErrorPending.
void LogError(std::string_view Message);

// Adds Line to the list and writes it with CR LF to "ERRORLOG.txt": the
// first line of the list empties the file first, later lines are appended.
// Does not raise ErrorPending (the script thread adds context lines with it).
void AppendErrorLogLine(std::string_view Line);

// Empties the list, so that the next line starts the file afresh.
void ClearErrorLog();

// The lines logged since the start or the last clear, in order.
std::vector<std::string> ErrorLogLines();

}  // namespace kiv
