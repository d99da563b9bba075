#include "screens/KivSaveTokens.h"

#include <cstdio>
#include <string_view>

#include "foundation/uMisc_Replace.h"

namespace kiv {

namespace {

// Every token is "%%%" and ASCII letters or digits. Lowering a text never
// makes a "%" or an ASCII character of anything else, so the token can only
// be where "%%%" stands followed by its letters in either case: a text
// without such a place is left as it is, without the case-insensitive pass
// over every character.
void ReplaceToken(std::string& text, std::string_view token, std::string_view value) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
  const std::string_view tail = token.substr(3);
  for (size_t at = text.find("%%%"); at != std::string::npos; at = text.find("%%%", at + 1)) {
    if (text.size() - at - 3 < tail.size()) return;
    size_t i = 0;
    while (i < tail.size() && lower(text[at + 3 + i]) == lower(tail[i])) ++i;
    if (i == tail.size()) {
      text = StringReplaceAllIgnoreCase(text, token, value);
      return;
    }
  }
}

std::string TwoDigits(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
  return text;
}

}  // namespace

std::string FormatSaveTokens(std::string text, const TKivScreenHost::TSaveFileHeader& header) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", static_cast<int>(header.Year));
  ReplaceToken(text, "%%%yy", TwoDigits(((header.Year % 100) + 100) % 100));
  ReplaceToken(text, "%%%4y", year);
  ReplaceToken(text, "%%%mm", TwoDigits(header.Month));
  ReplaceToken(text, "%%%dd", TwoDigits(header.Day));
  ReplaceToken(text, "%%%hh", TwoDigits(header.Hour));
  ReplaceToken(text, "%%%nn", TwoDigits(header.Minute));
  ReplaceToken(text, "%%%ss", TwoDigits(header.Second));
  for (int i = 0; i < 4; ++i)
    ReplaceToken(text, "%%%name" + std::to_string(i), header.Texts[i]);
  ReplaceToken(text, "%%%text", header.Texts[4]);
  return text;
}

std::string FormatNumberToken(std::string text, int32_t number) {
  ReplaceToken(text, "%%%no", std::to_string(number));
  return text;
}

}  // namespace kiv
