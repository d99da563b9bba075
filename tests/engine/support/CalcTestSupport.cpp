/*
 * Test helpers over the shared error log: one clears it, one hands back its lines with a leading
 * "[ERROR]:" removed and then clears it, and one converts UTF-8 to Shift-JIS.
 */
#include "engine/support/CalcTestSupport.h"

#include "foundation/ErrorLogLib.h"
#include "platform/codepage.h"

namespace kiv::test {

void ResetLoggedLines() {
  ClearErrorLog();
}

std::vector<std::string> TakeLoggedMessages() {
  static const std::string kPrefix = "[ERROR]:";
  std::vector<std::string> messages;
  for (const std::string& line : ErrorLogLines())
    messages.push_back(line.compare(0, kPrefix.size(), kPrefix) == 0 ? line.substr(kPrefix.size()) : line);
  ClearErrorLog();
  return messages;
}

std::string Sjis(const std::string& utf8) {
  return platform::Utf8ToSjis(utf8);
}

}  // namespace kiv::test
