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

bool ParseBoolText(std::string_view S, bool Default) {
  if (SameAsciiWord(S, "TRUE")) return true;
  if (SameAsciiWord(S, "FALSE")) return false;
  return Default;
}

int32_t PackFourCharCode(std::string_view S) {
  uint32_t code = 0;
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
  for (size_t i = 0; i + 1 < Text.size(); i += 2)
    out.push_back(static_cast<char>(HexValue(Text[i]) | HexValue(Text[i + 1]) << 4));
  return out;
}

std::string NibbleHexConvert(std::string_view Text, bool Decode) {
  return Decode ? NibbleHexDecode(Text) : NibbleHexEncode(Text);
}

}  // namespace kiv
