// Helpers for the variable-table and evaluator tests: the error lines logged
// while a test runs, and the system's messages written in UTF-8.
#pragma once
#include <string>
#include <vector>

namespace kiv::test {

// Forgets the lines logged so far (call at the start of a test).
void ResetLoggedLines();
// The messages logged since the last reset or take, without the "[ERROR]:"
// prefix of the log line, and forgets them.
std::vector<std::string> TakeLoggedMessages();

// A UTF-8 text as Shift-JIS bytes.
std::string Sjis(const std::string& utf8);

}  // namespace kiv::test
