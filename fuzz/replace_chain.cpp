// Arbitrary replacement rules over arbitrary script lines, with the real
// regular-expression library behind the expression rules. The bytes before
// the first zero are the rules, one a line: a kind digit, the pattern, a
// tab and the replacement; the first two rule lines may instead set the
// text-line prefix ("P...") and the empty-line text ("E..."). The bytes
// after the zero are the script. Every statement must be read, each read
// moving on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/reader/BRegExpLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"

namespace {

constexpr size_t kMaxInput = 4096;

std::string gScript;

void Install() {
  static const bool installed = [] {
    kiv::fuzz::Check(kiv::LoadBregExpDLL("DLL\\BREGEXP.dll"));
    kiv::SetScriptFileSource([](std::string_view name, std::string& resolved, std::string* bytes) {
      if (!kiv::SjisSameText(name, "main.s")) return false;
      resolved = std::string(name);
      if (bytes != nullptr) *bytes = gScript;
      return true;
    });
    return true;
  }();
  (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Install();
  kiv::ClearErrorLog();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view rules = input.substr(0, zero);
  gScript.assign(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));

  kiv::TKivReader reader;
  size_t start = 0;
  while (start < rules.size()) {
    size_t stop = rules.find('\n', start);
    if (stop == std::string_view::npos) stop = rules.size();
    const std::string_view line = rules.substr(start, stop - start);
    start = stop + 1;
    if (line.empty()) continue;
    if (line[0] == 'P') {
      reader.SetTextLinePrefix(line.substr(1));
    } else if (line[0] == 'E') {
      reader.SetEmptyLinePrefix(line.substr(1));
    } else {
      const size_t tab = line.find('\t');
      const std::string_view pattern = line.substr(1, tab == std::string_view::npos ? line.npos : tab - 1);
      const std::string_view replacement = tab == std::string_view::npos ? "" : line.substr(tab + 1);
      reader.AddRule(pattern, replacement, line[0] - '0');
    }
  }
  kiv::fuzz::Check(reader.TextLinePrefix().size() < 128 && reader.EmptyLinePrefix().size() < 128);
  reader.LoadScript("main.s", true);
  while (!reader.AtEnd()) {
    const int32_t line = reader.CurrentLine();
    const int32_t column = reader.Column();
    reader.ReadStatement();
    kiv::fuzz::Check(reader.CurrentLine() > line ||
                     (reader.CurrentLine() == line && reader.Column() > column));
  }
  return 0;
}
