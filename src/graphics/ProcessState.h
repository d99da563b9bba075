// The graphics subsystem's process-wide state: the picture and motion
// caches, the font slots with their glyph cache and default face, the
// frame counters (change counter, frame parity, interlacing, font change
// serial, message layer opacity), the desktop size recorded and the display
// component's halt hook and debug log.
#pragma once

namespace kiv {

// Puts that state back as the program starts: empty caches, font slots
// cleared (InitFontSlots sets them up), counters at their first values,
// no hook, the next debug line numbered 1.
void ResetGraphicsState();

}  // namespace kiv
