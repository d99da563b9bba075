// Commands of the "dlgs" object: one-shot modal dialogs over the main
// window: the one-, two- and three-button message dialogs, a plain text
// input, a memo bound to a "list" object, the font settings of one font
// slot, and the colour, file-open and file-save dialogs. After each the
// input device is reset (ScriptDialogs.h).
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/commands/ScriptDialogs.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "graphics/fonts/KivFontDialog.h"
#include "objects/types/KivObjectDataStringList.h"
#include "platform/chosen_files.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/script_forms.h"

namespace kiv {

namespace dlgs_commands {
namespace {

// A window title: the caption argument, or the application title when it
// is empty.
std::string Caption(TCommandContext& context, size_t k) {
  std::string caption = TextArgument(context, k);
  return caption.empty() ? ApplicationTitle : caption;
}

platform::TDialogs& Dialogs() {
  return platform::CurrentDialogs();
}

// ---- Message dialogs ----

void OneButton(TCommandContext& context) {
  const std::string text = TextArgument(context, 1), caption = TextArgument(context, 2);
  const std::string button = TextArgument(context, 3);
  ShowOneButtonDialog(caption, text, button);
  AfterScriptDialog(context);
}

int32_t TwoButtons(TCommandContext& context, size_t yes, size_t no) {
  const std::string text = TextArgument(context, 1), caption = TextArgument(context, 2);
  const std::string yesCaption = TextArgument(context, yes), noCaption = TextArgument(context, no);
  return RunScriptDialog(context, [&] { return ShowTwoButtonDialog(caption, text, yesCaption, noCaption); });
}

void TwoButton(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, TwoButtons(context, 3, 4));
}

void ThreeButton(TCommandContext& context) {
  BeginQuery(context);
  const std::string text = TextArgument(context, 1), caption = TextArgument(context, 2);
  const std::string cancel = TextArgument(context, 3), yes = TextArgument(context, 4),
                    no = TextArgument(context, 5);
  SetResultInt(context, 0, RunScriptDialog(context, [&] {
                 return ShowThreeButtonDialog(caption, text, yes, no, cancel);
               }));
}

// Two buttons when argument 4 is written, else one (always answering 1).
void MessageDialog(TCommandContext& context) {
  BeginQuery(context);
  if (HasCommandArgument(context, 4)) {
    SetResultInt(context, 0, TwoButtons(context, 3, 4));
    return;
  }
  OneButton(context);
  SetResultInt(context, 0, 1);
}

// ---- Text input ----

void TextInput(TCommandContext& context) {
  BeginQuery(context);
  platform::TTextInputDialogForm form;
  form.Text = TextArgument(context, 1);
  form.Caption = Caption(context, 2);
  const std::string group = TextArgument(context, 3);
  form.GroupCaption = group.empty() ? std::string(command_texts::kInputGroupCaption) : group;
  const bool twoButtons = HasCommandArgument(context, 5);
  if (twoButtons) {
    form.OkCaption = TextArgument(context, 4);
    form.CancelCaption = TextArgument(context, 5);
  } else {
    form.OkVisible = false;
    form.CancelCaption = TextArgument(context, 4);
  }
  const bool shown =
      RunScriptDialog(context, [&] { return Dialogs().ShowTextInputDialogForm(form, DialogOwnerWindow); });
  SetResultInt(context, 0, shown && (!twoButtons || form.Accepted) ? 1 : 0);
  SetResultStr(context, 0, form.Text);
}

// ---- Memo ----

void Memo(TCommandContext& context) {
  BeginQuery(context);
  const std::string listName = TextArgument(context, 1);
  TKivObjectDataStringList* list = nullptr;
  if (!listName.empty()) {
    TKivObjectDataCustom* object = ObjectNamed(TargetThread(context), listName);
    if (object && object->TypeCode == TKivObjectDataStringList::kType.Code)
      list = static_cast<TKivObjectDataStringList*>(object);
    else
      LogError(std::string(command_texts::kMemoListNotFound) + listName);
  }
  platform::TKivMemoDialogForm form;
  if (list) form.SetLines(list->Lines);
  form.Caption = Caption(context, 2);
  form.GroupCaption = TextArgument(context, 3);
  form.CopyCaption = TextArgument(context, 4);
  form.OkCaption = TextArgument(context, 5);
  form.CancelCaption = TextArgument(context, 6);
  form.Editable = IntArgument(context, 7) == 1;
  form.MinClientWidth = IntArgument(context, 8);
  form.MinClientHeight = IntArgument(context, 9);
  RunScriptDialog(context, [&] { return Dialogs().ShowMemoForm(form, DialogOwnerWindow); });
  const bool ok = form.Result == platform::TModalResult::Ok;
  // The player's edits replace the list only when confirmed: a cancelled
  // memo leaves the list as it was.
  if (ok && form.Editable && list) list->Lines = form.Lines();
  SetResultInt(context, 0, ok ? 1 : 0);
}

// ---- Font settings ----

void FontSettings(TCommandContext& context) {
  BeginQuery(context);
  const int32_t slot = IntArgument(context, 1);
  // A slot the engine does not have is refused rather than taken as
  // another slot.
  if (slot < 0 || slot >= kFontSlotCount) {
    LogError(std::string(command_texts::kFontSlotOutOfRange) + std::to_string(slot));
    SetResultInt(context, 0, 0);
    return;
  }
  TKivFontDialog dialog;
  dialog.Caption = Caption(context, 2);
  if (HasCommandArgument(context, 3)) dialog.OkCaption = TextArgument(context, 3);
  if (HasCommandArgument(context, 4)) dialog.CancelCaption = TextArgument(context, 4);
  const std::string sample = TextArgument(context, 5);
  const int32_t width = IntArgument(context, 6), height = IntArgument(context, 7);
  const uint32_t textColor = HasCommandArgument(context, 8) ? static_cast<uint32_t>(IntArgument(context, 8))
                                                            : TKivFontDialog::kGreyRamp;
  const uint32_t backColor =
      HasCommandArgument(context, 9) ? static_cast<uint32_t>(IntArgument(context, 9)) : 0x888888u;
  dialog.Setup(slot, sample, width, height, textColor, backColor);
  const bool ok = RunScriptDialog(context, [&] { return dialog.Execute(DialogOwnerWindow); });
  SetResultInt(context, 0, ok ? 1 : 0);
}

// ---- Colour ----

void Colour(TCommandContext& context) {
  BeginQuery(context);
  uint32_t colour = static_cast<uint32_t>(IntArgument(context, 1));
  const bool chosen = RunScriptDialog(
      context, [&] { return Dialogs().ChooseColour(colour, ApplicationTitle, DialogOwnerWindow); });
  SetResultInt(context, 0, chosen ? 1 : 0);
  SetResultInt(context, 1, static_cast<int32_t>(colour));
  char text[16];
  std::snprintf(text, sizeof(text), "$%.6x", colour);
  SetResultStr(context, 0, text);
}

// ---- Files ----

// A disk path as a game path: Shift-JIS with "\" separators (an absolute
// path stays absolute, "\" first).
std::string GamePathOf(const std::string& diskPath) {
  std::string path = platform::Utf8ToSjis(diskPath);
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

template <bool Save>
void ChooseFile(TCommandContext& context) {
  BeginQuery(context);
  platform::TFileDialogRequest request;
  request.save = Save;
  request.fileName = TextArgument(context, 1);
  request.title = TextArgument(context, 2);
  const std::string folder = TextArgument(context, 3);
  if (!folder.empty()) request.initialFolder = platform::MapGamePath(folder).string();
  request.defaultExtension = TextArgument(context, 4);
  request.filter = TextArgument(context, 5);
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  const auto chosen =
      RunScriptDialog(context, [&] { return Dialogs().ChooseFile(request, DialogOwnerWindow); });
  // The dialog may have moved the current folder; every relative path of
  // the game starts there.
  if (!error) std::filesystem::current_path(current, error);
  SetResultInt(context, 0, chosen ? 1 : 0);
  if (!chosen) return;
  // The player chose this file for the script: the script may write it.
  platform::RememberChosenFile(*chosen);
  platform::FlushPathCache();
  SetResultStr(context, 0, GamePathOf(*chosen));
}

constexpr TCommandRow kRows[] = {
    {"d1", OneButton},       {"d2", TwoButton}, {"d3", ThreeButton},
    {"d", MessageDialog},    {"t", TextInput},  {"sl", Memo},
    {"f", FontSettings},     {"c", Colour},     {"o", ChooseFile<false>},
    {"s", ChooseFile<true>},
};

}  // namespace
}  // namespace dlgs_commands

extern constinit const TCommandTable kDialogsCommands = CommandTable<dlgs_commands::kRows>();

}  // namespace kiv
