/*
 * Splits statement text into trimmed arguments and finds bracket contents. Both walk the text with
 * SjisScan, whose callback gets each character and its index and stops the scan by returning true.
 * An index it returns at or past the end means nothing was found. SplitArguments splits only while
 * its TSjisNesting is at rest.
 */
#include "engine/reader/KivSplitArguments.h"

#include "foundation/uMisc_SjisScan.h"

namespace kiv {

// The byte is read unsigned, so bytes from 0x80 up, as in Shift-JIS characters, count as above the
// space and are kept.
std::string_view TrimText(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

void SplitArguments(std::string_view text, char separator, int minCount, std::vector<std::string>& pieces) {
  pieces.clear();
  text = TrimText(text);
  size_t start = 0;
  TSjisNesting nesting;
  SjisScan(text, 0, [&](char c, size_t i) {
    if (c == separator && nesting.AtRest()) {
      pieces.emplace_back(TrimText(text.substr(start, i - start)));
      // The separator itself is skipped, so "a,,b" gives "a", "" and "b".
      start = i + 1;
    } else {
      nesting.StatementStep(c);
    }
    return false;
  });
  // A trailing separator leaves nothing behind it.
  if (start < text.size()) pieces.emplace_back(TrimText(text.substr(start)));
  while (static_cast<int>(pieces.size()) < minCount) pieces.emplace_back();
}

std::vector<std::string> SplitArguments(std::string_view text, char separator, int minCount) {
  std::vector<std::string> pieces;
  SplitArguments(text, separator, minCount, pieces);
  return pieces;
}

std::string_view ExtractBracketContent(std::string_view text, char open, char close) {
  const size_t first = SjisScan(text, 0, [open](char c, size_t) { return c == open; });
  if (first >= text.size()) return {};
  const size_t begin = first + 1;
  size_t end;
  if (open == close) {
    end = SjisScan(text, begin, [close](char c, size_t) { return c == close; });
  } else {
    // The depth starts at 1 for the opening character already passed. In "f(a(b)c)x" the inner
    // pair raises it to 2 and back, and the second ")" ends the content at "a(b)c".
    int depth = 1;
    bool inString = false;
    end = SjisScan(text, begin, [&](char c, size_t) {
      if (c == '"') {
        inString = !inString;
      } else if (!inString) {
        if (c == open) ++depth;
        if (c == close) return --depth == 0;
      }
      return false;
    });
  }
  if (end >= text.size()) return {};
  return text.substr(begin, end - begin);
}

}  // namespace kiv
