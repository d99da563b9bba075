// SSE2 kernels: four pixels per step, each pair of pixels unpacked into
// eight 16-bit lanes, the same arithmetic as the reference lane for lane.
#if defined(__x86_64__)
#include <emmintrin.h>

#include <cstdint>

#include "graphics/image/ARGB8888BlendKernels.h"

namespace kiv {

namespace {

#define KIV_INLINE inline __attribute__((always_inline))

KIV_INLINE __m128i Splat16(int Value) {
  return _mm_set1_epi16(short(Value));
}

// Each pixel's alpha lane copied into all four lanes of that pixel.
KIV_INLINE __m128i AlphaLanes(__m128i P) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(P, 0xFF), 0xFF);
}

// The 7-bit weight floor((255 - alpha) / 2) from the alpha lanes.
KIV_INLINE __m128i Weight(__m128i Alpha) {
  return _mm_srli_epi16(_mm_sub_epi16(Splat16(255), Alpha), 1);
}

// X + floor((Y - X) x K / 128); the product fits a signed 16-bit lane.
KIV_INLINE __m128i StepToward(__m128i X, __m128i Y, __m128i K) {
  return _mm_add_epi16(X, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Y, X), K), 7));
}

// floor(A x B / 256) for A, B in 0..255 (the product fits 16 unsigned bits).
KIV_INLINE __m128i MulShift8(__m128i A, __m128i B) {
  return _mm_srli_epi16(_mm_mullo_epi16(A, B), 8);
}

// The blend stage on two unpacked pixels; the caller packs with unsigned
// saturation.
template <TBlendKind Blend>
KIV_INLINE __m128i BlendLanes(__m128i S, __m128i D) {
  if constexpr (Blend == TBlendKind::Copy) {
    return S;
  } else if constexpr (Blend == TBlendKind::Alpha) {
    return StepToward(S, D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Screen) {
    const __m128i t = MulShift8(S, AlphaLanes(S));
    return _mm_sub_epi16(_mm_add_epi16(t, D), MulShift8(t, D));
  } else if constexpr (Blend == TBlendKind::Multiply) {
    return StepToward(MulShift8(S, D), D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Difference) {
    // The destination's alpha takes no part: it counts as 0.
    const __m128i e = _mm_and_si128(D, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1));
    const __m128i x = _mm_sub_epi16(_mm_max_epi16(S, e), _mm_min_epi16(S, e));
    return StepToward(x, e, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Lighten) {
    return StepToward(_mm_max_epi16(S, D), D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Darken) {
    return StepToward(_mm_min_epi16(S, D), D, Weight(AlphaLanes(S)));
  } else if constexpr (Blend == TBlendKind::Add) {
    return _mm_add_epi16(D, MulShift8(S, AlphaLanes(S)));
  } else {
    return _mm_sub_epi16(D, MulShift8(S, AlphaLanes(S)));
  }
}

// The multiply word and add colour unpacked for two pixels.
struct TTintLanes {
  __m128i Mul;
  __m128i Add;
};

KIV_INLINE TTintLanes MakeTintLanes(uint32_t Mul, uint32_t Add) {
  const __m128i zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(_mm_set1_epi32(int(Mul)), zero),
          _mm_unpacklo_epi8(_mm_set1_epi32(int(Add)), zero)};
}

template <TTintKind Tint>
KIV_INLINE __m128i TintLanes(__m128i S, const TTintLanes& Lanes) {
  if constexpr (HasMultiply(Tint)) S = MulShift8(S, Lanes.Mul);
  if constexpr (HasAdd(Tint)) S = _mm_min_epi16(_mm_add_epi16(S, Lanes.Add), Splat16(255));
  return S;
}

// Both stages on four packed pixels.
template <TBlendKind Blend, TTintKind Tint>
KIV_INLINE __m128i BlendFour(__m128i S, __m128i D, const TTintLanes& Lanes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i s0 = TintLanes<Tint>(_mm_unpacklo_epi8(S, zero), Lanes);
  const __m128i s1 = TintLanes<Tint>(_mm_unpackhi_epi8(S, zero), Lanes);
  if constexpr (Blend == TBlendKind::Add || Blend == TBlendKind::Subtract) {
    // d + t and d - t saturate per byte, so they work on packed pixels.
    const __m128i t = _mm_packus_epi16(MulShift8(s0, AlphaLanes(s0)), MulShift8(s1, AlphaLanes(s1)));
    if constexpr (Blend == TBlendKind::Add) return _mm_adds_epu8(D, t);
    return _mm_subs_epu8(D, t);
  } else {
    const __m128i r0 = BlendLanes<Blend>(s0, _mm_unpacklo_epi8(D, zero));
    const __m128i r1 = BlendLanes<Blend>(s1, _mm_unpackhi_epi8(D, zero));
    return _mm_packus_epi16(r0, r1);
  }
}

KIV_INLINE __m128i AlphaMask() {
  return _mm_set1_epi32(int(0xFF000000u));
}

// All ones on the pixels whose raw source alpha is 0.
KIV_INLINE __m128i ClearPixels(__m128i S) {
  return _mm_cmpeq_epi32(_mm_and_si128(S, AlphaMask()), _mm_setzero_si128());
}

// All ones on the pixels of pairs (0-1, 2-3) whose raw source alphas are both 0.
KIV_INLINE __m128i SkippedPairs(__m128i Clear) {
  return _mm_and_si128(Clear, _mm_shuffle_epi32(Clear, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The destination where Skip is set, else R.
KIV_INLINE __m128i KeepSkipped(__m128i R, __m128i D, __m128i Skip) {
  return _mm_or_si128(_mm_and_si128(Skip, D), _mm_andnot_si128(Skip, R));
}

template <TBlendKind Blend, TTintKind Tint>
struct Sse2ImageRow {
  static void Run(uint32_t* Dst, const uint32_t* Src, int Count, uint32_t Mul, uint32_t Add) {
    if (Count <= 0) return;
    const TTintLanes lanes = MakeTintLanes(Mul, Add);
    int i = 0;
    if (Count & 1) {
      // The lone first pixel: skipped when its own alpha is 0.
      if (Src[0] >> 24) {
        const __m128i r =
            BlendFour<Blend, Tint>(_mm_cvtsi32_si128(int(Src[0])), _mm_cvtsi32_si128(int(Dst[0])), lanes);
        Dst[0] = uint32_t(_mm_cvtsi128_si32(r));
      }
      i = 1;
    }
    for (; i + 4 <= Count; i += 4) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
      const __m128i clear = ClearPixels(s);
      // Four transparent pixels are two skipped pairs.
      if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
      __m128i* dst = reinterpret_cast<__m128i*>(Dst + i);
      if constexpr (Blend == TBlendKind::Alpha && !HasMultiply(Tint)) {
        // Opaque sources (the add colour keeps them opaque) weigh 0: the
        // result is the tinted source itself.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, AlphaMask()), AlphaMask())) == 0xFFFF) {
          __m128i r = s;
          if constexpr (HasAdd(Tint)) r = _mm_adds_epu8(s, _mm_set1_epi32(int(Add)));
          _mm_storeu_si128(dst, r);
          continue;
        }
      }
      const __m128i d = _mm_loadu_si128(dst);
      __m128i r = BlendFour<Blend, Tint>(s, d, lanes);
      if constexpr (SkipChangesResult(Blend, Tint)) {
        const __m128i skip = SkippedPairs(clear);
        if (_mm_movemask_epi8(skip)) r = KeepSkipped(r, d, skip);
      }
      _mm_storeu_si128(dst, r);
    }
    if (i < Count) {
      // One pair remains.
      __m128i* dst = reinterpret_cast<__m128i*>(Dst + i);
      const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Src + i));
      const __m128i d = _mm_loadl_epi64(dst);
      const __m128i skip = SkippedPairs(ClearPixels(s));
      _mm_storel_epi64(dst, KeepSkipped(BlendFour<Blend, Tint>(s, d, lanes), d, skip));
    }
  }
};

// The blend stage of one colour (unpacked S, weighted T) over four packed
// destination pixels.
template <TBlendKind Blend>
KIV_INLINE __m128i BlendColorFour(__m128i S, __m128i T, __m128i D) {
  if constexpr (Blend == TBlendKind::Add) {
    return _mm_adds_epu8(D, T);
  } else if constexpr (Blend == TBlendKind::Subtract) {
    return _mm_subs_epu8(D, T);
  } else {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(BlendLanes<Blend>(S, _mm_unpacklo_epi8(D, zero)),
                            BlendLanes<Blend>(S, _mm_unpackhi_epi8(D, zero)));
  }
}

template <TBlendKind Blend>
struct Sse2ColorRow {
  static void Run(uint32_t* Dst, uint32_t Color, int Count) {
    if (Count <= 0) return;
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = _mm_set1_epi32(int(Color));
    const __m128i s = _mm_unpacklo_epi8(color, zero);
    int i = 0;
    if constexpr (Blend == TBlendKind::Copy) {
      // Pixels up to a 16-byte boundary, then aligned stores.
      for (; i < Count && (reinterpret_cast<uintptr_t>(Dst + i) & 15) != 0; ++i) Dst[i] = Color;
      for (; i + 16 <= Count; i += 16) {
        __m128i* dst = reinterpret_cast<__m128i*>(Dst + i);
        _mm_store_si128(dst, color);
        _mm_store_si128(dst + 1, color);
        _mm_store_si128(dst + 2, color);
        _mm_store_si128(dst + 3, color);
      }
      for (; i + 4 <= Count; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(Dst + i), color);
      for (; i < Count; ++i) Dst[i] = Color;
      return;
    }
    // Add and subtract take the colour weighted by its own alpha, once.
    const __m128i t = _mm_packus_epi16(MulShift8(s, AlphaLanes(s)), MulShift8(s, AlphaLanes(s)));
    for (; i + 4 <= Count; i += 4) {
      __m128i* dst = reinterpret_cast<__m128i*>(Dst + i);
      _mm_storeu_si128(dst, BlendColorFour<Blend>(s, t, _mm_loadu_si128(dst)));
    }
    for (; i < Count; ++i) {
      const __m128i d = _mm_cvtsi32_si128(int(Dst[i]));
      Dst[i] = uint32_t(_mm_cvtsi128_si32(BlendColorFour<Blend>(s, t, d)));
    }
  }
};

}  // namespace

const TBlendKernelSet& SSE2BlendKernelSet() {
  static const TBlendKernelSet set =
      MakeBlendKernelSet<Sse2ImageRow, Sse2ColorRow>("sse2", &SSE2DrawKernelSet());
  return set;
}

}  // namespace kiv
#endif
