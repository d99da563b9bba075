// GTK is started once per process, on first need, by every layer that shows
// something through it (dialogs, the notification-area icon).
#pragma once

namespace kiv::platform {

// Starts GTK in the desktop module (desktop.h); false, and GTK stays unused,
// when it cannot start (no display, or no desktop module).
bool StartGtk();

}  // namespace kiv::platform
