// Line-level text rules of the script reader: cutting a file into lines,
// removing comments and tabs, and finding where a statement ends. Every
// routine steps over a Shift-JIS character as a whole, so a second byte that
// happens to be "\", "/", "*", "{" or a quote is never taken for one.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Calls Line for each line of Text; CR LF, LF and CR each end a line, and a
// line break at the very end starts no further line.
template <typename F>
void ForEachScriptLine(std::string_view Text, F&& Line) {
  size_t start = 0;
  const size_t n = Text.size();
  size_t i = 0;
  while (i < n) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      Line(Text.substr(start, i - start));
      i += (c == '\r' && i + 1 < n && Text[i + 1] == '\n') ? 2 : 1;
      start = i;
      continue;
    }
    ++i;
  }
  if (start < n) Line(Text.substr(start));
}

// Removes "//" line comments, "/* */" block comments and every tab from one
// line. Quotes protect comment marks; the quote state starts fresh on each
// line, while InBlockComment carries over from line to line.
std::string StripScriptComments(std::string_view Line, bool& InBlockComment);
// The same, appending the stripped line to Out.
void StripScriptComments(std::string_view Line, bool& InBlockComment, std::string& Out);

// The byte position, at or after From, where the statement starting at
// From ends: just before the second backslash that stands outside quotes at
// brace depth 0, else the end of the text.
size_t FindStatementEnd(std::string_view Text, size_t From);

// Text without leading and trailing bytes of code 32 or below.
std::string_view TrimScriptText(std::string_view Text);

}  // namespace kiv
