// The zoom row and the box pass with SSE2, with the same weights, sums and
// shifts as the references, so the bytes come out the same.
#include <vector>

#include "graphics/image/ARGB8888Filters.h"
#include "graphics/image/ARGB8888Lib.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kiv::filter_kernels {

void ZoomRowSSE2(const uint32_t* Row0, const uint32_t* Row1, uint32_t* Out, int32_t Count, int64_t X,
                 int64_t StepX, int32_t SrcWidth, uint32_t Fy) {
  const __m128i zero = _mm_setzero_si128();
  // Weight pairs (127 - f, f) in each 32-bit lane, for _mm_madd_epi16.
  auto pairs = [](uint32_t F) { return _mm_set1_epi32(static_cast<int>(F << 16 | (127 - F))); };
  // The two neighbours' channels interleaved in 16-bit lanes: left blue,
  // right blue, left green, right green, ...
  auto interleave = [zero](uint32_t Left, uint32_t Right) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Left)),
                                               _mm_cvtsi32_si128(static_cast<int>(Right))),
                             zero);
  };
  const __m128i weightsY = pairs(Fy);
  int64_t lastColumn = -1;
  __m128i top = zero, bottom = zero;
  for (int32_t j = 0; j < Count; ++j, X += StepX) {
    int64_t c = X >> 10;
    if (c != lastColumn) {
      lastColumn = c;
      int64_t c1 = c + 1;
      if (c >= SrcWidth - 1) c = c1 = SrcWidth - 1;
      top = interleave(Row0[c], Row0[c1]);
      bottom = interleave(Row1[c], Row1[c1]);
    }
    const __m128i weightsX = pairs(static_cast<uint32_t>(X & 1023) >> 3);
    // Each 32-bit lane: left x (127 - fx) + right x fx, then / 128.
    const __m128i t = _mm_srli_epi32(_mm_madd_epi16(top, weightsX), 7);
    const __m128i b = _mm_srli_epi32(_mm_madd_epi16(bottom, weightsX), 7);
    // Top and bottom of each channel side by side, then the vertical step.
    const __m128i tb = _mm_unpacklo_epi16(_mm_packs_epi32(t, zero), _mm_packs_epi32(b, zero));
    const __m128i v = _mm_srli_epi32(_mm_madd_epi16(tb, weightsY), 7);
    Out[j] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, zero), zero)));
  }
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
