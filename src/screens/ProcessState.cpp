/*
 * Puts the start-up form's report callback back to the engine's own builder.
 */
#include "screens/ProcessState.h"

#include "screens/StartupMenuLib.h"

namespace kiv {

void ResetScreensState() {
  ResetStartupSystemReport();
}

}  // namespace kiv
