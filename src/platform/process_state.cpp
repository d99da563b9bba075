/*
 * Clears the program folder setting, then the files chosen in a dialog.
 */
#include "platform/process_state.h"

#include "platform/chosen_files.h"
#include "platform/files.h"

namespace kiv::platform {

void ResetPlatformState() {
  ForgetProgramFolder();
  ForgetChosenFiles();
}

}  // namespace kiv::platform
