// Message text is Shift-JIS text with inline tags in square brackets. These
// helpers cut it into tokens (a character, or a whole tag) and read a tag's
// fields; the message window and the message log share them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uMisc_Sjis.h"

namespace kiv {

// The token at Pos: one character (two bytes after a lead byte), or, at a
// "[", everything up to its "]". Nested: brackets inside count, so that the
// matching "]" ends the tag (the window's rule); otherwise the first "]"
// ends it (the log's rule). A text that ends first ends the token. An empty
// view at the end of the text. A character is answered inline (it is a
// step of every character typed); a tag by NextTagToken, Text[Pos] being
// its "[".
std::string_view NextTagToken(std::string_view Text, size_t Pos, bool Nested);
inline std::string_view NextMessageToken(std::string_view Text, size_t Pos, bool Nested) {
  if (Pos >= Text.size()) return {};
  if (Text[Pos] != '[') return Text.substr(Pos, SjisCharSize(Text, Pos));
  return NextTagToken(Text, Pos, Nested);
}

// Whether a token is a tag.
inline bool IsTagToken(std::string_view Token) {
  return !Token.empty() && Token[0] == '[';
}

// A tag token trimmed of blanks, its first and last character dropped.
std::string_view StripBrackets(std::string_view Token);

// A tag's fields: the stripped token cut at "," (not inside inner
// brackets, parentheses, braces or quotes, so that a tag's text may hold
// tags of its own); at least one (the name, empty for "[]").
std::vector<std::string> TagFields(std::string_view Token);

// The same fields as views into the token, without copies: the first
// kKept are kept, Count counts them all (at least one).
struct TTagFieldViews {
  static constexpr size_t kKept = 4;
  std::array<std::string_view, kKept> Kept{};
  size_t Count = 0;
  // Field I; empty past the kept ones.
  std::string_view operator[](size_t I) const { return I < kKept ? Kept[I] : std::string_view{}; }
};
TTagFieldViews TagFieldViews(std::string_view Token);

// The packed code of a tag name as the window compares it (lower-cased,
// four bytes of seven bits, first byte lowest).
int32_t TagCode(std::string_view Name);
constexpr int32_t TagCodeOf(std::string_view Name) {
  int32_t code = 0;
  for (size_t i = 0; i < Name.size() && i < 4; ++i) code |= int32_t(uint8_t(Name[i]) & 0x7F) << (8 * i);
  return code;
}

// Whether the set holds the character: the set is read character by
// character, so a trail byte never matches a one-byte character.
bool SjisCharInSet(std::string_view Set, std::string_view Char);

// The same answer from tables: a bit per one-byte character, and a row of
// 256 bits of trail bytes per lead byte that the set uses. The tables are
// built again whenever the set text differs from the one they were built
// from, so the set may be changed freely between questions.
class TSjisCharSet {
 public:
  bool Contains(std::string_view Set, std::string_view Char);

 private:
  using TBits = std::array<uint64_t, 4>;
  static bool Has(const TBits& Bits, uint8_t B) { return (Bits[B >> 6] >> (B & 63)) & 1; }
  void Build(std::string_view Set);
  std::string text_;
  TBits single_{};
  std::array<uint8_t, 256> leadRow_{};  // 0: no two-byte character with this lead byte, else row + 1
  std::vector<TBits> rows_;
};

// A tag argument as an integer: optional blanks and sign, then decimal
// digits or "$" and hexadecimal digits; Default for anything else.
int32_t TagInteger(std::string_view Text, int32_t Default);

}  // namespace kiv
