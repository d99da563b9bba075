#include "platform/forms.h"

#include <atomic>

namespace kiv::platform {
namespace {

std::atomic<TDialogs*> gCurrentDialogs{nullptr};

}  // namespace

std::string MnemonicCaption(std::string_view caption) {
  std::string result;
  result.reserve(caption.size() + 2);
  for (size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '_') {
      result += "__";
    } else if (c == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      result += '&';
      ++i;
    } else if (c == '&' && i + 1 < caption.size()) {
      // The next character is the key letter; an underscore cannot be one
      // and stays text.
      if (caption[i + 1] != '_') result += '_';
    } else {
      result += c;
    }
  }
  return result;
}

TDialogs& CurrentDialogs() {
  TDialogs* dialogs = gCurrentDialogs.load();
  return dialogs ? *dialogs : DesktopDialogs();
}

void SetCurrentDialogs(TDialogs* dialogs) {
  gCurrentDialogs = dialogs;
}

TDialogsOverride::TDialogsOverride(TDialogs& dialogs) : previous_(gCurrentDialogs.exchange(&dialogs)) {}
TDialogsOverride::~TDialogsOverride() {
  gCurrentDialogs = previous_;
}

}  // namespace kiv::platform
