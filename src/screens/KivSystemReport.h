// The system report of the settings forms: what the program is, how the
// player set it up and what the machine has (as the system-information
// library answers), one line each, in sections.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct TSystemData;

// Answers a question of the system-information library; empty when it has
// no answer.
using TSystemInfoSource = std::function<std::string(std::string_view query)>;

// The loaded library's answer ("Get"); empty when no library is loaded.
std::string LibrarySystemInfo(std::string_view query);

// The source's answer when it is not empty, else the default text.
std::string GetSystemInfoValue(std::string_view query, std::string_view defaultText,
                               const TSystemInfoSource& source = LibrarySystemInfo);

// What the report says of the program itself (Shift-JIS).
struct TSystemReportFacts {
  std::string Date;           // today, as yyyy/mm/dd
  std::string Title;          // the application title
  std::string ProgramPath;    // the program's full file name
  std::string ScriptVersion;  // the version text the game's script gave
  // False before any script has run (the start-up form): the report then
  // has no script-version line.
  bool ScriptRan = true;
};
// The facts of the running program.
TSystemReportFacts CurrentSystemReportFacts();

// The report's lines, in order. A question the source does not answer
// shows "N/A" (sizes 0 MB).
std::vector<std::string> BuildSystemReportLines(const TSystemData& settings, const TSystemReportFacts& facts,
                                                const TSystemInfoSource& source = LibrarySystemInfo);

}  // namespace kiv
