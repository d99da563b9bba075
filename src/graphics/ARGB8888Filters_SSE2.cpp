// The zoom row with SSE2: the four channels of a pixel's two neighbours side
// by side in 16-bit lanes, with the same 7-bit weights and shifts as the
// reference, so the bytes come out the same.
#include "graphics/ARGB8888Filters.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kiv::filter_kernels {

void ZoomRowSSE2(const uint32_t* Row0, const uint32_t* Row1, uint32_t* Out, int32_t Count, int64_t X,
                 int64_t StepX, int32_t SrcWidth, uint32_t Fy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsY = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(127 - Fy)),
                                              _mm_set1_epi16(static_cast<short>(Fy)));
  int64_t lastColumn = -1;
  __m128i top = zero, bottom = zero;
  for (int32_t j = 0; j < Count; ++j, X += StepX) {
    int64_t c = X >> 10;
    if (c != lastColumn) {
      lastColumn = c;
      int64_t c1 = c + 1;
      if (c >= SrcWidth - 1) c = c1 = SrcWidth - 1;
      // Lanes 0..3: the left neighbour's blue, green, red, alpha; 4..7: the right one's.
      top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Row0[c])),
                                                 _mm_cvtsi32_si128(static_cast<int>(Row0[c1]))),
                              zero);
      bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Row1[c])),
                                                    _mm_cvtsi32_si128(static_cast<int>(Row1[c1]))),
                                 zero);
    }
    const uint32_t fx = static_cast<uint32_t>(X & 1023) >> 3;
    const __m128i weightsX = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(127 - fx)),
                                                _mm_set1_epi16(static_cast<short>(fx)));
    __m128i t = _mm_mullo_epi16(top, weightsX);
    __m128i b = _mm_mullo_epi16(bottom, weightsX);
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_si128(t, 8)), 7);
    b = _mm_srli_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), 7);
    __m128i v = _mm_mullo_epi16(_mm_unpacklo_epi64(t, b), weightsY);
    v = _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), 7);
    Out[j] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
  }
}

}  // namespace kiv::filter_kernels
#endif
