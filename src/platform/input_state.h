// Keyboard and mouse state of a window, kept from its events. Shared by the
// real window and the fake one so that both keep it the same way.
#pragma once
#include <array>
#include <cstdint>

namespace kiv::platform {

class TInputState {
 public:
  // A key went down or up. The left and right modifier keys also drive the
  // plain Shift, Ctrl and Alt codes; a plain one stands for its left key.
  void SetKey(int key, bool down);
  bool IsDown(int key) const;
  // 256 bytes, 0x80 when down. A key that went down since the last call
  // counts as down even when it is up again: the engine polls once a frame,
  // and a tap shorter than that (a touchpad tap, a synthetic press) must
  // still be seen once.
  void Fill(uint8_t* state) const;
  // Everything up (the window lost the focus and will not see key-ups).
  void ReleaseAll();

  // A wheel event: the last one before TakeWheel is kept.
  void Wheel(int delta) {
    if (delta != 0) wheel_ = delta;
  }
  // The kept wheel delta, 0 when none; forgets it.
  int TakeWheel() {
    const int delta = wheel_;
    wheel_ = 0;
    return delta;
  }

  void MoveCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
  }
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }

 private:
  std::array<bool, 256> down_{};
  // Went down since the last Fill.
  mutable std::array<bool, 256> pressed_{};
  int wheel_ = 0;
  int cursorX_ = 0;
  int cursorY_ = 0;
};

}  // namespace kiv::platform
