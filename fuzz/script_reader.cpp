// Loads arbitrary bytes as a script (which may include itself, directly or
// through a second name, so that include cycles and the load limit are
// reached) and reads every statement, first from the top and then from the
// first label. Every read must move on by at least one byte of its line or
// by one line, and no statement may be longer than the line it came from.
// A script without includes must load as the lines that splitting and
// stripping it line by line into new strings give (the reader strips the
// main file where its bytes lie).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/reader/KivReader_Text.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"

namespace {

std::string gInput;

void InstallSource() {
  static const bool installed = [] {
    kiv::SetScriptFileSource([](std::string_view name, std::string& resolved, std::string* bytes) {
      if (!kiv::SjisSameText(name, "main.s") && !kiv::SjisSameText(name, "dir\\inc.s")) return false;
      resolved = std::string(name);
      if (bytes != nullptr) *bytes = gInput;
      return true;
    });
    return true;
  }();
  (void)installed;
}

// The lines of a script without includes, stripped one by one.
void CheckLinesWithoutIncludes(const kiv::TKivReader& reader) {
  std::vector<std::string> lines;
  bool inBlockComment = false;
  bool includes = false;
  kiv::ForEachScriptLine(gInput, [&](std::string_view line) {
    lines.push_back(kiv::StripScriptComments(line, inBlockComment));
    if (kiv::TrimScriptText(lines.back()).substr(0, 3) == "@@@") includes = true;
  });
  if (includes) return;
  if (static_cast<size_t>(reader.LineCount()) != lines.size()) __builtin_trap();
  for (size_t i = 0; i < lines.size(); ++i)
    if (reader.Line(static_cast<int32_t>(i)) != lines[i]) __builtin_trap();
}

void ReadToEnd(kiv::TKivReader& reader) {
  while (!reader.AtEnd()) {
    const int32_t line = reader.CurrentLine();
    const int32_t column = reader.Column();
    const std::string statement = reader.ReadStatement();
    if (statement.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    if (statement.size() > reader.CurrentLineText().size()) __builtin_trap();
    const bool movedOn =
        reader.CurrentLine() > line || (reader.CurrentLine() == line && reader.Column() > column);
    if (!movedOn) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallSource();
  gInput.assign(reinterpret_cast<const char*>(data), size);
  kiv::ClearErrorLog();

  kiv::TKivReader reader;
  reader.AddRule("a", "bb", kiv::kReplacePlain);
  reader.SetTextLinePrefix("\\m ");
  reader.LoadScript("main.s", true);
  CheckLinesWithoutIncludes(reader);
  ReadToEnd(reader);
  if (reader.LabelCount() > 0) {
    const std::string label = reader.Label(0).Name;
    if (!reader.Seek(label, 0, 0)) __builtin_trap();
    // The label line itself may be changed by the rules; it is read anyway.
    ReadToEnd(reader);
    reader.PositionText();
  }
  kiv::ClearErrorLog();
  return 0;
}
