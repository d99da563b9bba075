#include "engine/reader/KivReader_Text.h"

#include <algorithm>

#include "foundation/uMisc_SjisScan.h"

namespace kiv {

std::string StripScriptComments(std::string_view Line, bool& InBlockComment) {
  std::string out;
  StripScriptComments(Line, InBlockComment, out);
  return out;
}

void StripScriptComments(std::string_view Line, bool& InBlockComment, std::string& Out) {
  // Most lines hold neither a tab nor a comment mark: outside a block
  // comment they stay as they are. (A two-byte character's second byte is
  // never a tab, "/" or "*".)
  if (!InBlockComment && std::none_of(Line.begin(), Line.end(), [](char c) {
        return c == '\t' || c == '/' || c == '*';
      })) {
    Out.append(Line);
    return;
  }
  bool inQuote = false;
  const size_t n = Line.size();
  size_t i = 0;
  while (i < n) {
    const char c = Line[i];
    if (IsSjisLeadByte(c)) {
      const size_t size = SjisCharSize(Line, i);
      if (!InBlockComment) Out.append(Line.substr(i, size));
      i += size;
      continue;
    }
    if (c == '\t') {
      ++i;
      continue;
    }
    if (c == '"') {
      inQuote = !inQuote;
      if (!InBlockComment) Out.push_back(c);
      ++i;
      continue;
    }
    if (!inQuote && i + 1 < n) {
      const char d = Line[i + 1];
      if (c == '/' && d == '/') break;
      if (c == '/' && d == '*') {
        InBlockComment = true;
        i += 2;
        continue;
      }
      if (c == '*' && d == '/') {
        InBlockComment = false;
        i += 2;
        continue;
      }
    }
    if (!InBlockComment) Out.push_back(c);
    ++i;
  }
}

size_t FindStatementEnd(std::string_view Text, size_t From) {
  // A lead byte in the last position ends the scan like the end of the text.
  TSjisNesting nesting;
  int backslashes = 0;
  return SjisScan(Text, From, [&](char c, size_t) {
    if (c == '\\' && nesting.Braces == 0 && !nesting.InQuote) return ++backslashes == 2;
    nesting.StatementStep(c);
    return false;
  });
}

std::string_view TrimScriptText(std::string_view Text) {
  size_t begin = 0;
  size_t end = Text.size();
  while (begin < end && static_cast<unsigned char>(Text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= 32) --end;
  return Text.substr(begin, end - begin);
}

}  // namespace kiv
