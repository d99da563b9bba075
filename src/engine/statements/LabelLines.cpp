// Label lines: statements whose word is "@@" followed by a name. Reading
// such a line has already made it the reader's current label; the group
// takes every label line, whatever its code, so that none reaches the
// general statements or an object.
#include "engine/statements/KivStatements.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"

namespace kiv {

namespace {

// A label stands outside blocks: one inside an open \if, \for or \case is
// reported (and, being an error, ends the frame's statements). Either way
// SelfFileName and SelfFilePath now name the label's file.
void TakeLabelLine(TCommandContext& context) {
  const TScriptRoutine* routine = context.Thread.CurrentRoutine();
  if (routine && routine->Count() > 1) LogError(control_texts::kLabelInBlock);
  context.Thread.Control().SetSelfFile();
}

}  // namespace

constinit const TCommandTable kLabelLines(TakeLabelLine);

}  // namespace kiv
