/*
 * Builds each colour operation on PerChannel, which splits both words into their four bytes,
 * applies one per-byte formula and puts each result back into its own byte.
 */
#include "foundation/uMisc_Color.h"

#include <algorithm>

namespace kiv {

namespace {

template <typename F>
uint32_t PerChannel(uint32_t a, uint32_t b, F f) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t ca = (a >> shift) & 0xFF;
    const uint32_t cb = (b >> shift) & 0xFF;
    result |= (f(ca, cb) & 0xFF) << shift;
  }
  return result;
}

}  // namespace

uint32_t LerpArgb(uint32_t A, uint32_t B, int32_t T) {
  // A weight outside 0..255 would push channels out of their byte.
  const uint32_t t = static_cast<uint32_t>(std::clamp<int32_t>(T, 0, 255));
  // Example: a 0, b 255 and T 128 give 255 x 128 / 255 = 128.
  return PerChannel(A, B, [t](uint32_t a, uint32_t b) { return (a * (255 - t) + b * t) / 255; });
}

uint32_t MultiplyArgb(uint32_t A, uint32_t B) {
  // Example: 128 with 128 gives 16384 / 255, truncated to 64; 255 with 255 stays 255.
  return PerChannel(A, B, [](uint32_t a, uint32_t b) { return a * b / 255; });
}

uint32_t AddArgbSaturated(uint32_t A, uint32_t B) {
  return PerChannel(A, B, [](uint32_t a, uint32_t b) { return std::min<uint32_t>(a + b, 255); });
}

uint32_t RgbToPaletteColorRef(uint32_t Rgb) {
  const uint32_t r = (Rgb >> 16) & 0xFF;
  const uint32_t g = (Rgb >> 8) & 0xFF;
  const uint32_t b = Rgb & 0xFF;
  // Example: 0x00112233 becomes 0x02332211.
  return 0x02000000u | (b << 16) | (g << 8) | r;
}

}  // namespace kiv
