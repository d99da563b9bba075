// Code page 932 (Shift-JIS) <-> UTF-8 at the edges of the engine. Inside the
// engine every text is Shift-JIS bytes; only the platform layers convert.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::platform {

// Bytes that have no CP932 meaning (a lone lead byte, 0x80, 0xA0, 0xFD..0xFF)
// become U+FFFD; the conversion never fails.
std::string SjisToUtf8(std::string_view sjis);
// The same with every CR LF made a single LF, as the toolkit's labels and
// text views break lines.
std::string SjisToUtf8Lines(std::string_view sjis);
// Characters without a CP932 form become "?"; the conversion never fails.
std::string Utf8ToSjis(std::string_view utf8);
// The Shift-JIS form of a UTF-8 text; false (and `sjis` undefined) when a
// character has none or the UTF-8 is malformed.
bool Utf8ToSjisExact(std::string_view utf8, std::string& sjis);
// The byte length of the UTF-8 sequence at the start of the text (1 for a
// malformed byte, 0 for an empty text).
size_t Utf8CharLength(std::string_view utf8);

// 0x81..0x9F and 0xE0..0xFF start a two-byte character in a game's texts and
// names: the byte after one belongs to it whatever its value. Paths split and
// names compare by this rule, as everywhere in the engine.
constexpr bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || c >= 0xE0;
}
// The lead bytes the code page itself defines (0xFD..0xFF are none), for
// conversion and for checking typed text.
constexpr bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace kiv::platform
