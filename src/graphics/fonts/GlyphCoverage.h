// Coverage of a glyph cell from the glyph FreeType rendered at Factor times
// the cell's size: each cell byte is 255 x (inked pixels of its Factor x
// Factor block) / Factor², rounded down; at factor 1 a pixel is 0 or 255.
// Pixels outside the cell's block grid are dropped.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/fonts.h"

namespace kiv {

class TGlyphCoverage final : public platform::TGlyphBitmapSink {
 public:
  // The cell the next glyph fills: Width x Height bytes at Coverage, all 0.
  void Start(int32_t Factor, int32_t Width, int32_t Height, uint8_t* Coverage);
  // Fills the cell from the glyph (one glyph a cell).
  void Take(const platform::TGlyphBitmap& Bitmap) override;

 private:
  // For each work column of the cell row being summed, how many of its
  // block's rows have ink there (at most 16).
  std::vector<uint8_t> counts_;
  int32_t factor_ = 1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t* coverage_ = nullptr;
};

}  // namespace kiv
