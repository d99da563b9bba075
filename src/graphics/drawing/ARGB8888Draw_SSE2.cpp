// SSE2 kernels of the transitions: four pixels per step, unpacked into 16-bit
// lanes, the reference's arithmetic lane for lane. SSE2 has no gather, so the
// sampling kernels are the reference's.
#if defined(__x86_64__)
#include <emmintrin.h>

#include <algorithm>

#include "graphics/drawing/ARGB8888DrawKernels.h"

namespace kiv {

namespace {

#define KIV_INLINE inline __attribute__((always_inline))

// A + floor((B - A) x K / 128) on unpacked lanes; the product fits 16 bits.
KIV_INLINE __m128i MixLanes(__m128i A, __m128i B, __m128i K) {
  return _mm_add_epi16(A, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(B, A), K), 7));
}

void Sse2Mix(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count, int K) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k = _mm_set1_epi16(short(K));
  int i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i));
    const __m128i lo = MixLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), k);
    const __m128i hi = MixLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < Count; ++i) Dst[i] = MixPixel(A[i], B[i], K);
}

// The rule's 7-bit weight of each pixel from its alpha lanes. With the
// exponent held to 8 and the distance to 256 >> exponent, the product stays
// within 16 bits and still reaches 255 wherever the whole product would.
struct TRuleLanes {
  __m128i Offset;
  __m128i Limit;
  __m128i Factor;
};

KIV_INLINE TRuleLanes MakeRuleLanes(TRuleWeight Weight) {
  const int shift = std::min(Weight.Exponent & 31, 8);
  return {_mm_set1_epi16(short(Weight.Offset)), _mm_set1_epi16(short(256 >> shift)),
          _mm_set1_epi16(short(1 << shift))};
}

KIV_INLINE __m128i RuleK(__m128i A, const TRuleLanes& R) {
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(A, 0xFF), 0xFF);
  __m128i d = _mm_max_epi16(_mm_sub_epi16(alpha, R.Offset), _mm_setzero_si128());
  d = _mm_min_epi16(d, R.Limit);
  const __m128i w = _mm_min_epi16(_mm_mullo_epi16(d, R.Factor), _mm_set1_epi16(255));
  return _mm_srli_epi16(w, 1);
}

void Sse2Rule(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count, TRuleWeight Weight) {
  const __m128i zero = _mm_setzero_si128();
  const TRuleLanes lanes = MakeRuleLanes(Weight);
  int i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i));
    const __m128i a0 = _mm_unpacklo_epi8(a, zero), a1 = _mm_unpackhi_epi8(a, zero);
    const __m128i lo = MixLanes(a0, _mm_unpacklo_epi8(b, zero), RuleK(a0, lanes));
    const __m128i hi = MixLanes(a1, _mm_unpackhi_epi8(b, zero), RuleK(a1, lanes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < Count; ++i) Dst[i] = MixPixel(A[i], B[i], RuleWeightOf(int32_t(A[i] >> 24), Weight) >> 1);
}

}  // namespace

const TDrawKernelSet& SSE2DrawKernelSet() {
  static const TDrawKernelSet set{Sse2Mix, Sse2Rule, ScalarDrawKernelSet().Gather,
                                  ScalarDrawKernelSet().Sample};
  return set;
}

}  // namespace kiv
#endif
