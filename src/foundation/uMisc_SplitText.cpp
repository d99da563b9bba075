/*
 * Cuts a Shift-JIS text into items at a one-character delimiter. The delimiter splits only where
 * TSjisNesting's ListStep finds no quote, bracket or brace open, so in a,"b,c",d the middle item
 * is "b,c" with its quotes kept. Blanks may be dropped, "//" may end the text, and the list is
 * padded with empty items up to MinCount.
 */
#include <algorithm>

#include "foundation/uMisc_SjisScan.h"
#include "foundation/uMisc_Text.h"

namespace kiv {

std::vector<std::string> SplitText(std::string_view Delimiter, std::string_view Text, bool SkipBlanks,
                                   bool StopAtComment, int32_t MinCount) {
  std::vector<std::string> items;
  items.reserve(static_cast<size_t>(std::clamp<int32_t>(MinCount, 8, 1024)));

  // The delimiter is one character; an empty one never matches.
  const std::string_view delimiter =
      Delimiter.empty() ? Delimiter : Delimiter.substr(0, SjisCharSize(Delimiter, 0));

  std::string item;
  TSjisNesting nesting;
  std::string_view last;  // the last character read

  size_t i = 0;
  while (i < Text.size()) {
    const std::string_view ch = Text.substr(i, SjisCharSize(Text, i));
    last = ch;
    const char c = ch[0];
    const bool single = ch.size() == 1;
    const bool hasNext = i + 1 < Text.size();

    // A CR LF pair ends an item even inside quotes or brackets, and neither byte is kept.
    if (single && c == '\r' && hasNext && Text[i + 1] == '\n') {
      items.push_back(std::move(item));
      item.clear();
      i += 2;
      continue;
    }
    i += ch.size();
    if (single && SkipBlanks && (c == ' ' || c == '\t')) continue;
    if (single && StopAtComment && c == '/' && hasNext && Text[i] == '/') break;
    if (single) nesting.ListStep(c);
    if (nesting.AtRest() && !delimiter.empty() && ch == delimiter) {
      items.push_back(std::move(item));
      item.clear();
      continue;
    }
    item.append(ch);
  }

  if (!item.empty()) items.push_back(std::move(item));
  // A delimiter as the last character read adds a final empty item, so "a," gives "a" and "".
  if (!delimiter.empty() && last == delimiter) items.emplace_back();
  while (static_cast<int64_t>(items.size()) < MinCount) items.emplace_back();
  return items;
}

}  // namespace kiv
