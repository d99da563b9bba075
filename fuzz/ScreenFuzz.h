// What the screens' fuzz targets share: a tiny picture served for every file
// a layout names, small message canvases, and an input device whose key
// queries answer from bits the fuzz input gives for each frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/input/uInputDevice.h"
#include "objects/widgets/MessageLib.h"

namespace kiv::fuzz {

// Message windows of the screen targets keep their text canvases to 256
// pixels a side: an area from the input is nearly always huge, and a
// 4096 x 4096 canvas made and filled twice for every input took most of
// their time, while a small one goes through the same limit and drawing.
inline void KeepMessageCanvasesSmall() {
  MessageCanvasSideLimit = 256;
}

// A 2 x 2 opaque 32-bit BMP, the picture of every file the layout names.
inline std::vector<uint8_t> TinyBmp() {
  std::vector<uint8_t> b(54 + 16, 0);
  const auto put = [&b](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 32, 2);
  for (size_t i = 0; i < 4; ++i) put(54 + 4 * i, 0xFF30C030u, 4);
  return b;
}

// Key queries answer from the bits the input gives for the frame.
struct TFuzzInput : kiv::TInput {
  uint32_t bits = 0;
  bool TestKey(int32_t query) override {
    switch (query) {
      case kReleased | kLeftButton:
        return bits & 1;
      case kReleased | kRightButton:
        return bits & 2;
      case 27:
        return bits & 4;
      case 8:
        return bits & 8;
      case 13:
        return bits & 16;
      default:
        return false;
    }
  }
};

}  // namespace kiv::fuzz
