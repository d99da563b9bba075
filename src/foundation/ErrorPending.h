// The flag the error log raises with each error it logs (LogError, in
// ErrorLogLib.h): the engine reads it after each script step, shows its
// script-error screen and clears it. Atomic, as the sound thread logs too.
// It has a header of its own so that code that only logs errors does not
// pull in <atomic>.
#pragma once
#include <atomic>

namespace kiv {

extern std::atomic<bool> ErrorPending;

}  // namespace kiv
