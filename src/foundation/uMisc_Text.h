// Text utilities on Shift-JIS strings: the splitter behind settings values,
// script arguments and paths, the boolean parser, the full-/half-width
// converters offered to scripts, four-character codes, the nibble hex codec
// and a sign test. The character rules are those of uMisc_Sjis.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uMisc_Color.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

// Cuts Text at Delimiter (its first character, one or two bytes), outside
// double quotes and outside "{}", "()" and "[]". A CR LF always ends an item.
// SkipBlanks drops every space and TAB (inside quotes too); StopAtComment
// ends the text at "//" (inside quotes too). Items keep their quotes,
// brackets and inner spaces. A text whose last character read is the
// delimiter gets one empty item more; the list is padded with empty items to
// MinCount.
std::vector<std::string> SplitText(std::string_view Delimiter, std::string_view Text, bool SkipBlanks = false,
                                   bool StopAtComment = false, int32_t MinCount = 0);

// An integer as settings and layout files hold it: leading spaces, a sign,
// then decimal digits, or hexadecimal digits after "$" (and, with
// CHexPrefixes, after "0x" or "x" in either case). Decimal values must fit
// the signed type of Bits (32 or 64); hexadecimal ones may use all its bits
// and read as negative when the top one is set. Nothing for anything else,
// an empty text or one out of range.
std::optional<int64_t> ParseIntegerText(std::string_view Text, int Bits, bool CHexPrefixes);

// "TRUE" gives true and "FALSE" false, in any mix of cases; anything else
// gives Default.
bool ParseBoolText(std::string_view S, bool Default);

// Single-byte characters become their full-width forms (a half-width kana
// followed by a voiced or semi-voiced mark becomes one voiced kana); those
// outside the table become the full-width space. Two-byte characters stay.
std::string HalfToFullWidth(std::string_view S);
// Two-byte characters of the table become their single-byte forms (voiced
// kana become a kana and its mark); every other two-byte character becomes
// one space. Single-byte characters stay.
std::string FullToHalfWidth(std::string_view S);

// The first up to four bytes of S, each masked to 7 bits, at byte positions
// 0..3 (first byte lowest); 0 for an empty text.
int32_t PackFourCharCode(std::string_view S);

// Each byte becomes two characters "0".."9", "A".."F", low nibble first.
std::string NibbleHexEncode(std::string_view Text);
// Each pair of characters becomes one byte, the first giving the low nibble;
// "0".."9", "A".."F" and "a".."f" are read, any other character counts 0; an
// odd last character is ignored.
std::string NibbleHexDecode(std::string_view Text);
std::string NibbleHexConvert(std::string_view Text, bool Decode);

constexpr bool IsNegative(int32_t N) {
  return N < 0;
}

}  // namespace kiv
