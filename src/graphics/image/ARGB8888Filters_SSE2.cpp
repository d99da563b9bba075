// The zoom stages and the box pass with SSE2, with the same weights, sums and
// shifts as the references, so the bytes come out the same.
#include <vector>

#include "graphics/image/ARGB8888Filters.h"
#include "graphics/image/ARGB8888Lib.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kiv::filter_kernels {

void ZoomAcrossSSE2(const uint32_t* Row, const TZoomColumns& Columns, uint16_t* Out) {
  const __m128i zero = _mm_setzero_si128();
  const int32_t count = Columns.Count();
  const int32_t* left = Columns.Left.data();
  const int32_t* right = Columns.Right.data();
  const uint32_t* weights = Columns.Weights.data();
  // The two neighbours' bytes interleaved: left blue, right blue, left
  // green, right green, ...
  auto pair = [&](int32_t J) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Row[left[J]])),
                             _mm_cvtsi32_si128(static_cast<int>(Row[right[J]])));
  };
  int32_t j = 0;
  for (; j + 2 <= count; j += 2) {
    const __m128i both = _mm_unpacklo_epi64(pair(j), pair(j + 1));
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + j));
    // Each 32-bit lane: left x (127 - fx) + right x fx, then / 128.
    const __m128i a = _mm_madd_epi16(_mm_unpacklo_epi8(both, zero), _mm_shuffle_epi32(w, 0x00));
    const __m128i b = _mm_madd_epi16(_mm_unpackhi_epi8(both, zero), _mm_shuffle_epi32(w, 0x55));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 4 * j),
                     _mm_packs_epi32(_mm_srli_epi32(a, 7), _mm_srli_epi32(b, 7)));
  }
  for (; j < count; ++j) {
    const __m128i a =
        _mm_madd_epi16(_mm_unpacklo_epi8(pair(j), zero), _mm_set1_epi32(static_cast<int>(weights[j])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + 4 * j), _mm_packs_epi32(_mm_srli_epi32(a, 7), zero));
  }
}

// Top x (127 - Fy) + Bottom x Fy stays below 2^15: 16-bit lanes hold it.
void ZoomDownSSE2(const uint16_t* Top, const uint16_t* Bottom, uint32_t* Out, int32_t Count, uint32_t Fy) {
  const __m128i weightTop = _mm_set1_epi16(static_cast<short>(127 - Fy));
  const __m128i weightBottom = _mm_set1_epi16(static_cast<short>(Fy));
  // Two pixels' channels from offset K of both rows.
  auto blend = [&](int32_t K) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + K));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bottom + K));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, weightTop), _mm_mullo_epi16(b, weightBottom)), 7);
  };
  int32_t j = 0;
  for (; j + 4 <= Count; j += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + j), _mm_packus_epi16(blend(4 * j), blend(4 * j + 8)));
  if (j < Count) ZoomDownScalar(Top + 4 * j, Bottom + 4 * j, Out + j, Count - j, Fy);
}

// The box pass with one register of four 32-bit channel sums per column.
// Each sum is divided in double precision, which gives the integer quotient
// exactly for sums below 2^31.
void BoxPassSSE2(const TARGB8888& Src, TARGB8888& Dst, int32_t Rx, int32_t Ry) {
  const int32_t width = Src.Width(), height = Src.Height();
  const __m128d area = _mm_set1_pd(static_cast<double>((2 * Rx + 1) * (2 * Ry + 1)));
  const __m128i zero = _mm_setzero_si128();
  auto clampX = [width](int64_t X) { return static_cast<int32_t>(X < 0 ? 0 : X >= width ? width - 1 : X); };
  auto clampY = [height](int64_t Y) {
    return static_cast<int32_t>(Y < 0 ? 0 : Y >= height ? height - 1 : Y);
  };
  auto widen = [zero](uint32_t Pixel) {
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Pixel)), zero), zero);
  };
  // Four 32-bit channel sums per column.
  std::vector<uint32_t> sums(static_cast<size_t>(width) * 4, 0);
  auto column = [&sums](int32_t X) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums[size_t(X) * 4]));
  };
  auto addRow = [&](int32_t Y, bool Add) {
    const uint32_t* row = Src.ScanLine(Y);
    for (int32_t x = 0; x < width; ++x) {
      const __m128i v =
          Add ? _mm_add_epi32(column(x), widen(row[x])) : _mm_sub_epi32(column(x), widen(row[x]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[size_t(x) * 4]), v);
    }
  };
  for (int64_t k = -Ry; k <= Ry; ++k) addRow(clampY(k), true);
  for (int32_t y = 0; y < height; ++y) {
    __m128i sum = zero;
    for (int64_t k = -Rx; k <= Rx; ++k) sum = _mm_add_epi32(sum, column(clampX(k)));
    uint32_t* out = Dst.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      const __m128i low = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(sum), area));
      const __m128i high = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(sum, 8)), area));
      const __m128i q = _mm_packs_epi32(_mm_unpacklo_epi64(low, high), zero);
      out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, zero)));
      sum = _mm_add_epi32(
          sum, _mm_sub_epi32(column(clampX(int64_t{x} + Rx + 1)), column(clampX(int64_t{x} - Rx))));
    }
    if (y + 1 < height) {
      addRow(clampY(int64_t{y} + Ry + 1), true);
      addRow(clampY(int64_t{y} - Ry), false);
    }
  }
}

}  // namespace kiv::filter_kernels
#endif
