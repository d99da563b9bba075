// The animation player behind every visual widget. So far only the opacity
// it gives message layers is here; the player itself arrives with the
// animation files.
#pragma once
#include <cstdint>

namespace kiv {

// The opacity 0..255 of the message layers ("*message", "*mesalpha") of
// every animation: the player's `MessageAlpha` setting, handed over each
// time the settings are applied.
extern int32_t MessageLayerAlpha;

}  // namespace kiv
