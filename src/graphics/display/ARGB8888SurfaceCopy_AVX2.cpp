// AVX2 converters: eight pixels per register. As in the SSE2 set, the 16-bit
// packings sign-extend each 32-bit result so that the saturating pack keeps
// it; the in-lane pack is put back in pixel order by a quadword permute.
// Every function carries the avx2 target and is only reached when the
// processor reports AVX2.
#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>

#include "graphics/display/ARGB8888SurfaceCopyKernels.h"

namespace kiv {

namespace {

#define KIV_AVX2 __attribute__((target("avx2")))
#define KIV_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

KIV_AVX2_INLINE __m256i Load(const uint32_t* P) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
}
KIV_AVX2_INLINE void Store(uint8_t* P, __m256i V) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V);
}

// Eight pixels from two 16-byte halves: where source and surface lie 16
// bytes apart from a 32-byte boundary, a whole 32-byte load of a source on
// 16 bytes would straddle a line every other time, its halves never do.
KIV_AVX2_INLINE __m256i LoadHalves(const uint32_t* P) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 4)), 1);
}

template <bool Halves>
KIV_AVX2_INLINE __m256i LoadEight(const uint32_t* P) {
  if constexpr (Halves) return LoadHalves(P);
  return Load(P);
}

template <bool Halves>
KIV_AVX2_INLINE int32_t RowTo32From(const uint32_t* Source, uint8_t* Dest, int32_t Count, int32_t I) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  for (; I + 16 <= Count; I += 16) {
    Store(Dest + size_t(I) * 4, _mm256_or_si256(LoadEight<Halves>(Source + I), alpha));
    Store(Dest + size_t(I) * 4 + 32, _mm256_or_si256(LoadEight<Halves>(Source + I + 8), alpha));
  }
  for (; I + 8 <= Count; I += 8)
    Store(Dest + size_t(I) * 4, _mm256_or_si256(LoadEight<Halves>(Source + I), alpha));
  return I;
}

// A surface row may start anywhere (a back buffer from malloc sits 16 bytes
// past a line): the pixels up to the next 32-byte boundary go one by one, so
// that no vector store straddles two cache lines.
KIV_AVX2 void RowTo32(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  int32_t i = 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(Dest);
  if ((at & 3) == 0) {
    i = std::min(Count, int32_t((32 - (at & 31)) & 31) / 4);
    ScalarRowTo32(Source, Dest, i);
  }
  const uintptr_t apart = (reinterpret_cast<uintptr_t>(Source + i) - (at + size_t(i) * 4)) & 31;
  i = apart == 16 ? RowTo32From<true>(Source, Dest, Count, i) : RowTo32From<false>(Source, Dest, Count, i);
  ScalarRowTo32(Source + i, Dest + size_t(i) * 4, Count - i);
}

template <bool Green6>
KIV_AVX2_INLINE __m256i Pack16(__m256i P) {
  const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(P, 3), _mm256_set1_epi32(0x1F));
  __m256i green, red;
  if constexpr (Green6) {
    green = _mm256_and_si256(_mm256_srli_epi32(P, 5), _mm256_set1_epi32(0x7E0));
    red = _mm256_and_si256(_mm256_srli_epi32(P, 8), _mm256_set1_epi32(0xF800));
  } else {
    green = _mm256_and_si256(_mm256_srli_epi32(P, 6), _mm256_set1_epi32(0x3E0));
    red = _mm256_and_si256(_mm256_srli_epi32(P, 9), _mm256_set1_epi32(0x7C00));
  }
  const __m256i v = _mm256_or_si256(blue, _mm256_or_si256(green, red));
  return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

template <bool Green6>
KIV_AVX2 void RowTo16(const uint32_t* Source, uint8_t* Dest, int32_t Count) {
  int32_t i = 0;
  for (; i + 16 <= Count; i += 16) {
    const __m256i packed =
        _mm256_packs_epi32(Pack16<Green6>(Load(Source + i)), Pack16<Green6>(Load(Source + i + 8)));
    Store(Dest + size_t(i) * 2, _mm256_permute4x64_epi64(packed, 0xD8));
  }
  if constexpr (Green6)
    ScalarRowTo565(Source + i, Dest + size_t(i) * 2, Count - i);
  else
    ScalarRowTo555(Source + i, Dest + size_t(i) * 2, Count - i);
}

}  // namespace

const TSurfaceCopyKernelSet& AVX2SurfaceCopyKernelSet() {
  static constexpr TSurfaceCopyKernelSet set{"AVX2", &RowTo32, &ScalarRowTo24, &RowTo16<true>,
                                             &RowTo16<false>};
  return set;
}

}  // namespace kiv
#endif
