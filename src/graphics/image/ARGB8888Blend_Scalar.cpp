// The reference kernels: each channel computed straight from the formulas of
// the two stages, one pixel at a time. The vector kernels are tested against
// these byte for byte.
#include <algorithm>
#include <cstdlib>

#include "graphics/image/ARGB8888BlendKernels.h"

namespace kiv {

namespace {

// floor(x / 2^n) for any sign: an arithmetic shift.
constexpr int FloorShift(int X, int N) {
  return X >> N;
}

constexpr int Channel(uint32_t Pixel, int Index) {
  return int((Pixel >> (8 * Index)) & 0xFF);
}

// Packs a channel back with unsigned saturation.
constexpr uint32_t Saturate(int Value) {
  return uint32_t(std::clamp(Value, 0, 255));
}

constexpr int AlphaIndex = 3;

// One channel of the blend stage; sa is the source alpha, k the 7-bit weight.
int BlendChannel(TBlendKind Blend, int s, int d, int sa, int k, bool isAlpha) {
  switch (Blend) {
    case TBlendKind::Copy:
      return s;
    case TBlendKind::Alpha:
      return s + FloorShift((d - s) * k, 7);
    case TBlendKind::Screen: {
      // For the alpha channel s is sa, so t is floor(sa x sa / 256).
      const int t = FloorShift(s * sa, 8);
      return std::min(255, t + d - FloorShift(t * d, 8));
    }
    case TBlendKind::Multiply: {
      const int m = FloorShift(s * d, 8);
      return m + FloorShift((d - m) * k, 7);
    }
    case TBlendKind::Difference: {
      const int e = isAlpha ? 0 : d;
      const int x = std::abs(s - e);
      return x + FloorShift((e - x) * k, 7);
    }
    case TBlendKind::Lighten: {
      const int m = std::max(s, d);
      return m + FloorShift((d - m) * k, 7);
    }
    case TBlendKind::Darken: {
      const int m = std::min(s, d);
      return m + FloorShift((d - m) * k, 7);
    }
    case TBlendKind::Add:
      return std::min(255, d + FloorShift(s * sa, 8));
    case TBlendKind::Subtract:
      return std::max(0, d - FloorShift(s * sa, 8));
  }
  return s;
}

template <TBlendKind Blend, TTintKind Tint>
struct ScalarImageRow {
  static void Run(uint32_t* Dst, const uint32_t* Src, int Count, uint32_t Mul, uint32_t Add) {
    int i = 0;
    if (Count & 1) {
      if (Src[0] >> 24) Dst[0] = BlendPixel(TintPixel(Src[0], Mul, Add, Tint), Dst[0], Blend);
      i = 1;
    }
    for (; i + 1 < Count; i += 2) {
      const uint32_t s0 = Src[i];
      const uint32_t s1 = Src[i + 1];
      if (((s0 | s1) >> 24) == 0) continue;
      Dst[i] = BlendPixel(TintPixel(s0, Mul, Add, Tint), Dst[i], Blend);
      Dst[i + 1] = BlendPixel(TintPixel(s1, Mul, Add, Tint), Dst[i + 1], Blend);
    }
  }
};

template <TBlendKind Blend>
struct ScalarColorRow {
  static void Run(uint32_t* Dst, uint32_t Color, int Count) {
    for (int i = 0; i < Count; ++i) Dst[i] = BlendPixel(Color, Dst[i], Blend);
  }
};

}  // namespace

uint32_t TintPixel(uint32_t Source, uint32_t Mul, uint32_t Add, TTintKind Tint) {
  uint32_t result = 0;
  for (int c = 0; c < 4; ++c) {
    int s = Channel(Source, c);
    if (Tint == TTintKind::Multiply || Tint == TTintKind::MultiplyAdd) s = FloorShift(s * Channel(Mul, c), 8);
    if (Tint == TTintKind::Add || Tint == TTintKind::MultiplyAdd) s = std::min(s + Channel(Add, c), 255);
    result |= uint32_t(s) << (8 * c);
  }
  return result;
}

uint32_t BlendPixel(uint32_t Source, uint32_t Dest, TBlendKind Blend) {
  const int sa = Channel(Source, AlphaIndex);
  const int k = FloorShift(255 - sa, 1);
  uint32_t result = 0;
  for (int c = 0; c < 4; ++c) {
    const int r = BlendChannel(Blend, Channel(Source, c), Channel(Dest, c), sa, k, c == AlphaIndex);
    result |= Saturate(r) << (8 * c);
  }
  return result;
}

const TBlendKernelSet& ScalarBlendKernelSet() {
  static const TBlendKernelSet set =
      MakeBlendKernelSet<ScalarImageRow, ScalarColorRow>("scalar", &ScalarDrawKernelSet());
  return set;
}

}  // namespace kiv
