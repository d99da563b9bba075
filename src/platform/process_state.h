// The platform layer's process-wide state: the program folder with its
// cached folder listings, and the files the player chose in a dialog.
#pragma once

namespace kiv::platform {

// Puts that state back as the program starts: no program folder chosen (the
// executable's own folder until one is set), no listing cached, no file
// chosen. Fakes installed by tests (clock, dialogs) are their own.
void ResetPlatformState();

}  // namespace kiv::platform
