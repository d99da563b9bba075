#include "screens/uExitDialog.h"

#include <optional>

#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Replace.h"
#include "platform/forms.h"

namespace kiv {

namespace {

std::string Expand(const std::string& text) {
  const std::string titled = StringReplaceAllIgnoreCase(text, "%%%app", ApplicationTitle);
  return StringReplaceAllIgnoreCase(titled, "%%%n", "\r\n");
}

platform::TMessageBoxButton Button(const std::string& caption, const char* fallback) {
  platform::TMessageBoxButton button;
  button.caption = Expand(caption.empty() ? fallback : caption);
  button.key = DialogKeyLetter(button.caption);
  return button;
}

}  // namespace

int32_t ShowExitDialog(const std::string& caption, const std::string& text, const std::string& quitCaption,
                       const std::string& titleCaption, const std::string& cancelCaption) {
  if (text.empty()) return 1;
  platform::TMessageBox box;
  box.caption = Expand(caption.empty() ? "%%%app" : caption);
  box.text = Expand(text);
  // Back to the title at the left edge, then quit and cancel.
  box.buttons = {Button(titleCaption, "No"), Button(quitCaption, "Yes"), Button(cancelCaption, "Cancel")};
  box.buttons[0].atLeft = true;
  box.focusButton = 2;
  // A key is compared with cancel, quit, then title.
  box.keyOrder = {2, 1, 0};
  const std::optional<int> answer = platform::CurrentDialogs().ShowMessageBox(box, DialogOwnerWindow);
  // Without a desktop to ask on, the close button still closes: a game
  // must never become impossible to quit.
  if (!answer) return 1;
  switch (*answer) {
    case 0: return 0;
    case 1: return 1;
    default: return -1;
  }
}

}  // namespace kiv
