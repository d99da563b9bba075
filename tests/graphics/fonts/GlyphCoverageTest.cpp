// Glyph cell coverage from rendered bitmaps, against its plain definition:
// the ink ORed into a 0/255 grid Factor times the cell's size, each cell
// the mean of its block rounded down. Random 1-bit and grey bitmaps at
// every factor the cache uses, placed across, inside and past the cell's
// edges, of widths that leave partial SIMD runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/fonts/GlyphCoverage.h"

namespace kiv {
namespace {

bool Inked(const platform::TGlyphBitmap& Bitmap, int32_t Row, int32_t Col) {
  const uint8_t* bits = Bitmap.Buffer + Row * Bitmap.Pitch;
  return Bitmap.Mono ? (bits[Col >> 3] & (0x80 >> (Col & 7))) != 0 : bits[Col] >= 128;
}

std::vector<uint8_t> PlainCoverage(const platform::TGlyphBitmap& Bitmap, int32_t Factor, int32_t Width,
                                   int32_t Height) {
  const int32_t workWidth = Width * Factor, workHeight = Height * Factor;
  std::vector<uint8_t> work(size_t(workWidth * workHeight), 0);
  for (int32_t row = 0; row < Bitmap.Rows; ++row)
    for (int32_t col = 0; col < Bitmap.Width; ++col) {
      const int32_t x = Bitmap.Left + col, y = Bitmap.Top + row;
      if (x >= 0 && y >= 0 && x < workWidth && y < workHeight && Inked(Bitmap, row, col))
        work[size_t(y * workWidth + x)] = 255;
    }
  std::vector<uint8_t> coverage(size_t(Width * Height));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      uint32_t sum = 0;
      for (int32_t v = 0; v < Factor; ++v)
        for (int32_t u = 0; u < Factor; ++u)
          sum += work[size_t((y * Factor + v) * workWidth + x * Factor + u)];
      coverage[size_t(y * Width + x)] = uint8_t(sum / uint32_t(Factor * Factor));
    }
  return coverage;
}

TEST(GlyphCoverage, MatchesThePlainBlockMeans) {
  uint32_t seed = 2024;
  const auto next = [&](uint32_t Range) {
    seed = seed * 1103515245u + 12345u;
    return int32_t((seed >> 8) % Range);
  };
  TGlyphCoverage reducer;
  for (int round = 0; round < 600; ++round) {
    const int32_t factors[] = {1, 2, 3, 4, 5, 16};
    const int32_t factor = factors[round % 6];
    const int32_t width = 1 + next(30), height = 1 + next(30);
    const int32_t workWidth = width * factor, workHeight = height * factor;
    platform::TGlyphBitmap bitmap;
    bitmap.Mono = round % 4 == 0;
    bitmap.Width = 1 + next(uint32_t(workWidth + 8));
    bitmap.Rows = 1 + next(uint32_t(workHeight + 8));
    bitmap.Left = next(uint32_t(workWidth + 16)) - 8;
    bitmap.Top = next(uint32_t(workHeight + 16)) - 8;
    bitmap.Pitch = (bitmap.Mono ? (bitmap.Width + 7) / 8 : bitmap.Width) + next(3);
    std::vector<uint8_t> pixels(size_t(bitmap.Pitch * bitmap.Rows));
    // Mostly solid runs and empty space, as glyphs are, with edges between.
    for (uint8_t& pixel : pixels) {
      const int32_t kind = next(8);
      pixel = kind < 3 ? 0 : kind < 6 ? 255 : uint8_t(next(256));
    }
    bitmap.Buffer = pixels.data();
    std::vector<uint8_t> got(size_t(width * height), 0);
    reducer.Start(factor, width, height, got.data());
    reducer.Take(bitmap);
    ASSERT_EQ(got, PlainCoverage(bitmap, factor, width, height))
        << "round " << round << " factor " << factor << " cell " << width << "x" << height << " bitmap "
        << bitmap.Width << "x" << bitmap.Rows << " at " << bitmap.Left << "," << bitmap.Top;
  }
}

// A glyph wholly outside the cell leaves it empty; nothing is written past
// the cell's bytes.
TEST(GlyphCoverage, InkOutsideTheCellIsDropped) {
  const std::vector<uint8_t> ink(64 * 64, 255);
  platform::TGlyphBitmap bitmap;
  bitmap.Buffer = ink.data();
  bitmap.Width = bitmap.Rows = bitmap.Pitch = 64;
  TGlyphCoverage reducer;
  for (const auto& [left, top] : {std::pair{-64, 0}, {0, -64}, {32, 0}, {0, 32}}) {
    std::vector<uint8_t> cell(8 * 8 + 1, 0);
    reducer.Start(4, 8, 8, cell.data());
    bitmap.Left = left;
    bitmap.Top = top;
    reducer.Take(bitmap);
    EXPECT_EQ(cell, std::vector<uint8_t>(8 * 8 + 1, 0)) << left << "," << top;
  }
}

}  // namespace
}  // namespace kiv
