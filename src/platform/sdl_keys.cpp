#include "platform/sdl_keys.h"

namespace kiv::platform {

int VirtualKeyFromScancode(int scancode) {
  // Letters and digits (usage 4 = A ... 29 = Z, 30 = 1 ... 39 = 0).
  if (scancode >= 4 && scancode <= 29) return 'A' + (scancode - 4);
  if (scancode >= 30 && scancode <= 38) return '1' + (scancode - 30);
  if (scancode == 39) return '0';
  // F1..F12 and F13..F24.
  if (scancode >= 58 && scancode <= 69) return 0x70 + (scancode - 58);
  if (scancode >= 104 && scancode <= 115) return 0x7C + (scancode - 104);
  // Keypad 1..9, 0.
  if (scancode >= 89 && scancode <= 97) return 0x61 + (scancode - 89);
  switch (scancode) {
    case 40: return 0x0D;   // Return
    case 41: return 0x1B;   // Escape
    case 42: return 0x08;   // Backspace
    case 43: return 0x09;   // Tab
    case 44: return 0x20;   // Space
    case 45: return 0xBD;   // -
    case 46: return 0xBB;   // =
    case 47: return 0xDB;   // [
    case 48: return 0xDD;   // ]
    case 49: return 0xDC;   // backslash
    case 50: return 0xDC;   // non-US #
    case 51: return 0xBA;   // ;
    case 52: return 0xDE;   // '
    case 53: return 0xC0;   // `
    case 54: return 0xBC;   // ,
    case 55: return 0xBE;   // .
    case 56: return 0xBF;   // /
    case 57: return 0x14;   // Caps Lock
    case 70: return 0x2C;   // Print Screen
    case 71: return 0x91;   // Scroll Lock
    case 72: return 0x13;   // Pause
    case 73: return 0x2D;   // Insert
    case 74: return 0x24;   // Home
    case 75: return 0x21;   // Page Up
    case 76: return 0x2E;   // Delete
    case 77: return 0x23;   // End
    case 78: return 0x22;   // Page Down
    case 79: return 0x27;   // Right
    case 80: return 0x25;   // Left
    case 81: return 0x28;   // Down
    case 82: return 0x26;   // Up
    case 83: return 0x90;   // Num Lock
    case 84: return 0x6F;   // keypad /
    case 85: return 0x6A;   // keypad *
    case 86: return 0x6D;   // keypad -
    case 87: return 0x6B;   // keypad +
    case 88: return 0x0D;   // keypad Enter
    case 98: return 0x60;   // keypad 0
    case 99: return 0x6E;   // keypad .
    case 100: return 0xE2;  // non-US backslash
    case 101: return 0x5D;  // Application
    case 133: return 0x6C;  // keypad ,
    case 135: return 0xE2;  // Japanese ro
    case 137: return 0xDC;  // Japanese yen
    case 138: return 0x1C;  // Japanese henkan (convert)
    case 139: return 0x1D;  // Japanese muhenkan (non-convert)
    case 144: return 0x15;  // kana
    case 145: return 0x19;  // kanji
    case 224: return 0xA2;  // left Ctrl
    case 225: return 0xA0;  // left Shift
    case 226: return 0xA4;  // left Alt
    case 227: return 0x5B;  // left Windows
    case 228: return 0xA3;  // right Ctrl
    case 229: return 0xA1;  // right Shift
    case 230: return 0xA5;  // right Alt
    case 231: return 0x5C;  // right Windows
    default: return 0;
  }
}

}  // namespace kiv::platform
