// The image filters with arbitrary parameters on a small picture: the first
// bytes give the picture's size, then each group of 17 bytes one filter and
// its parameters. Every filter must end without touching memory outside the
// picture.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "graphics/image/ARGB8888Lib.h"

namespace {

// Reads four bytes in host byte order through memcpy, so a group may start at any byte offset.
int32_t I32(const uint8_t* P) {
  uint32_t v;
  std::memcpy(&v, P, 4);
  return static_cast<int32_t>(v);
}
// Any bit pattern is taken as it is, including NaN and infinities.
float F32(const uint8_t* P) {
  float v;
  std::memcpy(&v, P, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  kiv::TARGB8888 image, other;
  // Both sides fall in 0..39, so an empty picture is possible; for example, a first byte of 45
  // gives width 5.
  const int32_t width = data[0] % 40, height = data[1] % 40;
  image.SetSize(width, height);
  // The second picture has the sides swapped and one larger each way: a 5x3 picture gives a 4x6
  // one.
  other.SetSize(height + 1, width + 1);
  // The pattern depends on x and y, so the filters see varied pixels rather than one flat colour.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      image.ScanLine(y)[x] = static_cast<uint32_t>(x) * 0x01030507u + static_cast<uint32_t>(y) * 0x0B0D1113u;
  // Each group is one selector byte and 16 parameter bytes, and a trailing partial group is
  // ignored; with 36 bytes the groups start at 2 and 19.
  for (size_t at = 2; at + 17 <= size; at += 17) {
    const uint8_t* p = data + at + 1;
    switch (data[at] % 14) {
      case 0:
        image.ZoomFilter(I32(p), I32(p + 4), F32(p + 8), F32(p + 12));
        break;
      case 1:
        image.Zoom2Filter(I32(p), I32(p + 4), F32(p + 8), F32(p + 12));
        break;
      case 2:
        image.StretchFilter(I32(p), I32(p + 4), I32(p + 8), I32(p + 12));
        break;
      case 3:
        image.MirrorFilter(p[0] & 1, p[1] & 1);
        break;
      case 4:
        image.BlurFilter(I32(p), I32(p + 4));
        break;
      case 5:
        image.BrightFilter(F32(p), F32(p + 4));
        break;
      case 6:
        image.GammaFilter(F32(p));
        break;
      case 7:
        image.RangeFilter(I32(p), I32(p + 4));
        break;
      case 8:
        image.ToneLineFilter(I32(p), I32(p + 4), I32(p + 8), I32(p + 12));
        break;
      case 9:
        image.ChromaFilter(F32(p));
        break;
      case 10:
        image.ColorFilter(static_cast<uint32_t>(I32(p)), p[4]);
        break;
      case 11:
        // The remainder keeps the signed coordinates within -99..99.
        image.ZoomRectTo(&other, I32(p) % 100, I32(p + 4) % 100, I32(p + 8) % 100, I32(p + 12) % 100, p[0],
                         p[1], p[2], p[3]);
        break;
      case 12:
        image.ShrinkTo(&other, I32(p), I32(p + 4), I32(p + 8), I32(p + 12), 0, 0, width, height);
        break;
      case 13:
        // The negated bytes give offsets from -255 to 0.
        other.ZoomRectTo(&image, I32(p), I32(p + 4), I32(p + 8), I32(p + 12), -p[0], -p[1], p[2], p[3]);
        break;
    }
    // No filter may change the picture's own size.
    kiv::fuzz::Check(image.Width() == width && image.Height() == height);
  }
  return 0;
}
