// Input that reached the game window while a modal dialog of ours was open
// waits in the window system's queue; it was meant for the dialog, or for
// nothing, and is dropped once the dialog closes.
#pragma once

namespace kiv::platform {

// Drops the keyboard, mouse and wheel events queued for the main window;
// nothing when no window system runs.
void DropQueuedInput();

}  // namespace kiv::platform
