// The kernel sets of each instruction set, for the run-time choice in
// ARGB8888Blend.cpp. Not for use outside the blend kernels.
#pragma once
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

}  // namespace kiv
