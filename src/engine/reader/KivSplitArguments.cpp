#include "engine/reader/KivSplitArguments.h"

#include "foundation/uMisc_Sjis.h"

namespace kiv {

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
  int braces = 0;
  int brackets = 0;
  bool inString = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsSjisLeadByte(static_cast<unsigned char>(c))) {
      i += 2;
      continue;
    }
    if (c == '{') {
      ++braces;
    } else if (c == '}') {
      --braces;
    } else if (braces == 0) {
      if (c == '"') {
        inString = !inString;
      } else if (!inString) {
        if (c == '[' || c == '(')
          ++brackets;
        else if (c == ']' || c == ')')
          --brackets;
        else if (c == separator && brackets == 0) {
          pieces.emplace_back(TrimText(text.substr(start, i - start)));
          start = i + 1;
        }
      }
    }
    ++i;
  }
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
  size_t i = 0;
  while (i < text.size() && text[i] != open) i += IsSjisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  if (i >= text.size()) return {};
  const size_t begin = ++i;
  int depth = 1;
  bool inString = false;
  while (i < text.size()) {
    const char c = text[i];
    if (IsSjisLeadByte(static_cast<unsigned char>(c))) {
      i += 2;
      continue;
    }
    if (open == close) {
      if (c == close) return text.substr(begin, i - begin);
    } else if (c == '"') {
      inString = !inString;
    } else if (!inString) {
      if (c == open) {
        ++depth;
      } else if (c == close && --depth == 0) {
        return text.substr(begin, i - begin);
      }
    }
    ++i;
  }
  return {};
}

}  // namespace kiv
