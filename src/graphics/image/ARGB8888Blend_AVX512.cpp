// AVX-512 image-row kernels: sixteen pixels per step, with the lanes, stages
// and skips of the AVX2 kernels (ARGB8888Blend_AVX2.cpp) on registers twice
// as wide, so every pixel comes out the same. Byte shuffles, unpacks and
// packs work within each 128-bit lane as they do there. The colour rows and
// the draw kernels stay those of AVX2: they are bound by memory, not by
// arithmetic. Every function carries the avx512f/avx512bw target and is only
// reached when the processor reports both.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "graphics/image/ARGB8888BlendKernels.h"

namespace kiv {

namespace {

#define KIV_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#define KIV_AVX512_INLINE inline __attribute__((always_inline, target("avx2,avx512f,avx512bw")))

KIV_AVX512_INLINE __m512i Splat16(int Value) {
  return _mm512_set1_epi16(short(Value));
}

KIV_AVX512_INLINE __m512i Splat32(uint32_t Value) {
  return _mm512_set1_epi32(int(Value));
}

// A byte pattern repeated in each 128-bit lane.
KIV_AVX512_INLINE __m512i EveryLane(__m128i Pattern) {
  return _mm512_set4_epi32(_mm_extract_epi32(Pattern, 3), _mm_extract_epi32(Pattern, 2),
                           _mm_extract_epi32(Pattern, 1), _mm_cvtsi128_si32(Pattern));
}

struct TLanes {
  __m512i Even;  // blue, red
  __m512i Odd;   // green, alpha
};

KIV_AVX512_INLINE TLanes Split(__m512i P) {
  return {_mm512_and_si512(P, Splat16(0x00FF)), _mm512_srli_epi16(P, 8)};
}

KIV_AVX512_INLINE __m512i Join(__m512i Even, __m512i Odd) {
  return _mm512_or_si512(Even, _mm512_slli_epi16(Odd, 8));
}

// Each pixel's alpha times 256 in both of its lanes, from packed pixels.
KIV_AVX512_INLINE __m512i Alpha8OfPacked(__m512i P) {
  const __m512i pick = EveryLane(_mm_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15));
  return _mm512_shuffle_epi8(P, pick);
}

// The same from the odd lanes.
KIV_AVX512_INLINE __m512i Alpha8OfOdd(__m512i Odd) {
  const __m512i pick = EveryLane(_mm_setr_epi8(-1, 2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14));
  return _mm512_shuffle_epi8(Odd, pick);
}

KIV_AVX512_INLINE __m512i Weight8(__m512i Alpha8) {
  return _mm512_and_si512(_mm512_srli_epi16(_mm512_sub_epi16(Splat16(0xFF00), Alpha8), 1), Splat16(0x7F00));
}

KIV_AVX512_INLINE __m512i MulHigh8(__m512i A, __m512i B8) {
  return _mm512_mulhi_epu16(A, B8);
}

KIV_AVX512_INLINE __m512i StepToward(__m512i X, __m512i Y, __m512i K8) {
  const __m512i diff = _mm512_sub_epi16(Y, X);
  return _mm512_add_epi16(X, _mm512_mulhi_epi16(_mm512_add_epi16(diff, diff), K8));
}

KIV_AVX512_INLINE __m512i MulShift8(__m512i A, __m512i B) {
  return _mm512_srli_epi16(_mm512_mullo_epi16(A, B), 8);
}

template <TBlendKind Blend, bool OddLanes>
KIV_AVX512_INLINE __m512i BlendLanes(__m512i S, __m512i D, __m512i A8, __m512i K8) {
  if constexpr (Blend == TBlendKind::Copy) {
    return S;
  } else if constexpr (Blend == TBlendKind::Alpha) {
    return StepToward(S, D, K8);
  } else if constexpr (Blend == TBlendKind::Screen) {
    const __m512i t = MulHigh8(S, A8);
    return _mm512_min_epi16(_mm512_sub_epi16(_mm512_add_epi16(t, D), MulShift8(t, D)), Splat16(255));
  } else if constexpr (Blend == TBlendKind::Multiply) {
    return StepToward(MulShift8(S, D), D, K8);
  } else if constexpr (Blend == TBlendKind::Difference) {
    const __m512i e = OddLanes ? _mm512_and_si512(D, Splat32(0x0000FFFFu)) : D;
    return StepToward(_mm512_abs_epi16(_mm512_sub_epi16(S, e)), e, K8);
  } else if constexpr (Blend == TBlendKind::Lighten) {
    return StepToward(_mm512_max_epi16(S, D), D, K8);
  } else if constexpr (Blend == TBlendKind::Darken) {
    return StepToward(_mm512_min_epi16(S, D), D, K8);
  } else if constexpr (Blend == TBlendKind::Add) {
    return _mm512_min_epi16(_mm512_add_epi16(D, MulHigh8(S, A8)), Splat16(255));
  } else {
    return _mm512_max_epi16(_mm512_sub_epi16(D, MulHigh8(S, A8)), _mm512_setzero_si512());
  }
}

struct TTint {
  __m512i AddPacked;
  TLanes Mul8;
  TLanes Add;
};

KIV_AVX512_INLINE TTint MakeTint(uint32_t Mul, uint32_t Add) {
  const TLanes mul = Split(Splat32(Mul));
  return {Splat32(Add), {_mm512_slli_epi16(mul.Even, 8), _mm512_slli_epi16(mul.Odd, 8)}, Split(Splat32(Add))};
}

KIV_AVX512_INLINE __m512i PremultipliedPacked(__m512i S) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i pickLow = EveryLane(_mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1));
  const __m512i pickHigh =
      EveryLane(_mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1));
  const __m512i t0 = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(zero, S), _mm512_shuffle_epi8(S, pickLow));
  const __m512i t1 = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(zero, S), _mm512_shuffle_epi8(S, pickHigh));
  return _mm512_packus_epi16(t0, t1);
}

template <TBlendKind Blend, TTintKind Tint>
KIV_AVX512_INLINE __m512i BlendSixteen(__m512i S, __m512i D, const TTint& T) {
  if constexpr ((Blend == TBlendKind::Add || Blend == TBlendKind::Subtract) && Tint == TTintKind::None) {
    const __m512i t = PremultipliedPacked(S);
    if constexpr (Blend == TBlendKind::Add) return _mm512_adds_epu8(D, t);
    return _mm512_subs_epu8(D, t);
  } else {
    if constexpr (Tint == TTintKind::Add) S = _mm512_adds_epu8(S, T.AddPacked);
    TLanes s = Split(S);
    __m512i alpha8;
    if constexpr (HasMultiply(Tint)) {
      s.Even = MulHigh8(s.Even, T.Mul8.Even);
      s.Odd = MulHigh8(s.Odd, T.Mul8.Odd);
      if constexpr (Tint == TTintKind::MultiplyAdd) {
        s.Even = _mm512_min_epi16(_mm512_add_epi16(s.Even, T.Add.Even), Splat16(255));
        s.Odd = _mm512_min_epi16(_mm512_add_epi16(s.Odd, T.Add.Odd), Splat16(255));
      }
      alpha8 = Alpha8OfOdd(s.Odd);
    } else {
      alpha8 = Alpha8OfPacked(S);
    }
    if constexpr (Blend == TBlendKind::Copy) return Join(s.Even, s.Odd);
    const __m512i k8 = UsesWeight(Blend) ? Weight8(alpha8) : _mm512_setzero_si512();
    const TLanes d = Split(D);
    return Join(BlendLanes<Blend, false>(s.Even, d.Even, alpha8, k8),
                BlendLanes<Blend, true>(s.Odd, d.Odd, alpha8, k8));
  }
}

// One bit per pixel: set where the raw source alpha is 0.
KIV_AVX512_INLINE __mmask16 ClearPixels(__m512i S) {
  return _mm512_testn_epi32_mask(S, Splat32(0xFF000000u));
}

// The pixels of pairs (0-1, 2-3, ...) whose raw source alphas are both 0.
KIV_AVX512_INLINE __mmask16 SkippedPairs(__mmask16 Clear) {
  const unsigned pairs = unsigned(Clear) & (unsigned(Clear) >> 1) & 0x5555u;
  return __mmask16(pairs | pairs << 1);
}

KIV_AVX512_INLINE void PrefetchAheadOf(const uint32_t* Src) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(Src) + PrefetchAhead), _MM_HINT_T0);
}

template <TBlendKind Blend, TTintKind Tint>
struct Avx512ImageRow {
  // Count (an even number below 16) pixels as whole pairs; lanes past them
  // load as 0 and are not stored.
  KIV_AVX512_INLINE static void Pairs(uint32_t* Dst, const uint32_t* Src, int Count, const TTint& T) {
    const __mmask16 mask = __mmask16((1u << Count) - 1);
    const __m512i s = _mm512_maskz_loadu_epi32(mask, Src);
    const __m512i d = _mm512_maskz_loadu_epi32(mask, Dst);
    __m512i r = BlendSixteen<Blend, Tint>(s, d, T);
    if constexpr (SkipChangesResult(Blend, Tint))
      r = _mm512_mask_blend_epi32(SkippedPairs(ClearPixels(s)), r, d);
    _mm512_mask_storeu_epi32(Dst, mask, r);
  }

  KIV_AVX512 static void Run(uint32_t* Dst, const uint32_t* Src, int Count, uint32_t Mul, uint32_t Add) {
    if (Count <= 0) return;
    const TTint tint = MakeTint(Mul, Add);
    int i = 0;
    if (Count & 1) {
      // The lone first pixel: skipped when its own alpha is 0.
      if (Src[0] >> 24) {
        const __m512i r = BlendSixteen<Blend, Tint>(Splat32(Src[0]), Splat32(Dst[0]), tint);
        _mm512_mask_storeu_epi32(Dst, 1, r);
      }
      i = 1;
    }
    const __m512i alphaMask = Splat32(0xFF000000u);
    const bool streaming = Count >= StreamingRun;
    // A long run goes ahead by whole pairs to where its whole steps store
    // whole lines, when its pairs start on an even pixel of a line.
    const int lineOffset = int((reinterpret_cast<uintptr_t>(Dst + i) / sizeof(uint32_t)) & 15);
    if (streaming && lineOffset != 0 && (lineOffset & 1) == 0) {
      Pairs(Dst + i, Src + i, 16 - lineOffset, tint);
      i += 16 - lineOffset;
    }
    for (; i + 16 <= Count; i += 16) {
      if (AsksAhead(Blend, Tint) && streaming) PrefetchAheadOf(Src + i);
      const __m512i s = _mm512_loadu_si512(Src + i);
      const __mmask16 clear = ClearPixels(s);
      // Sixteen transparent pixels are eight skipped pairs.
      if (clear == 0xFFFF) continue;
      uint32_t* dst = Dst + i;
      if constexpr (Blend == TBlendKind::Alpha && !HasMultiply(Tint)) {
        // Opaque sources weigh 0: the result is the tinted source itself.
        if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alphaMask), alphaMask) == 0xFFFF) {
          __m512i r = s;
          if constexpr (HasAdd(Tint)) r = _mm512_adds_epu8(s, tint.AddPacked);
          _mm512_storeu_si512(dst, r);
          continue;
        }
      }
      const __m512i d = _mm512_loadu_si512(dst);
      __m512i r = BlendSixteen<Blend, Tint>(s, d, tint);
      if constexpr (SkipChangesResult(Blend, Tint)) r = _mm512_mask_blend_epi32(SkippedPairs(clear), r, d);
      _mm512_storeu_si512(dst, r);
    }
    // One to seven pairs remain.
    if (i < Count) Pairs(Dst + i, Src + i, Count - i, tint);
  }
};

template <TBlendKind Blend>
struct NoColorRow {
  static void Run(uint32_t*, uint32_t, int) {}
};

}  // namespace

bool WideBlendKernelsSupported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw");
}

const TBlendKernelSet& AVX512BlendKernelSet() {
  static const TBlendKernelSet set = [] {
    TBlendKernelSet wide = MakeBlendKernelSet<Avx512ImageRow, NoColorRow>("avx512", &AVX2DrawKernelSet());
    const TBlendKernelSet& narrow = AVX2BlendKernelSet();
    for (int b = 0; b < BlendKindCount; ++b) wide.Color[b] = narrow.Color[b];
    return wide;
  }();
  return set;
}

}  // namespace kiv
#endif
