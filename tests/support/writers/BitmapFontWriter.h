// Builds ".of" bitmap font files for tests, written from the format
// description: a 66,634-byte header (slots, width and height factors,
// colour table, cell and page sizes, colour mode), then the pages.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::test {

struct TOfWriter {
  uint16_t CellWidth = 8;
  uint16_t CellHeight = 8;
  uint16_t PageWidth = 32;
  uint16_t PageHeight = 32;
  uint8_t ColorMode = 0;
  std::array<uint32_t, 256> Colors{};
  std::vector<std::vector<uint8_t>> Pages;  // PageWidth x PageHeight bytes each

  struct TGlyph {
    int32_t Slot;
    uint8_t Page, Column, Row;
    uint8_t WidthFactor, HeightFactor;
  };
  std::vector<TGlyph> Glyphs;
  // Overrides the page count byte (e.g. to claim pages the file lacks).
  int32_t PageCountOverride = -1;

  // Adds empty pages up to Count.
  void EnsurePages(size_t Count);
  // Places a glyph for the slot in a cell and fills the cell's rectangle
  // Left, Top, Width x Height (cell pixels) with the coverage byte Value.
  void AddGlyph(int32_t Slot, uint8_t Page, uint8_t Column, uint8_t Row, uint8_t WidthFactor,
                uint8_t HeightFactor, uint8_t Value, int32_t Left = 0, int32_t Top = 0, int32_t Width = -1,
                int32_t Height = -1);
  std::string Bytes() const;
};

}  // namespace kiv::test
