// AVX2 kernels: eight pixels per step. A register of packed pixels is split
// into its even bytes (blue, red) and odd bytes (green, alpha), each widened
// in place to 16-bit lanes by a mask or a shift, so no byte shuffle is needed
// to unpack or repack; every lane runs the reference's arithmetic. Every
// function carries the avx2 target and is only reached when the processor
// reports AVX2.
#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "graphics/image/ARGB8888BlendKernels.h"

namespace kiv {

namespace {

#define KIV_AVX2 __attribute__((target("avx2")))
#define KIV_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

KIV_AVX2_INLINE __m256i Splat16(int Value) {
  return _mm256_set1_epi16(short(Value));
}

KIV_AVX2_INLINE __m256i Splat32(uint32_t Value) {
  return _mm256_set1_epi32(int(Value));
}

// One channel pair of eight pixels in 16-bit lanes, 0..255 each: Even holds
// blue and red, Odd green and alpha (alpha in the upper lane of each pixel).
struct TLanes {
  __m256i Even;
  __m256i Odd;
};

KIV_AVX2_INLINE TLanes Split(__m256i P) {
  return {_mm256_and_si256(P, Splat16(0x00FF)), _mm256_srli_epi16(P, 8)};
}

// Packs lanes back; every lane must already lie in 0..255.
KIV_AVX2_INLINE __m256i Join(__m256i Even, __m256i Odd) {
  return _mm256_or_si256(Even, _mm256_slli_epi16(Odd, 8));
}

// Values shifted left by 8 in 16-bit lanes are named ...8: the high half of
// x times such a value is floor(x times the value / 256) in one multiply.

// Each pixel's alpha byte, taken from packed pixels, times 256 in both of its
// lanes.
KIV_AVX2_INLINE __m256i Alpha8OfPacked(__m256i P) {
  const __m256i pick = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,  //
                                        -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
  return _mm256_shuffle_epi8(P, pick);
}

// Each pixel's alpha lane, taken from its odd lanes, times 256 in both of its
// lanes.
KIV_AVX2_INLINE __m256i Alpha8OfOdd(__m256i Odd) {
  const __m256i pick = _mm256_setr_epi8(-1, 2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14,  //
                                        -1, 2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14);
  return _mm256_shuffle_epi8(Odd, pick);
}

// The 7-bit weight floor((255 - alpha) / 2) times 256, from Alpha8:
// (255 - a) x 128 holds the weight in bits 8-14 and the dropped bit in 7.
KIV_AVX2_INLINE __m256i Weight8(__m256i Alpha8) {
  return _mm256_and_si256(_mm256_srli_epi16(_mm256_sub_epi16(Splat16(0xFF00), Alpha8), 1), Splat16(0x7F00));
}

// The same weight straight from packed pixels: (255 - alpha) / 2 is the
// complemented alpha byte shifted right once, which the shift of whole
// pixels leaves in the top byte, picked into the upper byte of both lanes.
KIV_AVX2_INLINE __m256i Weight8OfPacked(__m256i P) {
  const __m256i pick = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,  //
                                        -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
  return _mm256_shuffle_epi8(_mm256_srli_epi32(_mm256_xor_si256(P, _mm256_set1_epi32(-1)), 1), pick);
}

// floor(A x B / 256) for A in 0..255, given B8 = B x 256 (B in 0..255).
KIV_AVX2_INLINE __m256i MulHigh8(__m256i A, __m256i B8) {
  return _mm256_mulhi_epu16(A, B8);
}

// X + floor((Y - X) x K / 128) with K8 = K x 256: the high half of
// 2 (Y - X) x 256 K is exactly that floor, and 2 (Y - X) and 256 K both fit
// signed 16 bits. The result lies between X and Y.
KIV_AVX2_INLINE __m256i StepToward(__m256i X, __m256i Y, __m256i K8) {
  const __m256i diff = _mm256_sub_epi16(Y, X);
  return _mm256_add_epi16(X, _mm256_mulhi_epi16(_mm256_add_epi16(diff, diff), K8));
}

// floor(A x B / 256) for A, B in 0..255 (the product fits 16 unsigned bits).
KIV_AVX2_INLINE __m256i MulShift8(__m256i A, __m256i B) {
  return _mm256_srli_epi16(_mm256_mullo_epi16(A, B), 8);
}

// The blend stage on one set of lanes. A8 is each pixel's source alpha and K8
// its weight, both times 256; OddLanes tells the green/alpha lanes, where the
// difference mode counts the destination's alpha as 0. Every result lies in
// 0..255, so Join needs no saturation: the weighted steps land between their
// two ends, and screen, add and subtract are clamped here.
template <TBlendKind Blend, bool OddLanes>
KIV_AVX2_INLINE __m256i BlendLanes(__m256i S, __m256i D, __m256i A8, __m256i K8) {
  if constexpr (Blend == TBlendKind::Copy) {
    return S;
  } else if constexpr (Blend == TBlendKind::Alpha) {
    return StepToward(S, D, K8);
  } else if constexpr (Blend == TBlendKind::Screen) {
    const __m256i t = MulHigh8(S, A8);
    return _mm256_min_epi16(_mm256_sub_epi16(_mm256_add_epi16(t, D), MulShift8(t, D)), Splat16(255));
  } else if constexpr (Blend == TBlendKind::Multiply) {
    return StepToward(MulShift8(S, D), D, K8);
  } else if constexpr (Blend == TBlendKind::Difference) {
    const __m256i e = OddLanes ? _mm256_and_si256(D, Splat32(0x0000FFFFu)) : D;
    return StepToward(_mm256_abs_epi16(_mm256_sub_epi16(S, e)), e, K8);
  } else if constexpr (Blend == TBlendKind::Lighten) {
    return StepToward(_mm256_max_epi16(S, D), D, K8);
  } else if constexpr (Blend == TBlendKind::Darken) {
    return StepToward(_mm256_min_epi16(S, D), D, K8);
  } else if constexpr (Blend == TBlendKind::Add) {
    return _mm256_min_epi16(_mm256_add_epi16(D, MulHigh8(S, A8)), Splat16(255));
  } else {
    return _mm256_max_epi16(_mm256_sub_epi16(D, MulHigh8(S, A8)), _mm256_setzero_si256());
  }
}

// The multiply word (its lanes times 256) and add colour (packed, and split
// into lanes) for every pixel.
struct TTint {
  __m256i AddPacked;
  TLanes Mul8;
  TLanes Add;
};

KIV_AVX2_INLINE TTint MakeTint(uint32_t Mul, uint32_t Add) {
  const TLanes mul = Split(Splat32(Mul));
  return {Splat32(Add), {_mm256_slli_epi16(mul.Even, 8), _mm256_slli_epi16(mul.Odd, 8)}, Split(Splat32(Add))};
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
KIV_AVX2_INLINE __m256i BlendEight(__m256i S, __m256i D, const TTint& T) {
  if constexpr ((Blend == TBlendKind::Add || Blend == TBlendKind::Subtract) && Tint == TTintKind::None) {
    // d + t and d - t saturate per byte, so they work on packed pixels.
    const __m256i t = PremultipliedPacked(S);
    if constexpr (Blend == TBlendKind::Add) return _mm256_adds_epu8(D, t);
    return _mm256_subs_epu8(D, t);
  } else {
    // Without a multiply the add colour is a saturating byte add.
    if constexpr (Tint == TTintKind::Add) S = _mm256_adds_epu8(S, T.AddPacked);
    TLanes s = Split(S);
    __m256i alpha8;
    if constexpr (HasMultiply(Tint)) {
      s.Even = MulHigh8(s.Even, T.Mul8.Even);
      s.Odd = MulHigh8(s.Odd, T.Mul8.Odd);
      if constexpr (Tint == TTintKind::MultiplyAdd) {
        s.Even = _mm256_min_epi16(_mm256_add_epi16(s.Even, T.Add.Even), Splat16(255));
        s.Odd = _mm256_min_epi16(_mm256_add_epi16(s.Odd, T.Add.Odd), Splat16(255));
      }
      alpha8 = Alpha8OfOdd(s.Odd);
    } else {
      alpha8 = Alpha8OfPacked(S);
    }
    if constexpr (Blend == TBlendKind::Copy) return Join(s.Even, s.Odd);
    __m256i k8 = _mm256_setzero_si256();
    if constexpr (UsesWeight(Blend)) k8 = HasMultiply(Tint) ? Weight8(alpha8) : Weight8OfPacked(S);
    const TLanes d = Split(D);
    return Join(BlendLanes<Blend, false>(s.Even, d.Even, alpha8, k8),
                BlendLanes<Blend, true>(s.Odd, d.Odd, alpha8, k8));
  }
}

KIV_AVX2_INLINE __m256i AlphaMask() {
  return Splat32(0xFF000000u);
}

// One bit per pixel (bit i for pixel i): set where the raw source alpha is 0.
KIV_AVX2_INLINE int ClearPixelBits(__m256i S) {
  const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(S, AlphaMask()), _mm256_setzero_si256());
  return _mm256_movemask_ps(_mm256_castsi256_ps(clear));
}

// All ones on the pixels of pairs (0-1, 2-3, ...) whose raw source alphas are
// both 0, from their clear bits.
KIV_AVX2_INLINE __m256i SkippedPairs(int ClearBits) {
  const int pairs = ClearBits & (ClearBits >> 1) & 0x55;
  const __m256i bits = _mm256_set1_epi32(pairs | pairs << 1);
  const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  return _mm256_cmpeq_epi32(_mm256_and_si256(bits, lane), lane);
}

// Lane mask selecting the first Count (0..8) pixels.
KIV_AVX2_INLINE __m256i FirstPixels(int Count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(Count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

KIV_AVX2_INLINE void PrefetchAheadOf(const uint32_t* Src) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(Src) + PrefetchAhead), _MM_HINT_T0);
}

template <TBlendKind Blend, TTintKind Tint>
struct Avx2ImageRow {
  // Eight pixels, the raw source alphas deciding which pairs are skipped.
  KIV_AVX2_INLINE static void Eight(uint32_t* Dst, const uint32_t* Src, const TTint& T) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src));
    // Eight transparent pixels are four skipped pairs.
    if (_mm256_testz_si256(s, AlphaMask())) return;
    __m256i* dst = reinterpret_cast<__m256i*>(Dst);
    if constexpr (Blend == TBlendKind::Alpha && !HasMultiply(Tint)) {
      // Opaque sources (the add colour keeps them opaque) weigh 0: the
      // result is the tinted source itself.
      if (_mm256_testc_si256(s, AlphaMask())) {
        __m256i r = s;
        if constexpr (HasAdd(Tint)) r = _mm256_adds_epu8(s, T.AddPacked);
        _mm256_storeu_si256(dst, r);
        return;
      }
    }
    const __m256i d = _mm256_loadu_si256(dst);
    __m256i r = BlendEight<Blend, Tint>(s, d, T);
    if constexpr (SkipChangesResult(Blend, Tint)) {
      // Bit 4i + 3 of the byte mask is set where pixel i's alpha is 0; a
      // pair is skipped when both of its pixels' bits are.
      const unsigned zeroBytes = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(s, _mm256_setzero_si256())));
      if (zeroBytes & (zeroBytes >> 4) & 0x08080808u)
        r = _mm256_blendv_epi8(r, d, SkippedPairs(ClearPixelBits(s)));
    }
    _mm256_storeu_si256(dst, r);
  }

  KIV_AVX2 static void Run(uint32_t* Dst, const uint32_t* Src, int Count, uint32_t Mul, uint32_t Add) {
    if (Count <= 0) return;
    const TTint tint = MakeTint(Mul, Add);
    int i = 0;
    if (Count & 1) {
      // The lone first pixel: skipped when its own alpha is 0.
      if (Src[0] >> 24) {
        const __m256i r = BlendEight<Blend, Tint>(Splat32(Src[0]), Splat32(Dst[0]), tint);
        Dst[0] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(r)));
      }
      i = 1;
    }
    // Sixteen pixels a step, asking ahead once per 64-byte line.
    const bool prefetching = AsksAhead(Blend, Tint) && Count >= StreamingRun;
    for (; i + 16 <= Count; i += 16) {
      if (prefetching) PrefetchAheadOf(Src + i);
      Eight(Dst + i, Src + i, tint);
      Eight(Dst + i + 8, Src + i + 8, tint);
    }
    if (i + 8 <= Count) {
      Eight(Dst + i, Src + i, tint);
      i += 8;
    }
    if (i < Count) {
      // One to three pairs remain.
      const __m256i mask = FirstPixels(Count - i);
      const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(Src + i), mask);
      const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(Dst + i), mask);
      const __m256i r =
          _mm256_blendv_epi8(BlendEight<Blend, Tint>(s, d, tint), d, SkippedPairs(ClearPixelBits(s)));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(Dst + i), mask, r);
    }
  }
};

// Fills Count pixels with Color: aligned stores between masked ends.
KIV_AVX2 void FillRow(uint32_t* Dst, uint32_t Color, int Count) {
  const __m256i color = Splat32(Color);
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

// One colour as the source of every pixel, prepared once per run.
struct TColorSource {
  TLanes Lanes;
  __m256i Alpha8;
  __m256i K8;
  __m256i Premultiplied;  // packed, for add and subtract
};

// The blend stage of one colour over eight packed destination pixels.
template <TBlendKind Blend>
KIV_AVX2_INLINE __m256i BlendColorEight(const TColorSource& C, __m256i D) {
  if constexpr (Blend == TBlendKind::Add) {
    return _mm256_adds_epu8(D, C.Premultiplied);
  } else if constexpr (Blend == TBlendKind::Subtract) {
    return _mm256_subs_epu8(D, C.Premultiplied);
  } else {
    const TLanes d = Split(D);
    return Join(BlendLanes<Blend, false>(C.Lanes.Even, d.Even, C.Alpha8, C.K8),
                BlendLanes<Blend, true>(C.Lanes.Odd, d.Odd, C.Alpha8, C.K8));
  }
}

template <TBlendKind Blend>
struct Avx2ColorRow {
  KIV_AVX2 static void Run(uint32_t* Dst, uint32_t Color, int Count) {
    if (Count <= 0) return;
    if constexpr (Blend == TBlendKind::Copy) {
      FillRow(Dst, Color, Count);
    } else {
      const __m256i color = Splat32(Color);
      const __m256i alpha8 = Alpha8OfPacked(color);
      const TColorSource source{Split(color), alpha8, Weight8(alpha8), PremultipliedPacked(color)};
      int i = 0;
      for (; i + 8 <= Count; i += 8) {
        __m256i* dst = reinterpret_cast<__m256i*>(Dst + i);
        _mm256_storeu_si256(dst, BlendColorEight<Blend>(source, _mm256_loadu_si256(dst)));
      }
      if (i < Count) {
        int* dst = reinterpret_cast<int*>(Dst + i);
        const __m256i mask = FirstPixels(Count - i);
        _mm256_maskstore_epi32(dst, mask, BlendColorEight<Blend>(source, _mm256_maskload_epi32(dst, mask)));
      }
    }
  }
};

}  // namespace

const TBlendKernelSet& AVX2BlendKernelSet() {
  static const TBlendKernelSet set =
      MakeBlendKernelSet<Avx2ImageRow, Avx2ColorRow>("avx2", &AVX2DrawKernelSet());
  return set;
}

}  // namespace kiv
#endif
