// The keyboard and mouse device of the main window, polled once a frame.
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
  // Reads the keys, buttons and cursor of this frame.
  virtual void Update() {}
  // Forgets every key and button held.
  virtual void Reset() {}

  // Frames the cursor stays shown without moving; 0 hides it at once.
  int32_t CursorHideDelay = 0;
  int32_t TransformX = 0, TransformY = 0;
  float TransformScale = 1.0f;
  int32_t ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
};

}  // namespace kiv
