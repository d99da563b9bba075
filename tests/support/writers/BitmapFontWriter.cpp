/*
 * Lays out a bitmap font image in memory for tests. AddGlyph records where each slot's glyph sits
 * and paints its coverage into a page, adding zeroed pages as needed. Bytes then writes a fixed
 * zero-filled header, stores each recorded glyph and the settings at fixed offsets, and appends
 * the pages in order. The header's page count can be forced to differ from the pages actually
 * appended.
 */
#include "support/writers/BitmapFontWriter.h"

namespace kiv::test {
namespace {

// Writes Value little-endian into Width bytes that already exist at Offset; it overwrites and
// never grows the string.
void Put(std::string& Bytes, size_t Offset, uint64_t Value, int Width) {
  for (int i = 0; i < Width; ++i) Bytes[Offset + size_t(i)] = static_cast<char>((Value >> (8 * i)) & 0xFF);
}

}  // namespace

void TOfWriter::EnsurePages(size_t Count) {
  while (Pages.size() < Count) Pages.emplace_back(size_t(PageWidth) * PageHeight, 0);
}

void TOfWriter::AddGlyph(int32_t Slot, uint8_t Page, uint8_t Column, uint8_t Row, uint8_t WidthFactor,
                         uint8_t HeightFactor, uint8_t Value, int32_t Left, int32_t Top, int32_t Width,
                         int32_t Height) {
  EnsurePages(size_t(Page) + 1);
  Glyphs.push_back({Slot, Page, Column, Row, WidthFactor, HeightFactor});
  if (Width < 0) Width = CellWidth;
  if (Height < 0) Height = CellHeight;
  // Cells tile the page, so pixel (x, y) of cell (Column, Row) sits at (Row*CellHeight +
  // y)*PageWidth + Column*CellWidth + x. With the default 8 x 8 cells on a 32 x 32 page, Row 1,
  // Column 2 starts at 8*32 + 16 = 272. Nothing is bounds-checked, so the rectangle must lie
  // inside the page.
  for (int32_t y = Top; y < Top + Height; ++y)
    for (int32_t x = Left; x < Left + Width; ++x)
      Pages[Page][size_t(Row * CellHeight + y) * PageWidth + size_t(Column * CellWidth + x)] = Value;
}

std::string TOfWriter::Bytes() const {
  std::string bytes(66634, '\0');
  for (const TGlyph& g : Glyphs) {
    // The slot entry packs the page into the high byte, the row into the high nibble and the
    // column into the low nibble, so row and column must stay below 16. The 2-byte entries
    // starting at 64 end at 32832, which leaves room for 16384 slots.
    Put(bytes, 64 + 2 * size_t(g.Slot), uint64_t(g.Page) << 8 | uint64_t(g.Row) << 4 | g.Column, 2);
    Put(bytes, 32832 + size_t(g.Slot), g.WidthFactor, 1);
    Put(bytes, 49216 + size_t(g.Slot), g.HeightFactor, 1);
  }
  for (size_t i = 0; i < Colors.size(); ++i) Put(bytes, 65600 + 4 * i, Colors[i], 4);
  Put(bytes, 66624, CellWidth, 2);
  Put(bytes, 66626, CellHeight, 2);
  Put(bytes, 66628, PageCountOverride >= 0 ? uint64_t(PageCountOverride) : Pages.size(), 1);
  Put(bytes, 66629, PageWidth, 2);
  Put(bytes, 66631, PageHeight, 2);
  Put(bytes, 66633, ColorMode, 1);
  // Pages follow the 66634-byte header in the order they were created, whatever PageCountOverride
  // claims.
  for (const std::vector<uint8_t>& page : Pages) bytes.append(page.begin(), page.end());
  return bytes;
}

}  // namespace kiv::test
