// The reference kernels of the transitions and of source sampling, one pixel
// and one channel at a time, straight from the formulas.
#include <algorithm>

#include "graphics/drawing/ARGB8888DrawKernels.h"

namespace kiv {

uint32_t MixPixel(uint32_t A, uint32_t B, int K) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int((A >> shift) & 0xFF);
    const int b = int((B >> shift) & 0xFF);
    // floor((b - a) x K / 128): an arithmetic shift of a possibly negative product.
    result |= uint32_t(a + (((b - a) * K) >> 7)) << shift;
  }
  return result;
}

int32_t RuleWeightOf(int32_t Value, TRuleWeight Weight) {
  const int64_t w = int64_t(Value - Weight.Offset) * (int64_t(1) << (Weight.Exponent & 31));
  return int32_t(std::clamp<int64_t>(w, 0, 255));
}

namespace {

void ScalarMix(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count, int K) {
  for (int i = 0; i < Count; ++i) Dst[i] = MixPixel(A[i], B[i], K);
}

void ScalarRule(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count, TRuleWeight Weight) {
  for (int i = 0; i < Count; ++i)
    Dst[i] = MixPixel(A[i], B[i], RuleWeightOf(int32_t(A[i] >> 24), Weight) >> 1);
}

void ScalarGather(uint32_t* Out, const uint32_t* SrcRow, int32_t /*RowWidth*/, const int32_t* Columns,
                  int Count) {
  for (int j = 0; j < Count; ++j) Out[j] = SrcRow[Columns[j]];
}

void ScalarSample(uint32_t* Out, const uint32_t* Src, int32_t Stride, int Count, int32_t U, int32_t V,
                  int32_t DU, int32_t DV) {
  int64_t u = U, v = V;
  for (int j = 0; j < Count; ++j, u += DU, v += DV)
    Out[j] = Src[size_t(v >> 12) * size_t(Stride) + size_t(u >> 12)];
}

}  // namespace

const TDrawKernelSet& ScalarDrawKernelSet() {
  static const TDrawKernelSet set{ScalarMix, ScalarRule, ScalarGather, ScalarSample};
  return set;
}

}  // namespace kiv
