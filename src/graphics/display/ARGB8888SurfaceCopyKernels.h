// The surface-copy converters of each instruction set, for the run-time
// choice in ARGB8888SurfaceCopy.cpp. Not for use outside the copy kernels.
#pragma once
#include <cstdint>
#include <cstring>

#include "graphics/display/ARGB8888SurfaceCopy.h"

namespace kiv {

const TSurfaceCopyKernelSet& ScalarSurfaceCopyKernelSet();
#if defined(__x86_64__)
const TSurfaceCopyKernelSet& SSE2SurfaceCopyKernelSet();
const TSurfaceCopyKernelSet& AVX2SurfaceCopyKernelSet();
#endif

// The reference conversions of one pixel 0xAARRGGBB (truncating, alpha
// dropped or forced opaque).
constexpr uint32_t PixelTo32(uint32_t P) {
  return P | 0xFF000000u;
}
constexpr uint16_t PixelTo565(uint32_t P) {
  return uint16_t(((P >> 3) & 0x1F) | ((P >> 5) & 0x7E0) | ((P >> 8) & 0xF800));
}
constexpr uint16_t PixelTo555(uint32_t P) {
  return uint16_t(((P >> 3) & 0x1F) | ((P >> 6) & 0x3E0) | ((P >> 9) & 0x7C00));
}

// Scalar tails for the vector converters; the surface may be unaligned.
inline void ScalarRowTo32(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    const uint32_t p = PixelTo32(Source[i]);
    std::memcpy(Dest + size_t(i) * 4, &p, 4);
  }
}
inline void ScalarRowTo565(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    const uint16_t p = PixelTo565(Source[i]);
    std::memcpy(Dest + size_t(i) * 2, &p, 2);
  }
}
inline void ScalarRowTo555(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    const uint16_t p = PixelTo555(Source[i]);
    std::memcpy(Dest + size_t(i) * 2, &p, 2);
  }
}
inline void ScalarRowTo24(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    const uint32_t p = Source[i];
    Dest[size_t(i) * 3] = uint8_t(p);
    Dest[size_t(i) * 3 + 1] = uint8_t(p >> 8);
    Dest[size_t(i) * 3 + 2] = uint8_t(p >> 16);
  }
}

}  // namespace kiv
