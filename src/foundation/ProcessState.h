// The foundation's process-wide state: the settings records, the text mode
// of file names, the message table, the data packs with their file cache
// and hooks, the error log, the random seed and the dialogs' title and
// owner.
#pragma once

namespace kiv {

// Puts that state back as the program starts: settings as constructed,
// names lower-cased the ASCII way, no message texts, no pack mounted and
// no hook installed, an empty error log with no error pending, the random
// seed at 0.
void ResetFoundationState();

}  // namespace kiv
