#include "screens/KivSaveTokens.h"

#include <cstdio>

#include "foundation/uMisc_Replace.h"

namespace kiv {

namespace {

std::string TwoDigits(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
  return text;
}

}  // namespace

std::string FormatSaveTokens(std::string text, const TKivScreenHost::TSaveFileHeader& header) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", static_cast<int>(header.Year));
  text = StringReplaceAllIgnoreCase(text, "%%%yy", TwoDigits(((header.Year % 100) + 100) % 100));
  text = StringReplaceAllIgnoreCase(text, "%%%4y", year);
  text = StringReplaceAllIgnoreCase(text, "%%%mm", TwoDigits(header.Month));
  text = StringReplaceAllIgnoreCase(text, "%%%dd", TwoDigits(header.Day));
  text = StringReplaceAllIgnoreCase(text, "%%%hh", TwoDigits(header.Hour));
  text = StringReplaceAllIgnoreCase(text, "%%%nn", TwoDigits(header.Minute));
  text = StringReplaceAllIgnoreCase(text, "%%%ss", TwoDigits(header.Second));
  for (int i = 0; i < 4; ++i)
    text = StringReplaceAllIgnoreCase(text, "%%%name" + std::to_string(i), header.Texts[i]);
  return StringReplaceAllIgnoreCase(text, "%%%text", header.Texts[4]);
}

std::string FormatNumberToken(std::string text, int32_t number) {
  return StringReplaceAllIgnoreCase(text, "%%%no", std::to_string(number));
}

}  // namespace kiv
