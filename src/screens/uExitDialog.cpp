#include "screens/uExitDialog.h"

#include <optional>

#include "foundation/FoundationTexts.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Replace.h"
#include "platform/forms.h"

namespace kiv {

namespace {

// "%%%app" becomes the application title and "%%%n" a line break (CR LF,
// the order the dialogs break lines in), each in any letter case.
std::string Expand(const std::string& text) {
  const std::string titled = StringReplaceAllIgnoreCase(text, "%%%app", ApplicationTitle);
  return StringReplaceAllIgnoreCase(titled, "%%%n", "\r\n");
}

platform::TMessageBoxButton Button(const std::string& caption, const char* fallback, int x) {
  platform::TMessageBoxButton button;
  button.caption = Expand(caption.empty() ? fallback : caption);
  button.key = DialogKeyLetter(button.caption);
  button.x = x;
  button.width = 113;
  return button;
}

// The form: 420 x 100 inside, the question left-aligned and centred
// vertically in 409 x 65 pixels at (8, 0), a rule at y 64 and the three
// buttons, 25 pixels high, at y 72.
platform::TMessageBoxLayout FormLayout() {
  platform::TMessageBoxLayout layout = MessageDialogLayout();
  layout.labelY = 0;
  layout.labelHeight = 65;
  return layout;
}

}  // namespace

int32_t ShowExitDialog(const std::string& caption, const std::string& text, const std::string& quitCaption,
                       const std::string& titleCaption, const std::string& cancelCaption) {
  if (text.empty()) return 1;
  platform::TMessageBox box;
  box.caption = Expand(caption.empty() ? "%%%app" : caption);
  box.text = Expand(text);
  box.layout = FormLayout();
  // Back to the title at the left edge, then quit and cancel.
  box.buttons = {Button(titleCaption, "No", 8), Button(quitCaption, "Yes", 184),
                 Button(cancelCaption, "Cancel", 304)};
  box.focusButton = 2;
  box.tabOrder = {0, 1, 2};
  // A key is compared with cancel, quit, then title; when captions share a
  // key letter the last of them that matches answers.
  box.keyOrder = {2, 1, 0};
  const std::optional<int> answer = platform::CurrentDialogs().ShowMessageBox(box, DialogOwnerWindow);
  // Without a desktop to ask on, the close button still closes: a game
  // must never become impossible to quit.
  if (!answer) return 1;
  switch (*answer) {
    case 0:
      return 0;
    case 1:
      return 1;
    default:
      return -1;
  }
}

}  // namespace kiv
