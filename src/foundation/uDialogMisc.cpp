#include "foundation/uDialogMisc.h"

#include <optional>

#include "foundation/uMisc_Replace.h"
#include "platform/forms.h"

namespace kiv {

std::string ApplicationTitle = "Untitle";
const platform::TWindow* DialogOwnerWindow = nullptr;

namespace {

platform::TMessageBoxButton Button(const std::string& caption, const char* fallback) {
  platform::TMessageBoxButton button;
  button.caption = caption.empty() ? fallback : caption;
  button.key = DialogKeyLetter(button.caption);
  return button;
}

platform::TMessageBox Prepare(const std::string& caption, const std::string& text) {
  platform::TMessageBox box;
  box.caption = StringReplaceAll(caption.empty() ? "%%%app" : caption, "%%%app", ApplicationTitle);
  box.text = StringReplaceAll(text, "%%%n", "\r\n");
  return box;
}

std::optional<int> Show(const platform::TMessageBox& box, const platform::TWindow* owner) {
  return platform::CurrentDialogs().ShowMessageBox(box, owner ? owner : DialogOwnerWindow);
}

}  // namespace

char DialogKeyLetter(std::string_view caption) {
  const size_t open = caption.find('(');
  if (open == std::string_view::npos || open + 1 >= caption.size()) return 0;
  return caption[open + 1];
}

void ShowOneButtonDialog(const std::string& caption, const std::string& text, const std::string& buttonCaption,
                         const platform::TWindow* owner) {
  if (text.empty()) return;
  platform::TMessageBox box = Prepare(caption, text);
  box.buttons = {Button(buttonCaption, "OK")};
  Show(box, owner);
}

int32_t ShowTwoButtonDialog(const std::string& caption, const std::string& text, const std::string& yesCaption,
                            const std::string& noCaption, const platform::TWindow* owner) {
  if (text.empty()) return 1;
  platform::TMessageBox box = Prepare(caption, text);
  box.buttons = {Button(yesCaption, "Yes"), Button(noCaption, "No")};
  box.focusButton = 1;
  box.keyOrder = {1, 0};
  const std::optional<int> answer = Show(box, owner);
  return answer && *answer == 0 ? 1 : 0;
}

int32_t ShowThreeButtonDialog(const std::string& caption, const std::string& text, const std::string& yesCaption,
                              const std::string& noCaption, const std::string& cancelCaption,
                              const platform::TWindow* owner) {
  if (text.empty()) return 1;
  platform::TMessageBox box = Prepare(caption, text);
  box.buttons = {Button(yesCaption, "Yes"), Button(noCaption, "No"), Button(cancelCaption, "Cancel")};
  box.buttons[2].atLeft = true;
  box.focusButton = 0;
  box.keyOrder = {1, 0, 2};
  const std::optional<int> answer = Show(box, owner);
  if (!answer) return 0;
  switch (*answer) {
    case 0: return 1;
    case 2: return -1;
    default: return 0;
  }
}

}  // namespace kiv
