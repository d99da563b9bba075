#include "graphics/fonts/GlyphCoverage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv {
namespace {

// Adds 1 to Counts[i] wherever the grey pixel Bits[i] is 128 or more.
// Bits up to Readable may be read (the bitmap's later rows: a row's last
// part is read whole with the pixels past it masked off, or from a padded
// copy at the bitmap's end); Counts has room for 15 bytes past Count, to
// which only 0 is added.
void CountGreyRow(const uint8_t* Bits, int32_t Count, const uint8_t* Readable, uint8_t* Counts) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  const auto add16 = [&](const uint8_t* From, uint8_t* To, __m128i Lanes) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
    const __m128i ink = _mm_and_si128(_mm_srli_epi16(bits, 7), Lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To),
                     _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(To)), ink));
  };
  for (; i + 16 <= Count; i += 16) add16(Bits + i, Counts + i, one);
  if (i < Count) {
    // The first (Count - i) lanes are the row's.
    alignas(16) static constexpr uint8_t kFirstLanes[32] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstLanes + 16 - (Count - i)));
    if (Readable - (Bits + i) >= 16) {
      add16(Bits + i, Counts + i, lanes);
    } else {
      alignas(16) uint8_t last[16] = {};
      std::memcpy(last, Bits + i, size_t(Count - i));
      add16(last, Counts + i, lanes);
    }
  }
#else
  (void)Readable;
  for (; i < Count; ++i) Counts[i] += Bits[i] >> 7;
#endif
}

// Adds 1 to Counts[i] wherever bit First + i of the 1-bit row is set.
void CountMonoRow(const uint8_t* Bits, int32_t First, int32_t Count, uint8_t* Counts) {
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t col = First + i;
    Counts[i] += (Bits[col >> 3] >> (7 - (col & 7))) & 1;
  }
}

// Sets Out[i] to 255 wherever bit First + i of the 1-bit row is set.
void CopyMonoRow(const uint8_t* Bits, int32_t First, int32_t Count, uint8_t* Out) {
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t col = First + i;
    Out[i] = static_cast<uint8_t>(0 - ((Bits[col >> 3] >> (7 - (col & 7))) & 1));
  }
}

// One coverage row from the counts of its Width blocks, which it clears
// for the next row: 255 x sum / F² rounded down. F² is a power of two at factors 2 and 4, a shift; other
// factors multiply by the rounded-up reciprocal, exact for every sum a
// block can have (at most 16 x 16).
template <int32_t Factor>
void ReduceRow(uint8_t* Counts, int32_t Width, int32_t RunFactor, uint8_t* Out) {
  const int32_t factor = Factor ? Factor : RunFactor;
  int32_t x = 0;
#if defined(__SSE2__)
  if constexpr (Factor == 2 || Factor == 4) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i k255 = _mm_set1_epi16(255);
    constexpr int32_t kCells = 16 / Factor;
    for (; x + kCells <= Width; x += kCells) {
      const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Counts + x * Factor));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Counts + x * Factor), _mm_setzero_si128());
      // Neighbouring columns summed in 16-bit lanes.
      __m128i sums = _mm_add_epi16(_mm_and_si128(counts, lowBytes), _mm_srli_epi16(counts, 8));
      if constexpr (Factor == 2) {
        const __m128i cells = _mm_srli_epi16(_mm_mullo_epi16(sums, k255), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + x), _mm_packus_epi16(cells, cells));
      } else {
        // Neighbouring pairs summed in 32-bit lanes (the upper halves 0).
        sums = _mm_add_epi32(_mm_and_si128(sums, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(sums, 16));
        __m128i cells = _mm_srli_epi32(_mm_mullo_epi16(sums, k255), 4);
        cells = _mm_packs_epi32(cells, cells);
        cells = _mm_packus_epi16(cells, cells);
        const int32_t four = _mm_cvtsi128_si32(cells);
        std::memcpy(Out + x, &four, 4);
      }
    }
  }
#endif
  const uint32_t cells = uint32_t(factor) * uint32_t(factor);
  const uint64_t reciprocal = ((uint64_t{1} << 32) + cells - 1) / cells;
  for (; x < Width; ++x) {
    uint32_t sum = 0;
    for (int32_t u = 0; u < factor; ++u) {
      sum += Counts[x * factor + u];
      Counts[x * factor + u] = 0;
    }
    Out[x] = static_cast<uint8_t>((sum * 255 * reciprocal) >> 32);
  }
}

}  // namespace

void TGlyphCoverage::Start(int32_t Factor, int32_t Width, int32_t Height, uint8_t* Coverage) {
  factor_ = std::max(Factor, 1);
  width_ = std::max(Width, 0);
  height_ = std::max(Height, 0);
  coverage_ = Coverage;
}

void TGlyphCoverage::Take(const platform::TGlyphBitmap& Bitmap) {
  if (!coverage_ || !Bitmap.Buffer || width_ == 0 || height_ == 0) return;
  const int32_t workWidth = width_ * factor_, workHeight = height_ * factor_;
  // The bitmap's columns and rows that fall on the work grid.
  const int32_t firstCol = std::max(0, -Bitmap.Left);
  const int32_t endCol = std::min(Bitmap.Width, workWidth - Bitmap.Left);
  const int32_t firstY = std::max(0, Bitmap.Top), endY = std::min(workHeight, Bitmap.Top + Bitmap.Rows);
  if (firstCol >= endCol || firstY >= endY) return;
  // At factor 1 a 1-bit glyph is its coverage.
  if (factor_ == 1 && Bitmap.Mono) {
    for (int32_t y = firstY; y < endY; ++y)
      CopyMonoRow(Bitmap.Buffer + std::ptrdiff_t(y - Bitmap.Top) * Bitmap.Pitch, firstCol, endCol - firstCol,
                  coverage_ + size_t(y) * size_t(width_) + Bitmap.Left + firstCol);
    return;
  }
  // The counts are all 0 between rows and glyphs: each row's reduction
  // clears what it summed, and only 0 is added past the work row.
  if (counts_.size() < size_t(workWidth) + 15) counts_.resize(size_t(workWidth) + 15);
  // With rows stored downwards, the bitmap's bytes end after its last row.
  const uint8_t* readable =
      Bitmap.Pitch > 0 ? Bitmap.Buffer + std::ptrdiff_t(Bitmap.Rows) * Bitmap.Pitch : nullptr;
  uint8_t* counts = counts_.data();
  for (int32_t cellY = firstY / factor_; cellY * factor_ < endY; ++cellY) {
    const int32_t y0 = std::max(firstY, cellY * factor_), y1 = std::min(endY, (cellY + 1) * factor_);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* bits = Bitmap.Buffer + std::ptrdiff_t(y - Bitmap.Top) * Bitmap.Pitch;
      uint8_t* row = counts + Bitmap.Left + firstCol;
      if (Bitmap.Mono)
        CountMonoRow(bits, firstCol, endCol - firstCol, row);
      else
        CountGreyRow(bits + firstCol, endCol - firstCol, readable ? readable : bits + endCol, row);
    }
    uint8_t* out = coverage_ + size_t(cellY) * size_t(width_);
    switch (factor_) {
      case 2:
        ReduceRow<2>(counts, width_, factor_, out);
        break;
      case 4:
        ReduceRow<4>(counts, width_, factor_, out);
        break;
      default:
        ReduceRow<0>(counts, width_, factor_, out);
    }
  }
}

}  // namespace kiv
