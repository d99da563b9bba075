// Commands of the "sdat" object: the system-data file of the target thread
// (the system variables and the read-text and file-use logs).
#include <string>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptLib.h"
#include "objects/KivFileIO.h"

namespace kiv {

namespace sdat_commands {
namespace {

// Every system variable goes, with the objects it owns.
void ClearSystemVariables(TCommandContext& context) {
  TKivScript& target = TargetThread(context);
  if (target.Parts().Evaluator) target.Parts().Evaluator->SystemTable()->Clear();
}

void Read(TCommandContext& context) {
  TargetThread(context).Saves().ReadSystemData(TextArgument(context, 1));
}

// A name that leads out of the program folder, or that is too long, is
// refused with a logged error, as the "dat" commands refuse it.
void Write(TCommandContext& context) {
  const std::string file = TextArgument(context, 1);
  if (!ScriptMayWriteOrLog(std::string(TKivScript::kSaveFolder) + "\\" + file,
                           save_texts::kSystemDataOutsideRefused, save_texts::kSystemDataNameTooLong, file))
    return;
  TargetThread(context).Saves().WriteSystemData(file);
}

constexpr TCommandRow kRows[] = {{"i", ClearSystemVariables}, {"l", Read}, {"s", Write}};

}  // namespace
}  // namespace sdat_commands

extern constinit const TCommandTable kSystemDataCommands = CommandTable<sdat_commands::kRows>();

}  // namespace kiv
