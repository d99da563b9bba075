#include "graphics/image/ARGB8888Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kiv {

namespace {

// A bitmap larger than this many bytes is refused: its rows could no longer
// be addressed with 32-bit sizes, and no picture of the engine comes near it.
constexpr uint64_t MaxBitmapBytes = uint64_t(1) << 31;

}  // namespace

TBitmap::TBitmap(int32_t Width, int32_t Height, TPixelFormat Format) : format_(Format) {
  SetSize(Width, Height);
}

void TBitmap::SetSize(int32_t Width, int32_t Height) {
  width_ = std::max<int32_t>(Width, 0);
  height_ = std::max<int32_t>(Height, 0);
  Allocate();
}

void TBitmap::Allocate() {
  const uint64_t bytes = uint64_t(width_) * uint64_t(height_) * uint64_t(BytesPerPixel());
  if (bytes > MaxBitmapBytes) {
    width_ = 0;
    height_ = 0;
    words_.clear();
    throw std::bad_alloc();
  }
  words_.assign(static_cast<size_t>((bytes + 3) / 4), 0);
}

void TBitmap::SetPixelFormat(TPixelFormat Format) {
  if (Format == format_) return;
  TBitmap converted(width_, height_, Format);
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* from = ScanLine(y);
    uint8_t* to = converted.ScanLine(y);
    const int fromStep = BytesPerPixel();
    const int toStep = converted.BytesPerPixel();
    for (int32_t x = 0; x < width_; ++x) {
      // Blue, green and red keep their places; a new alpha byte stays 0.
      std::memcpy(to + size_t(x) * toStep, from + size_t(x) * fromStep, 3);
    }
  }
  *this = std::move(converted);
}

}  // namespace kiv
