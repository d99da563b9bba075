#include "engine/commands/ScriptDialogs.h"

#include "engine/thread/KivScriptLib.h"
#include "objects/input/uInputDevice.h"
#include "platform/input_drop.h"

namespace kiv {

void AfterScriptDialog(TCommandContext& context) {
  platform::DropQueuedInput();
  if (TInput* input = context.Thread.Services().Input) input->Reset();
  context.Thread.InputPause();
}

}  // namespace kiv
