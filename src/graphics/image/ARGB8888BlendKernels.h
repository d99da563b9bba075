// The kernel sets of each instruction set, for the run-time choice in
// ARGB8888Blend.cpp. Not for use outside the blend kernels.
#pragma once
#include <cstdint>
#include <utility>

#include "graphics/drawing/ARGB8888DrawKernels.h"
#include "graphics/image/ARGB8888Blend.h"

namespace kiv {

const TBlendKernelSet& ScalarBlendKernelSet();
#if defined(__x86_64__)
const TBlendKernelSet& SSE2BlendKernelSet();
const TBlendKernelSet& AVX2BlendKernelSet();
// The AVX2 set with its image rows sixteen pixels wide, for processors with
// AVX-512 (F and BW).
const TBlendKernelSet& AVX512BlendKernelSet();
bool WideBlendKernelsSupported();
#endif

// Fills a table of image-row and colour-row kernels from a kernel template
// family: ImageRow<Blend, Tint> and ColorRow<Blend>, with the same
// instruction set's draw kernels.
template <template <TBlendKind, TTintKind> class ImageRow, template <TBlendKind> class ColorRow>
constexpr TBlendKernelSet MakeBlendKernelSet(const char* Name, const TDrawKernelSet* Draw) {
  TBlendKernelSet set{Name, {}, {}, Draw};
  [&]<int... B>(std::integer_sequence<int, B...>) {
    (
        [&] {
          constexpr TBlendKind blend = TBlendKind(B);
          set.Image[B][0] = &ImageRow<blend, TTintKind::None>::Run;
          set.Image[B][1] = &ImageRow<blend, TTintKind::Multiply>::Run;
          set.Image[B][2] = &ImageRow<blend, TTintKind::Add>::Run;
          set.Image[B][3] = &ImageRow<blend, TTintKind::MultiplyAdd>::Run;
          set.Color[B] = &ColorRow<blend>::Run;
        }(),
        ...);
  }
  (std::make_integer_sequence<int, BlendKindCount>{});
  return set;
}

// What the kernels of every instruction set decide alike, by mode and tint.

constexpr bool HasMultiply(TTintKind Tint) {
  return Tint == TTintKind::Multiply || Tint == TTintKind::MultiplyAdd;
}
constexpr bool HasAdd(TTintKind Tint) {
  return Tint == TTintKind::Add || Tint == TTintKind::MultiplyAdd;
}

// Modes whose result depends on the source alpha through the 7-bit weight.
constexpr bool UsesWeight(TBlendKind Blend) {
  return Blend == TBlendKind::Alpha || Blend == TBlendKind::Multiply || Blend == TBlendKind::Difference ||
         Blend == TBlendKind::Lighten || Blend == TBlendKind::Darken;
}

// Screen, add and subtract weigh the source by its own alpha, so a pixel whose
// alpha is 0 (and stays 0 through the multiply) leaves the destination as it
// is: skipping its pair changes nothing. An add colour may carry alpha, so
// with one the skip is kept.
constexpr bool SkipChangesResult(TBlendKind Blend, TTintKind Tint) {
  return HasAdd(Tint) ||
         !(Blend == TBlendKind::Screen || Blend == TBlendKind::Add || Blend == TBlendKind::Subtract);
}

// Long runs of the wide kernels stream their source: once per 64 bytes they
// ask for the line 8 KiB ahead, which for images drawn at full width lies in
// the rows that come next, so that the memory reads overlap the arithmetic.
// The address is formed as an integer: it may lie past the image, and a
// prefetch never faults.
inline constexpr int StreamingRun = 256;
inline constexpr uintptr_t PrefetchAhead = 8192;

// Untinted add and subtract are light enough to keep pace with memory on
// their own: there the hardware prefetcher serves the source and destination
// streams best, and asking ahead for the source alone slows the pair (both
// images from memory ran at 0.8 of a plain copy with it, at its pace
// without). The other kernels' arithmetic leaves room for the reads ahead.
constexpr bool AsksAhead(TBlendKind Blend, TTintKind Tint) {
  return Tint != TTintKind::None || !(Blend == TBlendKind::Add || Blend == TBlendKind::Subtract);
}

}  // namespace kiv
