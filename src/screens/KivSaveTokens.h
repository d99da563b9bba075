// The tokens the save and load screens and the quick-load form put a save
// file's header into their slot and entry texts.
#pragma once
#include <cstdint>
#include <string>

#include "screens/KivScreenHost.h"

namespace kiv {

// Replaces, everywhere and without regard to case, "%%%yy", "%%%4y",
// "%%%mm", "%%%dd", "%%%hh", "%%%nn", "%%%ss" by the save time's two-digit
// year, four-digit year, month, day, hour (00-23), minute and second, then
// "%%%name" + 0..3 by the header's first four texts and "%%%text" by its
// fifth.
std::string FormatSaveTokens(std::string text, const TKivScreenHost::TSaveFileHeader& header);
// Replaces "%%%no" (without regard to case) by the number.
std::string FormatNumberToken(std::string text, int32_t number);

}  // namespace kiv
