/*
 * Puts the shared auto-play counters, message canvas side limit and system-information library
 * back to their start.
 */
#include "objects/ProcessState.h"

#include "objects/uDllSystemInfo.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

void ResetObjectsState() {
  AutoPlayWaitCounter = 0;
  AutoPlayWaitAllowance = 0;
  MessageCanvasSideLimit = kMessageCanvasSideCap;
  FreeSystemInfoDLL();
}

}  // namespace kiv
