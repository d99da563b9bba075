// SSE2 converters: four pixels per register. The 16-bit packings build each
// result in a 32-bit lane, sign-extend its low half so that the saturating
// pack keeps it exactly, and pack two registers into one.
#if defined(__x86_64__)
#include <emmintrin.h>

#include "graphics/display/ARGB8888SurfaceCopyKernels.h"

namespace kiv {

namespace {

// Unaligned loads and stores, so rows may start at any address and the pitch need not be a
// multiple of 16.
inline __m128i Load(const uint32_t* P) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
}
inline void Store(uint8_t* P, __m128i V) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V);
}

// Sets the top byte of each pixel to 0xFF: eight pixels per pass, then four, then up to three by
// the scalar converter. For example, Count 13 goes 8, then 4, then 1 scalar.
void RowTo32(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    Store(Dest + size_t(i) * 4, _mm_or_si128(Load(Source + i), alpha));
    Store(Dest + size_t(i) * 4 + 16, _mm_or_si128(Load(Source + i + 4), alpha));
  }
  for (; i + 4 <= Count; i += 4) Store(Dest + size_t(i) * 4, _mm_or_si128(Load(Source + i), alpha));
  ScalarRowTo32(Source + i, Dest + size_t(i) * 4, Count - i);
}

template <bool Green6>
inline __m128i Pack16(__m128i P) {
  // Blue takes the top 5 bits of the low byte; green and red are shifted into the 5-6-5 or 5-5-5
  // places and masked there.
  const __m128i blue = _mm_and_si128(_mm_srli_epi32(P, 3), _mm_set1_epi32(0x1F));
  __m128i green, red;
  if constexpr (Green6) {
    green = _mm_and_si128(_mm_srli_epi32(P, 5), _mm_set1_epi32(0x7E0));
    red = _mm_and_si128(_mm_srli_epi32(P, 8), _mm_set1_epi32(0xF800));
  } else {
    green = _mm_and_si128(_mm_srli_epi32(P, 6), _mm_set1_epi32(0x3E0));
    red = _mm_and_si128(_mm_srli_epi32(P, 9), _mm_set1_epi32(0x7C00));
  }
  const __m128i v = _mm_or_si128(blue, _mm_or_si128(green, red));
  // For example, 0xF800 becomes 0xFFFFF800 (-2048), which the signed pack writes back as 0xF800.
  return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
}

template <bool Green6>
void RowTo16(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  int32_t i = 0;
  // Each pass packs eight pixels into 16 bytes; the last 0 to 7 pixels go to the scalar converter.
  for (; i + 8 <= Count; i += 8)
    Store(Dest + size_t(i) * 2,
          _mm_packs_epi32(Pack16<Green6>(Load(Source + i)), Pack16<Green6>(Load(Source + i + 4))));
  if constexpr (Green6)
    ScalarRowTo565(Source + i, Dest + size_t(i) * 2, Count - i);
  else
    ScalarRowTo555(Source + i, Dest + size_t(i) * 2, Count - i);
}

}  // namespace

const TSurfaceCopyKernelSet& SSE2SurfaceCopyKernelSet() {
  static constexpr TSurfaceCopyKernelSet set{"SSE2", &RowTo32, &ScalarRowTo24, &RowTo16<true>,
                                             &RowTo16<false>};
  return set;
}

}  // namespace kiv
#endif
