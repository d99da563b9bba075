// GTK is started once per process, on first need, by every layer that shows
// something through it (dialogs, the notification-area icon).
#pragma once

namespace kiv::platform {

// Starts GTK (on X11, leaving the locale alone); false, and GTK stays
// unused, when it cannot start (no display).
bool StartGtk();

}  // namespace kiv::platform
