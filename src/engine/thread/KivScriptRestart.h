// A script thread started over from nothing, without being made anew.
#pragma once

namespace kiv {

class TKivScript;

// Puts a thread that has run back where Setup leaves a new one that found no
// system-data file: no system variable (as "\sdat,i" clears them), and then
// Reset: no script, no game or local variable (the built-ins come back), no
// object, one routine with its entry block, every lock set and the state
// record's start values. The thread keeps its services, its parts and its
// caching; the files of the program folder are left as they are. For a
// thread that is set up once and then runs one game after another from the
// start (a test, a fuzz run), at a fraction of the cost of a new thread.
void RestartThread(TKivScript& thread);

}  // namespace kiv
