// AVX2 kernels: eight pixels per step, each 128-bit half holding four pixels
// unpacked as in the SSE2 kernels (unpacking and packing stay within the
// halves, so pixel order is kept). Every function carries the avx2 target
// and is only reached when the processor reports AVX2.
#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "graphics/ARGB8888BlendKernels.h"

namespace kiv {

namespace {

#define KIV_AVX2 __attribute__((target("avx2")))
#define KIV_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

KIV_AVX2_INLINE __m256i Splat16(int Value) {
  return _mm256_set1_epi16(short(Value));
}

// Each pixel's alpha lane copied into all four lanes of that pixel.
KIV_AVX2_INLINE __m256i AlphaLanes(__m256i P) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(P, 0xFF), 0xFF);
}

// The 7-bit weight floor((255 - alpha) / 2) from the alpha lanes.
KIV_AVX2_INLINE __m256i Weight(__m256i Alpha) {
  return _mm256_srli_epi16(_mm256_sub_epi16(Splat16(255), Alpha), 1);
}

// X + floor((Y - X) x K / 128); the product fits a signed 16-bit lane.
KIV_AVX2_INLINE __m256i StepToward(__m256i X, __m256i Y, __m256i K) {
  return _mm256_add_epi16(X, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(Y, X), K), 7));
}

// floor(A x B / 256) for A, B in 0..255 (the product fits 16 unsigned bits).
KIV_AVX2_INLINE __m256i MulShift8(__m256i A, __m256i B) {
  return _mm256_srli_epi16(_mm256_mullo_epi16(A, B), 8);
}

// The blend stage on unpacked pixels; the caller packs with unsigned
// saturation.
template <TBlendKind Blend>
KIV_AVX2_INLINE __m256i BlendLanes(__m256i S, __m256i D) {
  if constexpr (Blend == TBlendKind::Copy) {
    return S;
  } else if constexpr (Blend == TBlendKind::Alpha) {
    return StepToward(S, D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Screen) {
    const __m256i t = MulShift8(S, AlphaLanes(S));
    return _mm256_sub_epi16(_mm256_add_epi16(t, D), MulShift8(t, D));
  } else if constexpr (Blend == TBlendKind::Multiply) {
    return StepToward(MulShift8(S, D), D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Difference) {
    // The destination's alpha takes no part: it counts as 0.
    const __m256i e = _mm256_and_si256(D, _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll));
    const __m256i x = _mm256_sub_epi16(_mm256_max_epi16(S, e), _mm256_min_epi16(S, e));
    return StepToward(x, e, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Lighten) {
    return StepToward(_mm256_max_epi16(S, D), D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Darken) {
    return StepToward(_mm256_min_epi16(S, D), D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Add) {
    return _mm256_add_epi16(D, MulShift8(S, AlphaLanes(S)));
  } else {
    return _mm256_sub_epi16(D, MulShift8(S, AlphaLanes(S)));
  }
}

constexpr bool HasMultiply(TTintKind Tint) {
  return Tint == TTintKind::Multiply || Tint == TTintKind::MultiplyAdd;
}
constexpr bool HasAdd(TTintKind Tint) {
  return Tint == TTintKind::Add || Tint == TTintKind::MultiplyAdd;
}

// Screen, add and subtract weigh the source by its own alpha, so a pixel whose
// alpha is 0 (and stays 0 through the multiply) leaves the destination as it
// is: skipping its pair changes nothing. An add colour may carry alpha, so
// with one the skip is kept.
constexpr bool SkipChangesResult(TBlendKind Blend, TTintKind Tint) {
  return HasAdd(Tint) ||
         !(Blend == TBlendKind::Screen || Blend == TBlendKind::Add || Blend == TBlendKind::Subtract);
}

// The multiply word and add colour unpacked for every pixel.
struct TTintLanes {
  __m256i Mul;
  __m256i Add;
};

KIV_AVX2_INLINE TTintLanes MakeTintLanes(uint32_t Mul, uint32_t Add) {
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_unpacklo_epi8(_mm256_set1_epi32(int(Mul)), zero),
          _mm256_unpacklo_epi8(_mm256_set1_epi32(int(Add)), zero)};
}

template <TTintKind Tint>
KIV_AVX2_INLINE __m256i TintLanes(__m256i S, const TTintLanes& Lanes) {
  if constexpr (HasMultiply(Tint)) S = MulShift8(S, Lanes.Mul);
  if constexpr (HasAdd(Tint)) S = _mm256_min_epi16(_mm256_add_epi16(S, Lanes.Add), Splat16(255));
  return S;
}

// floor(s_c x s_alpha / 256) of eight untinted pixels, packed: each channel
// is placed in the high byte of its lane (s x 256) and multiplied by its
// pixel's alpha, picked into the low byte of every lane of that pixel; the
// high half of the product is the result.
KIV_AVX2_INLINE __m256i PremultipliedPacked(__m256i S) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pickLow = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,  //
                                           3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i pickHigh =
      _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,  //
                       11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  const __m256i t0 = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, S), _mm256_shuffle_epi8(S, pickLow));
  const __m256i t1 = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, S), _mm256_shuffle_epi8(S, pickHigh));
  return _mm256_packus_epi16(t0, t1);
}

// Both stages on eight packed pixels.
template <TBlendKind Blend, TTintKind Tint>
KIV_AVX2_INLINE __m256i BlendEight(__m256i S, __m256i D, const TTintLanes& Lanes) {
  const __m256i zero = _mm256_setzero_si256();
  if constexpr (Blend == TBlendKind::Add || Blend == TBlendKind::Subtract) {
    // d + t and d - t saturate per byte, so they work on packed pixels.
    __m256i t;
    if constexpr (Tint == TTintKind::None) {
      t = PremultipliedPacked(S);
    } else {
      const __m256i s0 = TintLanes<Tint>(_mm256_unpacklo_epi8(S, zero), Lanes);
      const __m256i s1 = TintLanes<Tint>(_mm256_unpackhi_epi8(S, zero), Lanes);
      t = _mm256_packus_epi16(MulShift8(s0, AlphaLanes(s0)), MulShift8(s1, AlphaLanes(s1)));
    }
    if constexpr (Blend == TBlendKind::Add) return _mm256_adds_epu8(D, t);
    return _mm256_subs_epu8(D, t);
  } else {
    const __m256i s0 = TintLanes<Tint>(_mm256_unpacklo_epi8(S, zero), Lanes);
    const __m256i s1 = TintLanes<Tint>(_mm256_unpackhi_epi8(S, zero), Lanes);
    const __m256i r0 = BlendLanes<Blend>(s0, _mm256_unpacklo_epi8(D, zero));
    const __m256i r1 = BlendLanes<Blend>(s1, _mm256_unpackhi_epi8(D, zero));
    return _mm256_packus_epi16(r0, r1);
  }
}

KIV_AVX2_INLINE __m256i AlphaMask() {
  return _mm256_set1_epi32(int(0xFF000000u));
}

// All ones on the pixels of pairs (0-1, 2-3, ...) whose raw source alphas are
// both 0.
KIV_AVX2_INLINE __m256i SkippedPairs(__m256i S) {
  const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(S, AlphaMask()), _mm256_setzero_si256());
  return _mm256_and_si256(clear, _mm256_shuffle_epi32(clear, _MM_SHUFFLE(2, 3, 0, 1)));
}

template <TBlendKind Blend, TTintKind Tint>
KIV_AVX2_INLINE __m256i BlendPairs(__m256i S, __m256i D, __m256i Skip, const TTintLanes& Lanes) {
  return _mm256_blendv_epi8(BlendEight<Blend, Tint>(S, D, Lanes), D, Skip);
}

// Lane mask selecting the first Count (0..8) pixels.
KIV_AVX2_INLINE __m256i FirstPixels(int Count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(Count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

template <TBlendKind Blend, TTintKind Tint>
struct Avx2ImageRow {
  KIV_AVX2 static void Run(uint32_t* Dst, const uint32_t* Src, int Count, uint32_t Mul, uint32_t Add) {
    if (Count <= 0) return;
    const TTintLanes lanes = MakeTintLanes(Mul, Add);
    int i = 0;
    if (Count & 1) {
      // The lone first pixel: skipped when its own alpha is 0.
      if (Src[0] >> 24) {
        const __m256i r =
            BlendEight<Blend, Tint>(_mm256_set1_epi32(int(Src[0])), _mm256_set1_epi32(int(Dst[0])), lanes);
        Dst[0] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(r)));
      }
      i = 1;
    }
    for (; i + 8 <= Count; i += 8) {
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
      // Eight transparent pixels are four skipped pairs.
      if (_mm256_testz_si256(s, AlphaMask())) continue;
      __m256i* dst = reinterpret_cast<__m256i*>(Dst + i);
      if constexpr (Blend == TBlendKind::Alpha && !HasMultiply(Tint)) {
        // Opaque sources (the add colour keeps them opaque) weigh 0: the
        // result is the tinted source itself.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, AlphaMask()), AlphaMask())) == -1) {
          __m256i r = s;
          if constexpr (HasAdd(Tint)) r = _mm256_adds_epu8(s, _mm256_set1_epi32(int(Add)));
          _mm256_storeu_si256(dst, r);
          continue;
        }
      }
      const __m256i d = _mm256_loadu_si256(dst);
      __m256i r = BlendEight<Blend, Tint>(s, d, lanes);
      if constexpr (SkipChangesResult(Blend, Tint)) {
        const __m256i skip = SkippedPairs(s);
        if (!_mm256_testz_si256(skip, skip)) r = _mm256_blendv_epi8(r, d, skip);
      }
      _mm256_storeu_si256(dst, r);
    }
    if (i < Count) {
      // One to three pairs remain.
      const __m256i mask = FirstPixels(Count - i);
      const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(Src + i), mask);
      const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(Dst + i), mask);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(Dst + i), mask,
                             BlendPairs<Blend, Tint>(s, d, SkippedPairs(s), lanes));
    }
  }
};

// Fills Count pixels with Color: aligned stores between masked ends.
KIV_AVX2 void FillRow(uint32_t* Dst, uint32_t Color, int Count) {
  const __m256i color = _mm256_set1_epi32(int(Color));
  int i = 0;
  const int head = std::min(Count, int((32 - (reinterpret_cast<uintptr_t>(Dst) & 31)) & 31) / 4);
  if (head > 0) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(Dst), FirstPixels(head), color);
    i = head;
  }
  for (; i + 32 <= Count; i += 32) {
    __m256i* dst = reinterpret_cast<__m256i*>(Dst + i);
    _mm256_store_si256(dst, color);
    _mm256_store_si256(dst + 1, color);
    _mm256_store_si256(dst + 2, color);
    _mm256_store_si256(dst + 3, color);
  }
  for (; i + 8 <= Count; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(Dst + i), color);
  if (i < Count) _mm256_maskstore_epi32(reinterpret_cast<int*>(Dst + i), FirstPixels(Count - i), color);
}

// The blend stage of one colour (unpacked S, weighted T) over eight packed
// destination pixels.
template <TBlendKind Blend>
KIV_AVX2_INLINE __m256i BlendColorEight(__m256i S, __m256i T, __m256i D) {
  if constexpr (Blend == TBlendKind::Add) {
    return _mm256_adds_epu8(D, T);
  } else if constexpr (Blend == TBlendKind::Subtract) {
    return _mm256_subs_epu8(D, T);
  } else {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(BlendLanes<Blend>(S, _mm256_unpacklo_epi8(D, zero)),
                               BlendLanes<Blend>(S, _mm256_unpackhi_epi8(D, zero)));
  }
}

template <TBlendKind Blend>
struct Avx2ColorRow {
  KIV_AVX2 static void Run(uint32_t* Dst, uint32_t Color, int Count) {
    if (Count <= 0) return;
    if constexpr (Blend == TBlendKind::Copy) {
      FillRow(Dst, Color, Count);
    } else {
      const __m256i s = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(Color)), _mm256_setzero_si256());
      // Add and subtract take the colour weighted by its own alpha, once.
      const __m256i t = _mm256_packus_epi16(MulShift8(s, AlphaLanes(s)), MulShift8(s, AlphaLanes(s)));
      for (int i = 0; i < Count; i += 8) {
        int* dst = reinterpret_cast<int*>(Dst + i);
        const int left = Count - i;
        if (left >= 8) {
          const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), BlendColorEight<Blend>(s, t, d));
        } else {
          const __m256i mask = FirstPixels(left);
          _mm256_maskstore_epi32(dst, mask, BlendColorEight<Blend>(s, t, _mm256_maskload_epi32(dst, mask)));
        }
      }
    }
  }
};

}  // namespace

const TBlendKernelSet& AVX2BlendKernelSet() {
  static const TBlendKernelSet set = MakeBlendKernelSet<Avx2ImageRow, Avx2ColorRow>("avx2");
  return set;
}

}  // namespace kiv
#endif
