// Data path text: the plain form of a data-file name and the script test.
#include <vector>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

void NormaliseDataPath(std::string_view Name, std::string& Result) {
  Result.clear();
  Result.reserve(Name.size());
  bool afterSeparator = false;
  for (size_t i = 0; i < Name.size();) {
    const size_t size = SjisCharSize(Name, i);
    if (size == 1 && (Name[i] == '/' || Name[i] == '\\')) {
      // No leading separator, and one separator for a run of them.
      if (!Result.empty() && !afterSeparator) Result += '\\';
      afterSeparator = true;
    } else {
      Result.append(Name.substr(i, size));
      afterSeparator = false;
    }
    i += size;
  }
  if (Result.find("..") == std::string::npos) return;

  // The parts between separators (after the loop above, every "\\" that is
  // a character of its own). Each ".." takes the part before it away with
  // itself, unless that part is a ".." that could not be taken away either.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < Result.size(); i += SjisCharSize(Result, i)) {
    if (Result[i] != '\\') continue;
    parts.push_back(Result.substr(start, i - start));
    start = i + 1;
  }
  parts.push_back(Result.substr(start));
  std::vector<std::string> kept;
  for (std::string& part : parts) {
    if (part == ".." && !kept.empty() && kept.back() != "..")
      kept.pop_back();
    else
      kept.push_back(std::move(part));
  }
  Result.clear();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) Result += '\\';
    Result += kept[i];
  }
}

std::string NormaliseDataPath(std::string_view Name) {
  std::string result;
  NormaliseDataPath(Name, result);
  return result;
}

bool IsScriptFileName(std::string_view Name) {
  // The extension runs from the last "." of the last path component.
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < Name.size(); i += SjisCharSize(Name, i)) {
    const char c = Name[i];
    if (c == '\\' || c == '/' || c == ':')
      dot = std::string_view::npos;
    else if (c == '.')
      dot = i;
  }
  if (dot == std::string_view::npos || Name.size() - dot != 2) return false;
  return Name[dot + 1] == 's' || Name[dot + 1] == 'S';
}

}  // namespace kiv
