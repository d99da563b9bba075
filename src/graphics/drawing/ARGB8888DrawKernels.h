// Kernels of the transitions and of source sampling, one set per instruction
// set beside the blend kernels (reached through TBlendKernelSet::Draw, so the
// same run-time choice applies): the two-image mix of the cross-fade, the
// rule-weighted mix of the rule transitions, and the nearest-pixel fetch of
// stretched blits and quad spans. Every vector path gives the bytes of the
// scalar reference.
#pragma once
#include <cstdint>

#include "graphics/image/ARGB8888Blend.h"

namespace kiv {

// Dst[i] = A + floor((B - A) x K / 128) per channel, alpha included; K 0..127.
// Dst may be A or B.
using TMixRowKernel = void (*)(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count, int K);

// The weight of a rule value r: w = clamp((r - Offset) x 2^Exponent, 0, 255),
// the product taken whole (it saturates, it never wraps).
struct TRuleWeight {
  int32_t Offset;    // -256..255
  int32_t Exponent;  // 0..31
};

// As the mix with K = floor(w / 2), w the rule weight of A's alpha.
using TRuleRowKernel = void (*)(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count,
                                TRuleWeight Weight);

// Out[j] = SrcRow[Columns[j]], every column in 0 .. RowWidth - 1. The
// kernels may read any pixel of the row, not only the ones named.
using TGatherRowKernel = void (*)(uint32_t* Out, const uint32_t* SrcRow, int32_t RowWidth,
                                  const int32_t* Columns, int Count);

// Out[j] = the pixel (floor(u / 4096), floor(v / 4096)) of an image whose rows
// are Stride pixels apart, u = U + j x DU, v = V + j x DV. Every sampled
// position must lie in the image, and the image must hold fewer than 2^31
// pixels.
using TSampleRowKernel = void (*)(uint32_t* Out, const uint32_t* Src, int32_t Stride, int Count, int32_t U,
                                  int32_t V, int32_t DU, int32_t DV);

struct TDrawKernelSet {
  TMixRowKernel Mix;
  TRuleRowKernel Rule;
  TGatherRowKernel Gather;
  TSampleRowKernel Sample;
};

const TDrawKernelSet& ScalarDrawKernelSet();
#if defined(__x86_64__)
const TDrawKernelSet& SSE2DrawKernelSet();
const TDrawKernelSet& AVX2DrawKernelSet();
#endif

inline const TDrawKernelSet& ActiveDrawKernels() {
  return *ActiveBlendKernels().Draw;
}

// Single-pixel forms, straight from the formulas.
uint32_t MixPixel(uint32_t A, uint32_t B, int K);
int32_t RuleWeightOf(int32_t Value, TRuleWeight Weight);

}  // namespace kiv
