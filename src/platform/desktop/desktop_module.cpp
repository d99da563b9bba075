// The desktop module's one export: its table of entries.
#include <glib.h>

#include "platform/desktop.h"
#include "platform/desktop/gtk_toolkit.h"
#include "platform/forms.h"
#include "platform/tray.h"
#include "platform/video.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

const TDesktopHost* gHost = nullptr;

const TDesktopTable kTable = {
    GtkStart, GtkDesktopDialogs, GtkShowPagedForm, CreateGtkTrayIcon, GtkClipboardHasImage, GtkClipboardSetImage, OpenGstVideo,
    [] { g_main_context_wakeup(nullptr); },
};

}  // namespace

// The program's own quit flag (its signal handler sets it), not a copy.
bool QuitSignalArrived() {
  return gHost && gHost->QuitSignalArrived && gHost->QuitSignalArrived();
}

}  // namespace kiv::platform

extern "C" __attribute__((visibility("default"))) const kiv::platform::TDesktopTable* kiv_desktop_table(
    const kiv::platform::TDesktopHost* host) {
  kiv::platform::gHost = host;
  return &kiv::platform::kTable;
}
