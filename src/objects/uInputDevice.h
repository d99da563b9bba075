// The keyboard and mouse device of the main window, polled once a frame.
// So far it keeps the window-to-game transform, the clip rectangle and the
// cursor settings it is given; it does not read the keyboard or the mouse
// until the device itself is built: no key is down, and the cursor stays at
// (0, 0).
#pragma once
#include <cstdint>

namespace kiv {

class TInput {
 public:
  virtual ~TInput() = default;
  // Window pixels to game pixels: game = window x scale + (x, y).
  virtual void SetTransform(int32_t x, int32_t y, float scale) {
    TransformX = x;
    TransformY = y;
    TransformScale = scale;
  }
  // The window area that counts as the game screen.
  virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ClipLeft = left;
    ClipTop = top;
    ClipRight = right;
    ClipBottom = bottom;
  }
  // Reads the keys, buttons and cursor of this frame; does nothing until the
  // device reads the window's keyboard and mouse.
  virtual void Update() {}
  // Forgets every key and button held; does nothing until the device keeps
  // key states.
  virtual void Reset() {}
  // A key query: bits 0..11 the key code, 12..15 the modifiers that must be
  // held (0x1000 Ctrl, 0x2000 Alt, 0x4000 Shift), 16..19 the state asked
  // for (0 pushed, 0x10000 released, 0x20000 pushed or repeating, 0x30000
  // repeating, 0x40000 down). Always false until the device reads the
  // keyboard.
  virtual bool TestKey(int32_t /*query*/) { return false; }
  // Moves the system cursor to a game position, for the next poll to read;
  // does nothing until the device drives the window's cursor.
  virtual void SetCursorPos(int32_t /*x*/, int32_t /*y*/) {}
  // The cursor's visibility and hiding delay are kept; the window's cursor
  // follows them once the device drives it.
  virtual void SetCursorVisible(bool visible) { CursorVisible = visible; }
  virtual void SetCursorHideDelay(int32_t ms) { CursorHideDelay = ms; }

  // The cursor in game pixels, as read by the last poll.
  int32_t CursorX = 0, CursorY = 0;
  bool CursorVisible = true;
  // Milliseconds the cursor stays shown without moving; 0 or less never
  // hides it.
  int32_t CursorHideDelay = 0;
  int32_t TransformX = 0, TransformY = 0;
  float TransformScale = 1.0f;
  int32_t ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
};

}  // namespace kiv
