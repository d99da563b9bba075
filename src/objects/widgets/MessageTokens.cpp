#include "objects/widgets/MessageTokens.h"

#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"

namespace kiv {

std::string_view NextMessageToken(std::string_view Text, size_t Pos, bool Nested) {
  if (Pos >= Text.size()) return {};
  if (Text[Pos] != '[') return Text.substr(Pos, SjisCharSize(Text, Pos));
  int32_t depth = 0;
  size_t i = Pos;
  while (i < Text.size()) {
    const char c = Text[i];
    const size_t size = SjisCharSize(Text, i);
    i += size;
    if (size != 1) continue;
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (!Nested || --depth == 0) break;
    }
  }
  return Text.substr(Pos, i - Pos);
}

std::string_view StripBrackets(std::string_view Token) {
  size_t first = 0, last = Token.size();
  while (first < last && (Token[first] == ' ' || Token[first] == '\t')) ++first;
  while (last > first && (Token[last - 1] == ' ' || Token[last - 1] == '\t')) --last;
  Token = Token.substr(first, last - first);
  if (Token.size() < 2) return {};
  // The last character may be two bytes when the tag ran to the end of an
  // unclosed text; drop it whole.
  size_t end = 1;
  size_t lastChar = 1;
  while (end < Token.size()) {
    lastChar = end;
    end += SjisCharSize(Token, end);
  }
  return Token.substr(1, lastChar - 1);
}

std::vector<std::string> TagFields(std::string_view Token) {
  std::vector<std::string> fields = SplitText(",", StripBrackets(Token));
  if (fields.empty()) fields.emplace_back();  // "[]": a tag without a name
  return fields;
}

int32_t TagCode(std::string_view Name) {
  return PackFourCharCode(SjisLowerCase(Name));
}

bool SjisCharInSet(std::string_view Set, std::string_view Char) {
  if (Char.empty()) return false;
  for (size_t i = 0; i < Set.size();) {
    const size_t size = SjisCharSize(Set, i);
    if (Set.substr(i, size) == Char) return true;
    i += size;
  }
  return false;
}

int32_t TagInteger(std::string_view Text, int32_t Default) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  size_t end = Text.size();
  while (end > i && (Text[end - 1] == ' ' || Text[end - 1] == '\t')) --end;
  bool negative = false;
  if (i < end && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  const bool hex = i < end && Text[i] == '$';
  if (hex) ++i;
  if (i == end) return Default;
  uint64_t value = 0;
  for (; i < end; ++i) {
    const char c = Text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = uint32_t(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = uint32_t(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = uint32_t(c - 'A' + 10);
    else
      return Default;
    value = value * (hex ? 16 : 10) + digit;
    // Hexadecimal takes the 32 bits as they stand; decimal stays in range.
    if (hex ? value > 0xFFFFFFFFu : value > 0x80000000u) return Default;
  }
  if (!hex && !negative && value > 0x7FFFFFFF) return Default;
  const uint32_t bits = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

}  // namespace kiv
