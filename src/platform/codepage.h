// Code page 932 (Shift-JIS) <-> UTF-8 at the edges of the engine. Inside the
// engine every text is Shift-JIS bytes; only the platform layers convert.
#pragma once
#include <string>
#include <string_view>

namespace kiv::platform {

// Bytes that have no CP932 meaning (a lone lead byte, 0x80, 0xA0, 0xFD..0xFF)
// become U+FFFD; the conversion never fails.
std::string SjisToUtf8(std::string_view sjis);
// Characters without a CP932 form become "?"; the conversion never fails.
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace kiv::platform
