#include "platform/sdl_keys.h"

namespace kiv::platform {

namespace {

struct TKeyPair {
  int scancode;
  int key;
};

// The keys outside the runs handled in VirtualKeyFromScancode.
constexpr TKeyPair kKeys[] = {
    {40, 0x0D},   // Return
    {41, 0x1B},   // Escape
    {42, 0x08},   // Backspace
    {43, 0x09},   // Tab
    {44, 0x20},   // Space
    {45, 0xBD},   // -
    {46, 0xBB},   // =
    {47, 0xDB},   // [
    {48, 0xDD},   // ]
    {49, 0xDC},   // backslash
    {50, 0xDC},   // non-US #
    {51, 0xBA},   // ;
    {52, 0xDE},   // '
    {53, 0xC0},   // `
    {54, 0xBC},   // ,
    {55, 0xBE},   // .
    {56, 0xBF},   // /
    {57, 0x14},   // Caps Lock
    {70, 0x2C},   // Print Screen
    {71, 0x91},   // Scroll Lock
    {72, 0x13},   // Pause
    {73, 0x2D},   // Insert
    {74, 0x24},   // Home
    {75, 0x21},   // Page Up
    {76, 0x2E},   // Delete
    {77, 0x23},   // End
    {78, 0x22},   // Page Down
    {79, 0x27},   // Right
    {80, 0x25},   // Left
    {81, 0x28},   // Down
    {82, 0x26},   // Up
    {83, 0x90},   // Num Lock
    {84, 0x6F},   // keypad /
    {85, 0x6A},   // keypad *
    {86, 0x6D},   // keypad -
    {87, 0x6B},   // keypad +
    {88, 0x0D},   // keypad Enter
    {98, 0x60},   // keypad 0
    {99, 0x6E},   // keypad .
    {100, 0xE2},  // non-US backslash
    {101, 0x5D},  // Application
    {133, 0x6C},  // keypad ,
    {135, 0xE2},  // Japanese ro
    {137, 0xDC},  // Japanese yen
    {138, 0x1C},  // Japanese henkan (convert)
    {139, 0x1D},  // Japanese muhenkan (non-convert)
    {144, 0x15},  // kana
    {145, 0x19},  // kanji
    {224, 0xA2},  // left Ctrl
    {225, 0xA0},  // left Shift
    {226, 0xA4},  // left Alt
    {227, 0x5B},  // left Windows
    {228, 0xA3},  // right Ctrl
    {229, 0xA1},  // right Shift
    {230, 0xA5},  // right Alt
    {231, 0x5C},  // right Windows
};

}  // namespace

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
  for (const TKeyPair& pair : kKeys)
    if (pair.scancode == scancode) return pair.key;
  return 0;
}

}  // namespace kiv::platform
