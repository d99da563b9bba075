/*
 * A single atomic pointer selects the dialogs in use; null falls back to the desktop's.
 */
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

TDialogsOverride::TDialogsOverride(TDialogs& dialogs) : previous_(gCurrentDialogs.exchange(&dialogs)) {}
TDialogsOverride::~TDialogsOverride() {
  // Restores what this override replaced, so nested overrides must end in reverse order.
  gCurrentDialogs = previous_;
}

}  // namespace kiv::platform
