/*
 * Cleans up after a script's modal dialog: queued window input is dropped, the thread's input
 * device reset when there is one, then InputPause.
 */
#include "engine/commands/ScriptDialogs.h"

#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "objects/input/uInputDevice.h"
#include "platform/input_drop.h"

namespace kiv {

void AfterScriptDialog(TCommandContext& context) {
  platform::DropQueuedInput();
  if (TInput* input = ServicesOf(context.Thread).Input) input->Reset();
  InputPause(context.Thread);
}

}  // namespace kiv
