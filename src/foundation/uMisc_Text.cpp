/*
 * Converts settings text without any locale: integers of a given bit width in decimal or
 * hexadecimal, the words TRUE and FALSE, up to four characters packed into an integer, and a hex
 * form with the low nibble first, so 0x3A becomes "A3".
 */
#include "foundation/uMisc_Text.h"

namespace kiv {

namespace {

// Equality with an upper-case ASCII word, ignoring the case of letters. A
// two-byte character can never match a letter, so no locale table is needed.
bool SameAsciiWord(std::string_view s, std::string_view upperWord) {
  if (s.size() != upperWord.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    if (c != upperWord[i]) return false;
  }
  return true;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return 0;
}

}  // namespace

// Skips leading spaces only, then reads an optional sign, then a hex prefix: "$" always, and "0x"
// or a bare "x" when cHexPrefixes is set. No digits after these, or any other character, gives
// nullopt.
std::optional<int64_t> ParseIntegerText(std::string_view text, int bits, bool cHexPrefixes) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (cHexPrefixes && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  } else if (cHexPrefixes && i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Hex may fill every bit of the width, while decimal stops at the signed range, one further for
  // a negative. With 32 bits, "2147483648" fails, but "-2147483648" passes and "$FFFFFFFF" passes
  // as -1.
  const uint64_t limit = hex ? (bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1)
                             : (uint64_t(1) << (bits - 1)) - (negative ? 0 : 1);
  const uint64_t base = hex ? 16 : 10;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    uint64_t digit;
    if (c >= '0' && c <= '9')
      digit = uint64_t(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = uint64_t(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = uint64_t(c - 'A' + 10);
    else
      return std::nullopt;
    // The check comes before multiplying, so value never passes limit and never wraps.
    if (value > (limit - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  // Hexadecimal digits fill the type's bits as they stand.
  if (hex && bits == 32) value = static_cast<uint32_t>(value);
  int64_t result = hex && bits == 32 ? static_cast<int32_t>(value) : static_cast<int64_t>(value);
  // Negates through unsigned arithmetic so the most negative value cannot overflow. The 32-bit
  // cast below wraps again, so "-$80000000" gives -2147483648.
  if (negative) result = static_cast<int64_t>(0 - static_cast<uint64_t>(result));
  if (bits == 32) result = static_cast<int32_t>(result);
  return result;
}

bool ParseBoolText(std::string_view S, bool Default) {
  if (SameAsciiWord(S, "TRUE")) return true;
  if (SameAsciiWord(S, "FALSE")) return false;
  return Default;
}

int32_t PackFourCharCode(std::string_view S) {
  uint32_t code = 0;
  // Each of the first four bytes keeps its low seven bits at bit 8 x i, so "ABCD" gives
  // 0x44434241.
  for (size_t i = 0; i < S.size() && i < 4; ++i) code |= (static_cast<uint32_t>(S[i]) & 0x7F) << (8 * i);
  return static_cast<int32_t>(code);
}

std::string NibbleHexEncode(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() * 2);
  for (char c : Text) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHexDigits[b & 0x0F]);
    out.push_back(kHexDigits[b >> 4]);
  }
  return out;
}

std::string NibbleHexDecode(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() / 2);
  // Each pair is read low nibble then high; an odd last character is dropped, and a non-hex digit
  // reads as 0.
  for (size_t i = 0; i + 1 < Text.size(); i += 2)
    out.push_back(static_cast<char>(HexValue(Text[i]) | HexValue(Text[i + 1]) << 4));
  return out;
}

std::string NibbleHexConvert(std::string_view Text, bool Decode) {
  return Decode ? NibbleHexDecode(Text) : NibbleHexEncode(Text);
}

}  // namespace kiv
