// The sound subsystem's process-wide state: the wave cache, the device
// layer's halt hook and debug log, and the sounds already reported as
// unplayable.
#pragma once

namespace kiv {

// Puts that state back as the program starts: an empty wave cache with its
// first budget, no hook, no debug option, no sound reported.
void ResetSoundState();

}  // namespace kiv
