#include "platform/forms.h"

#include <atomic>

namespace kiv::platform {
namespace {

std::atomic<TDialogs*> gCurrentDialogs{nullptr};

}  // namespace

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

std::optional<int> TFakeDialogs::ShowMessageBox(const TMessageBox& box, const TWindow* owner) {
  asked_.push_back(box);
  owners_.push_back(owner);
  if (next_ < answers_.size()) return answers_[next_++];
  return defaultAnswer_;
}

}  // namespace kiv::platform
