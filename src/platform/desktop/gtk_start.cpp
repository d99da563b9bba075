#include "platform/desktop/gtk_toolkit.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

namespace kiv::platform {

// Once per process; it stays unavailable when it cannot start (no display).
// The locale is left alone: text conversion is ours.
bool GtkStart() {
  static const bool started = [] {
    gdk_set_allowed_backends("x11");
    gtk_disable_setlocale();
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return started;
}

}  // namespace kiv::platform
