// Commands of the "dlg" object: the target thread's text-input dialog, whose
// title, prompt, text and limit stay between shows and are saved with the
// game.
#include "engine/commands/ScriptDialogs.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/KivTextDialog.h"

namespace kiv {

namespace dlg_commands {
namespace {

TKivTextDialog& Dialog(TCommandContext& context) {
  return *TextDialogOf(TargetThread(context));
}

void Clear(TCommandContext& context) {
  Dialog(context).Clear();
}

void SetTitle(TCommandContext& context) {
  Dialog(context).SetTitle(TextArgument(context, 1));
}

void SetPrompt(TCommandContext& context) {
  Dialog(context).SetPrompt(TextArgument(context, 1));
}

void SetText(TCommandContext& context) {
  Dialog(context).SetText(TextArgument(context, 1));
}

void SetMaxLength(TCommandContext& context) {
  Dialog(context).SetMaxLength(IntArgument(context, 1));
}

// The player's answer: 1 and the text on OK, else 0 and an empty text.
void Execute(TCommandContext& context) {
  BeginQuery(context);
  TKivTextDialog& dialog = Dialog(context);
  const bool accepted = RunScriptDialog(context, [&] { return dialog.Execute(); });
  SetResultInt(context, 0, accepted ? 1 : 0);
  SetResultStr(context, 0, accepted ? dialog.Text : std::string());
  SetFrameHold(context.Thread, 0);
}

constexpr TCommandRow kRows[] = {
    {"i", Clear}, {"t", SetTitle}, {"c", SetPrompt}, {"p", SetText}, {"l", SetMaxLength}, {"e", Execute},
};

}  // namespace
}  // namespace dlg_commands

extern constinit const TCommandTable kDialogCommands = CommandTable<dlg_commands::kRows>();

}  // namespace kiv
