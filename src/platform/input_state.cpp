/*
 * Keeps each key's held flag and a went-down flag that Fill reports and clears; plain modifier
 * codes are stored as their left key.
 */
#include "platform/input_state.h"

#include "platform/window.h"

namespace kiv::platform {

void TInputState::SetKey(int key, bool down) {
  if (key <= 0 || key >= 256) return;
  if (key >= kVkShift && key <= kVkMenu) key = kVkLShift + (key - kVkShift) * 2;
  down_[key] = down;
  if (down) pressed_[key] = true;
  if (key >= kVkLShift && key <= kVkRMenu) {
    // The pair's left code and its plain code; the plain one stays down while either side is.
    const int pair = kVkLShift + (key - kVkLShift) / 2 * 2;
    const int plain = kVkShift + (key - kVkLShift) / 2;
    down_[plain] = down_[pair] || down_[pair + 1];
    if (down) pressed_[plain] = true;
  }
}

bool TInputState::IsDown(int key) const {
  return key > 0 && key < 256 && down_[key];
}

void TInputState::Fill(uint8_t* state) const {
  for (int i = 0; i < 256; ++i) state[i] = down_[i] || pressed_[i] ? 0x80 : 0;
  pressed_.fill(false);
}

void TInputState::ReleaseAll() {
  down_.fill(false);
  pressed_.fill(false);
}

}  // namespace kiv::platform
