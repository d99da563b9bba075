// AVX2 kernels of the transitions and of source sampling: eight pixels per
// step. The mixes unpack within each 128-bit half and pack back the same way,
// so the pixel order is kept; sampling fetches eight source pixels with one
// gather, or with permutes of two loads where they lie close. Every function
// carries the avx2 target and is only reached when the processor reports
// AVX2.
#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>

#include "graphics/drawing/ARGB8888DrawKernels.h"

namespace kiv {

namespace {

#define KIV_AVX2 __attribute__((target("avx2")))
#define KIV_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

KIV_AVX2_INLINE __m256i MixLanes(__m256i A, __m256i B, __m256i K) {
  return _mm256_add_epi16(A, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(B, A), K), 7));
}

KIV_AVX2_INLINE __m256i Load(const uint32_t* P) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
}

KIV_AVX2_INLINE void Store(uint32_t* P, __m256i V) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V);
}

KIV_AVX2 void Avx2Mix(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count, int K) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k = _mm256_set1_epi16(short(K));
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i a = Load(A + i), b = Load(B + i);
    const __m256i lo = MixLanes(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), k);
    const __m256i hi = MixLanes(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), k);
    Store(Dst + i, _mm256_packus_epi16(lo, hi));
  }
  for (; i < Count; ++i) Dst[i] = MixPixel(A[i], B[i], K);
}

// As the SSE2 rule weight: the exponent held to 8 and the distance to
// 256 >> exponent keep the product within 16 bits.
struct TRuleLanes {
  __m256i Offset;
  __m256i Limit;
  __m256i Factor;
};

KIV_AVX2_INLINE __m256i RuleK(__m256i A, const TRuleLanes& R) {
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(A, 0xFF), 0xFF);
  __m256i d = _mm256_max_epi16(_mm256_sub_epi16(alpha, R.Offset), _mm256_setzero_si256());
  d = _mm256_min_epi16(d, R.Limit);
  const __m256i w = _mm256_min_epi16(_mm256_mullo_epi16(d, R.Factor), _mm256_set1_epi16(255));
  return _mm256_srli_epi16(w, 1);
}

KIV_AVX2 void Avx2Rule(uint32_t* Dst, const uint32_t* A, const uint32_t* B, int Count, TRuleWeight Weight) {
  const __m256i zero = _mm256_setzero_si256();
  const int shift = std::min(Weight.Exponent & 31, 8);
  const TRuleLanes lanes{_mm256_set1_epi16(short(Weight.Offset)), _mm256_set1_epi16(short(256 >> shift)),
                         _mm256_set1_epi16(short(1 << shift))};
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i a = Load(A + i), b = Load(B + i);
    const __m256i a0 = _mm256_unpacklo_epi8(a, zero), a1 = _mm256_unpackhi_epi8(a, zero);
    const __m256i lo = MixLanes(a0, _mm256_unpacklo_epi8(b, zero), RuleK(a0, lanes));
    const __m256i hi = MixLanes(a1, _mm256_unpackhi_epi8(b, zero), RuleK(a1, lanes));
    Store(Dst + i, _mm256_packus_epi16(lo, hi));
  }
  for (; i < Count; ++i) Dst[i] = MixPixel(A[i], B[i], RuleWeightOf(int32_t(A[i] >> 24), Weight) >> 1);
}

KIV_AVX2_INLINE __m256i FirstLanes(int Count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(Count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight columns that lie within sixteen neighbouring pixels of the row (any
// enlargement, and reductions down to a half) are fetched with two loads
// and two permutes: the processor's gather is several times slower. Other
// blocks take the gather.
KIV_AVX2 void Avx2Gather(uint32_t* Out, const uint32_t* SrcRow, int32_t RowWidth, const int32_t* Columns,
                         int Count) {
  const int* base = reinterpret_cast<const int*>(SrcRow);
  const __m256i seven = _mm256_set1_epi32(7), outside = _mm256_set1_epi32(~15);
  int j = 0;
  for (; j + 8 <= Count; j += 8) {
    const __m256i columns = Load(reinterpret_cast<const uint32_t*>(Columns) + j);
    if (RowWidth >= 16) {
      // The window starts at the first column, or ends at the row's end.
      const int32_t first = std::min(Columns[j], RowWidth - 16);
      const __m256i index = _mm256_sub_epi32(columns, _mm256_set1_epi32(first));
      if (_mm256_testz_si256(index, outside)) {
        const __m256i low = _mm256_permutevar8x32_epi32(Load(SrcRow + first), index);
        const __m256i high = _mm256_permutevar8x32_epi32(Load(SrcRow + first + 8), index);
        Store(Out + j, _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(index, seven)));
        continue;
      }
    }
    Store(Out + j, _mm256_i32gather_epi32(base, columns, 4));
  }
  for (; j < Count; ++j) Out[j] = SrcRow[Columns[j]];
}

// The offsets of eight source pixels from their positions.
KIV_AVX2_INLINE __m256i Index(__m256i U, __m256i V, __m256i Stride) {
  return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(V, 12), Stride), _mm256_srli_epi32(U, 12));
}

// The positions of eight pixels step by 8 x DU in wrapping 32-bit lanes:
// every lane whose position lies in the image holds it exactly, and the tail
// fetches only those lanes.
KIV_AVX2 void Avx2Sample(uint32_t* Out, const uint32_t* Src, int32_t Stride, int Count, int32_t U, int32_t V,
                         int32_t DU, int32_t DV) {
  const int* base = reinterpret_cast<const int*>(Src);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(U), _mm256_mullo_epi32(steps, _mm256_set1_epi32(DU)));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(V), _mm256_mullo_epi32(steps, _mm256_set1_epi32(DV)));
  const __m256i du8 = _mm256_set1_epi32(int32_t(uint32_t(DU) * 8u));
  const __m256i dv8 = _mm256_set1_epi32(int32_t(uint32_t(DV) * 8u));
  const __m256i stride = _mm256_set1_epi32(Stride);
  int j = 0;
  if (DV == 0) {
    // One source row: the row offset is the same for every pixel.
    base += size_t(uint32_t(V) >> 12) * size_t(Stride);
    for (; j + 8 <= Count; j += 8) {
      Store(Out + j, _mm256_i32gather_epi32(base, _mm256_srli_epi32(u, 12), 4));
      u = _mm256_add_epi32(u, du8);
    }
    if (j < Count) {
      const __m256i r = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, _mm256_srli_epi32(u, 12),
                                                    FirstLanes(Count - j), 4);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(Out + j), FirstLanes(Count - j), r);
    }
    return;
  }
  for (; j + 8 <= Count; j += 8) {
    Store(Out + j, _mm256_i32gather_epi32(base, Index(u, v, stride), 4));
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  }
  if (j < Count) {
    const __m256i mask = FirstLanes(Count - j);
    const __m256i r = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, Index(u, v, stride), mask, 4);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(Out + j), mask, r);
  }
}

}  // namespace

const TDrawKernelSet& AVX2DrawKernelSet() {
  static const TDrawKernelSet set{Avx2Mix, Avx2Rule, Avx2Gather, Avx2Sample};
  return set;
}

}  // namespace kiv
#endif
