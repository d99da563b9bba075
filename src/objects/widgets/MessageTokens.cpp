#include "objects/widgets/MessageTokens.h"

#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_SjisScan.h"
#include "foundation/uMisc_Text.h"

namespace kiv {

namespace {

// Cuts a tag token as SplitText(",", StripBrackets(Token)) does, in one
// walk: the token trimmed of blanks, the fields are what lies between its
// first character and its last (the brackets), cut at "," outside double
// quotes and brackets of every kind, and at each CR LF; a last "," (even
// one inside brackets) leaves an empty field after it. Take gets each field as a view into Token; the
// answer is how many there were (0 when nothing lies between).
template <typename F>
size_t ForEachTagField(std::string_view Token, F&& Take) {
  size_t first = 0, last = Token.size();
  while (first < last && (Token[first] == ' ' || Token[first] == '\t')) ++first;
  while (last > first && (Token[last - 1] == ' ' || Token[last - 1] == '\t')) --last;
  if (last - first < 2) return 0;
  const std::string_view t = Token.substr(first, last - first);
  size_t count = 0, start = 1, i = 1;
  bool lastComma = false;
  TSjisNesting nesting;
  auto cut = [&](size_t End, size_t Next) {
    Take(t.substr(start, End - start));
    ++count;
    start = i = Next;
  };
  // i is always a character's start before the last one's.
  for (;;) {
    const size_t size = SjisCharSize(t, i);
    if (i + size >= t.size()) break;  // the last character: the fields end before it
    // A "," read last leaves an empty field, even one inside brackets.
    lastComma = size == 1 && t[i] == ',';
    if (size == 1) {
      const char c = t[i];
      if (c == '\r' && i + 2 < t.size() && t[i + 1] == '\n') {  // the LF is not the last character
        cut(i, i + 2);
        continue;
      }
      nesting.ListStep(c);
      if (c == ',' && nesting.AtRest()) {
        cut(i, i + 1);
        continue;
      }
    }
    i += size;
  }
  if (start < i) {
    Take(t.substr(start, i - start));
    ++count;
  }
  if (lastComma) {
    Take(std::string_view{});
    ++count;
  }
  return count;
}

}  // namespace

std::string_view NextTagToken(std::string_view Text, size_t Pos, bool Nested) {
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
  std::vector<std::string> fields;
  ForEachTagField(Token, [&](std::string_view Field) { fields.emplace_back(Field); });
  if (fields.empty()) fields.emplace_back();  // "[]": a tag without a name
  return fields;
}

TTagFieldViews TagFieldViews(std::string_view Token) {
  TTagFieldViews fields;
  fields.Count = ForEachTagField(Token, [&](std::string_view Field) {
    if (fields.Count < TTagFieldViews::kKept) fields.Kept[fields.Count++] = Field;
  });
  if (fields.Count == 0) fields.Count = 1;  // "[]": a tag without a name
  return fields;
}

int32_t TagCode(std::string_view Name) {
  // Only the first four bytes count. While they are one-byte characters
  // below 0x80, lower-casing (in either mode) turns "A".."Z" into
  // "a".."z" and nothing else: no copy is needed.
  int32_t code = 0;
  for (size_t i = 0; i < Name.size() && i < 4; ++i) {
    uint8_t c = uint8_t(Name[i]);
    if (c >= 0x80) return PackFourCharCode(SjisLowerCase(Name));
    if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    code |= int32_t(c) << (8 * i);
  }
  return code;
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

bool TSjisCharSet::Contains(std::string_view Set, std::string_view Char) {
  if (Set != text_) Build(Set);
  if (Char.size() == 1) return Has(single_, uint8_t(Char[0]));
  if (Char.size() != 2) return false;
  const uint8_t row = leadRow_[uint8_t(Char[0])];
  return row != 0 && Has(rows_[row - 1], uint8_t(Char[1]));
}

void TSjisCharSet::Build(std::string_view Set) {
  text_.assign(Set);
  single_ = {};
  leadRow_ = {};
  rows_.clear();
  auto set = [](TBits& Bits, uint8_t B) { Bits[B >> 6] |= uint64_t{1} << (B & 63); };
  for (size_t i = 0; i < Set.size();) {
    const size_t size = SjisCharSize(Set, i);
    const uint8_t first = uint8_t(Set[i]);
    if (size == 1) {
      set(single_, first);
    } else {
      if (leadRow_[first] == 0) {
        rows_.emplace_back();
        leadRow_[first] = uint8_t(rows_.size());  // lead bytes are fewer than 255
      }
      set(rows_[leadRow_[first] - 1], uint8_t(Set[i + 1]));
    }
    i += size;
  }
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
