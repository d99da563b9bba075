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
  void Fill(uint8_t* state) const;  // 256 bytes, 0x80 when down
  // Everything up (the window lost the focus and will not see key-ups).
  void ReleaseAll();

  void MoveCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
  }
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }

 private:
  std::array<bool, 256> down_{};
  int cursorX_ = 0;
  int cursorY_ = 0;
};

}  // namespace kiv::platform
