#include "engine/thread/KivScriptRestart.h"

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/thread/KivScriptLib.h"

namespace kiv {

void RestartThread(TKivScript& thread) {
  // The system variables first: freeing an object variable among them
  // removes its object, which the reset then finds gone already.
  if (thread.Parts().Evaluator && !thread.Config().Parent()) thread.Parts().Evaluator->SystemTable()->Clear();
  thread.Reset();
}

}  // namespace kiv
