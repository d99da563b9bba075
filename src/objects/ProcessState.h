// The objects subsystem's process-wide state: the auto-play wait counters
// the message windows share and the system-information library.
#pragma once

namespace kiv {

// Puts that state back as the program starts: counters at 0, the library
// not loaded.
void ResetObjectsState();

}  // namespace kiv
