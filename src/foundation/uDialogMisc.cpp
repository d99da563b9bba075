/*
 * Builds and shows the modal message dialogs. Prepare fills in the caption and the text with its
 * line breaks. Button picks each caption or its fallback and takes the key letter from the text
 * that will be shown. Show passes the box to the platform's current dialogs, using
 * DialogOwnerWindow when no owner is given. The two- and three-button dialogs set focus, Tab order
 * and key order, then turn the platform's answer (a button index, or nothing when the dialog is
 * closed) into 1, 0 or -1.
 */
#include "foundation/uDialogMisc.h"

#include <optional>

#include "foundation/FoundationTexts.h"
#include "foundation/uMisc_Replace.h"
#include "platform/forms.h"

namespace kiv {

std::string ApplicationTitle = "Untitle";
const platform::TWindow* DialogOwnerWindow = nullptr;

platform::TMessageBoxLayout MessageDialogLayout() {
  platform::TMessageBoxLayout layout;
  layout.width = 420;
  layout.height = 100;
  layout.labelX = 8;
  layout.labelY = 8;
  layout.labelWidth = 409;
  layout.labelHeight = 49;
  layout.ruleY = 64;
  layout.buttonY = 72;
  layout.buttonHeight = 25;
  layout.font = dialog_texts::kButtonFont;
  layout.fontHeight = 12;
  layout.labelFont = dialog_texts::kLabelFont;
  layout.labelFontHeight = 13;
  return layout;
}

namespace {

platform::TMessageBoxButton Button(const std::string& caption, const char* fallback, int x, int width) {
  platform::TMessageBoxButton button;
  // The key letter is taken from the caption actually shown, so a fallback such as "OK", which has
  // no "(", gives key 0.
  button.caption = caption.empty() ? fallback : caption;
  button.key = DialogKeyLetter(button.caption);
  button.x = x;
  button.width = width;
  return button;
}

platform::TMessageBox Prepare(const std::string& caption, const std::string& text) {
  platform::TMessageBox box;
  // An empty caption becomes "%%%app" so that it too turns into the title; with the title
  // "Untitle", "Save - %%%app" reads "Save - Untitle".
  box.caption = StringReplaceAll(caption.empty() ? "%%%app" : caption, "%%%app", ApplicationTitle);
  box.text = StringReplaceAll(text, "%%%n", "\r\n");
  box.layout = MessageDialogLayout();
  return box;
}

std::optional<int> Show(const platform::TMessageBox& box, const platform::TWindow* owner) {
  return platform::CurrentDialogs().ShowMessageBox(box, owner ? owner : DialogOwnerWindow);
}

}  // namespace

char DialogKeyLetter(std::string_view caption) {
  const size_t open = caption.find('(');
  // The second test covers a "(" as the last character: "Yes(" gives 0, while "Yes(Y)" gives 'Y'.
  if (open == std::string_view::npos || open + 1 >= caption.size()) return 0;
  return caption[open + 1];
}

void ShowOneButtonDialog(const std::string& caption, const std::string& text,
                         const std::string& buttonCaption, const platform::TWindow* owner) {
  if (text.empty()) return;
  platform::TMessageBox box = Prepare(caption, text);
  box.buttons = {Button(buttonCaption, "OK", 312, 97)};
  box.tabOrder = {0};
  Show(box, owner);
}

int32_t ShowTwoButtonDialog(const std::string& caption, const std::string& text,
                            const std::string& yesCaption, const std::string& noCaption,
                            const platform::TWindow* owner) {
  if (text.empty()) return 1;
  platform::TMessageBox box = Prepare(caption, text);
  box.buttons = {Button(yesCaption, "Yes", 176, 113), Button(noCaption, "No", 296, 113)};
  // No comes first: it has the focus, leads the Tab order and is compared
  // with a key before Yes.
  box.focusButton = 1;
  box.tabOrder = {1, 0};
  box.keyOrder = {1, 0};
  const std::optional<int> answer = Show(box, owner);
  // The answer indexes buttons: 0 (Yes) gives 1, and 1 (No) or no answer gives 0.
  return answer && *answer == 0 ? 1 : 0;
}

int32_t ShowThreeButtonDialog(const std::string& caption, const std::string& text,
                              const std::string& yesCaption, const std::string& noCaption,
                              const std::string& cancelCaption, const platform::TWindow* owner) {
  if (text.empty()) return 1;
  platform::TMessageBox box = Prepare(caption, text);
  box.buttons = {Button(yesCaption, "Yes", 176, 113), Button(noCaption, "No", 296, 113),
                 Button(cancelCaption, "Cancel", 8, 113)};
  // Cancel is placed at x 8 and flagged atLeft, while Yes and No keep their places on the right.
  box.buttons[2].atLeft = true;
  // Yes has the focus; a key is compared with No, then Yes, then Cancel.
  box.focusButton = 0;
  box.tabOrder = {0, 1, 2};
  box.keyOrder = {1, 0, 2};
  const std::optional<int> answer = Show(box, owner);
  // A closed dialog counts as No, not as Cancel.
  if (!answer) return 0;
  switch (*answer) {
    case 0:
      return 1;
    case 2:
      return -1;
    default:
      return 0;
  }
}

}  // namespace kiv
