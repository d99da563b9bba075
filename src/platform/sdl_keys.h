// The window system's physical keys (USB usage numbers, as SDL's scancodes)
// to the virtual-key codes game scripts use.
#pragma once

namespace kiv::platform {

// 0 when the key has no virtual-key code.
int VirtualKeyFromScancode(int scancode);

}  // namespace kiv::platform
