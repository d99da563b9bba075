/*
 * Reads bitmap font sets from streams, then measures and draws their characters into ARGB images.
 * Load fills a set's slot table, per-slot width and height factors, 256-entry colour table and
 * cell and page sizes, then reads the pages as bytes that index the colour table. GetCharExtent
 * and DrawText cut text into codes the same way and map each code through BitmapFontSlotOfCode
 * into the slot table. DrawCode finds the glyph's page and cell from the slot value, copies it
 * unscaled or bilinearly scaled, and blends it with ApplyColorTerms and BlendPixel.
 * FontChangeSerial is raised on every clear and load.
 */
#include "graphics/fonts/BitmapFontLib.h"

#include <algorithm>

#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

// Raised by TBitmapFont::Clear and LoadFromStreams, so one load raises it twice (once by its own
// Clear).
uint32_t FontChangeSerial = 0;
namespace {

// Text cutting of bitmap fonts: a byte 0x80..0x9F or 0xE0..0xFF takes the
// next byte as its trail byte.
bool IsBitmapFontLead(uint8_t Byte) {
  // The same byte ranges as the lead bytes of text drawing, so a character is cut the same way
  // when measured and when drawn.
  return (Byte >= 0x80 && Byte <= 0x9F) || Byte >= 0xE0;
}

uint32_t BitmapChannel(uint32_t Color, int Shift) {
  return (Color >> Shift) & 0xFF;
}

// S' = per channel min(255, S + Add), then x Mul div 256 (alpha included).
uint32_t ApplyColorTerms(uint32_t Source, uint32_t Add, uint32_t Mul) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Example: channel 200 with add 100 gives 255; mul 128 then gives 255 x 128 / 256 = 127. Even
    // mul 255 turns 255 into 254.
    const uint32_t sum = std::min<uint32_t>(255, BitmapChannel(Source, shift) + BitmapChannel(Add, shift));
    result |= (sum * BitmapChannel(Mul, shift) / 256) << shift;
  }
  return result;
}

// A transparent destination takes the colour as it is; any other moves
// towards it (made opaque) by its alpha.
void BlendPixel(uint32_t& Dest, uint32_t Source) {
  // Takes the source's alpha as well, not an opaque colour.
  if ((Dest >> 24) == 0) {
    Dest = Source;
    return;
  }
  // Alpha halved to 0..127 and used out of 128: with alpha 255, d = 0 and t = 255 give 0 + (255 x
  // 127 >> 7) = 253, so the target is never quite reached.
  const int32_t weight = static_cast<int32_t>(Source >> 24) / 2;
  const uint32_t target = Source | 0xFF000000u;
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t d = static_cast<int32_t>(BitmapChannel(Dest, shift));
    const int32_t t = static_cast<int32_t>(BitmapChannel(target, shift));
    const int32_t v = std::clamp(d + (((t - d) * weight) >> 7), 0, 255);
    result |= static_cast<uint32_t>(v) << shift;
  }
  Dest = result;
}

int32_t ClampedChannel(int32_t Value) {
  return std::clamp(Value, 0, 255);
}

// The bilinear mix of four table colours with weights out of 128.
uint32_t MixColors(uint32_t S00, uint32_t S01, uint32_t S10, uint32_t S11, int32_t WX, int32_t WY) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t c00 = static_cast<int32_t>(BitmapChannel(S00, shift)),
                  c01 = static_cast<int32_t>(BitmapChannel(S01, shift));
    const int32_t c10 = static_cast<int32_t>(BitmapChannel(S10, shift)),
                  c11 = static_cast<int32_t>(BitmapChannel(S11, shift));
    // WX is the weight of c00 against c01 out of 128: WX 127 gives almost c00, WX 0 gives c01; WY
    // weighs top against bottom the same way.
    const int32_t top = ClampedChannel((((c00 - c01) * WX) >> 7) + c01);
    const int32_t bottom = ClampedChannel((((c10 - c11) * WX) >> 7) + c11);
    result |= static_cast<uint32_t>(ClampedChannel((((top - bottom) * WY) >> 7) + bottom)) << shift;
  }
  return result;
}

}  // namespace

// Example: 0x8140 gives 0x140 and 0xE040 gives 0x2040. Codes 0x100..0x80FF and 0xA000..0xDFFF give
// slot 0, so they have no glyph. The highest slot, 0x3FFF, is the table's last entry.
int32_t BitmapFontSlotOfCode(uint32_t Code) {
  if (Code <= 0xFF) return static_cast<int32_t>(Code);
  if (Code >= 0x8100 && Code <= 0x9FFF) return static_cast<int32_t>(Code - 0x8000);
  if (Code >= 0xE000 && Code <= 0xFFFF) return static_cast<int32_t>(Code - 0xC000);
  return 0;
}

void TBitmapFontSet::Clear() {
  *this = TBitmapFontSet();
}

bool TBitmapFontSet::Load(TStream& Stream) {
  // The set is cleared first, so every early false leaves it empty.
  Clear();
  std::vector<uint8_t> header(static_cast<size_t>(kBitmapFontHeaderSize));
  if (Stream.Read(header.data(), header.size()) != header.size()) return false;
  const uint8_t* p = header.data();
  for (int32_t i = 0; i < kBitmapFontSlotCount; ++i) {
    // Each of the three tables has 16384 entries: 2 bytes per slot value, 1 byte per factor.
    Slots[size_t(i)] = GetU16(p + kBitmapFontSlotsOffset + 2 * i);
    WidthFactors[size_t(i)] = p[kBitmapFontWidthFactorsOffset + i];
    HeightFactors[size_t(i)] = p[kBitmapFontHeightFactorsOffset + i];
  }
  for (int32_t i = 0; i < 256; ++i) Colors[size_t(i)] = GetU32(p + kBitmapFontColorsOffset + 4 * i);
  // Ten bytes close the header: cell width and height (2 bytes each), page count (1), page width
  // and height (2 each), colour mode (1). They end exactly at kBitmapFontHeaderSize.
  const uint8_t* sizes = p + kBitmapFontCellWidthOffset;
  const uint16_t cellWidth = GetU16(sizes), cellHeight = GetU16(sizes + 2);
  const uint8_t pageCount = sizes[4];
  const uint16_t pageWidth = GetU16(sizes + 5), pageHeight = GetU16(sizes + 7);
  const uint8_t colorMode = sizes[9];
  // Extents divide by the cell size; pages are only read when the stream
  // holds them all, so a hostile count allocates nothing.
  const int64_t pageBytes = int64_t(pageWidth) * pageHeight;
  // The largest product, 65535 x 65535 x 255, fits easily in int64.
  if (cellWidth == 0 || cellHeight == 0 || pageBytes * pageCount > Stream.Remaining()) {
    Clear();
    return false;
  }
  Pages.resize(pageCount);
  for (std::vector<uint8_t>& page : Pages) {
    page.resize(static_cast<size_t>(pageBytes));
    if (Stream.Read(page.data(), page.size()) != page.size()) {
      Clear();
      return false;
    }
  }
  // The sizes are set only after every page is read, so PageCount is nonzero only for a set that
  // has a nonzero cell size.
  CellWidth = cellWidth;
  CellHeight = cellHeight;
  PageCount = pageCount;
  PageWidth = pageWidth;
  PageHeight = pageHeight;
  ColorMode = colorMode;
  return true;
}

void TBitmapFont::Clear() {
  ++FontChangeSerial;
  vertical_.Clear();
  horizontal_.Clear();
}

bool TBitmapFont::LoadFromStreams(TStream* Stream, TStream* VerticalStream) {
  Clear();
  bool whole = true;
  // The &= does not short-circuit, so the vertical set is read even when the horizontal one fails.
  if (Stream) whole &= horizontal_.Load(*Stream);
  if (VerticalStream) whole &= vertical_.Load(*VerticalStream);
  ++FontChangeSerial;
  // True only when a stream was given and each given stream loaded whole.
  return (Stream || VerticalStream) && whole;
}

void TBitmapFont::GetCharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight, bool Vertical,
                                TCharExtent& Extent) const {
  const TBitmapFontSet& set = Set(Vertical);
  if (set.PageCount == 0) return;
  uint32_t code = 0;
  if (!Char.empty()) {
    code = static_cast<uint8_t>(Char[0]);
    // A lead byte alone pairs with 0, as it does when drawn, so that a
    // character is measured by the glyph that draws it.
    if (IsBitmapFontLead(static_cast<uint8_t>(code)))
      code = code << 8 | (Char.size() > 1 ? static_cast<uint8_t>(Char[1]) : 0u);
  }
  const int32_t slot = BitmapFontSlotOfCode(code);
  // Slot value 0 means no glyph. The extent is then zeroed, which makes MeasureCharInSlots fall
  // back to slot 0.
  if (set.Slots[size_t(slot)] == 0) {
    Extent = TCharExtent();
    return;
  }
  // Factors are out of 128. Example: cell 24 with factor 64 gives 12, and CharWidth 48 then gives
  // 12 x 48 / 24 = 24.
  const int64_t width = (int64_t(set.CellWidth) * set.WidthFactors[size_t(slot)]) >> 7;
  const int64_t height = (int64_t(set.CellHeight) * set.HeightFactors[size_t(slot)]) >> 7;
  Extent.X = static_cast<int32_t>(width * CharWidth / set.CellWidth);
  Extent.Y = static_cast<int32_t>(height * CharHeight / set.CellHeight);
}

void TBitmapFont::DrawText(TARGB8888* Bitmap, int32_t X, int32_t Y, std::string_view Text, int32_t CharWidth,
                           int32_t CharHeight, uint32_t Color, bool Vertical) const {
  const TBitmapFontSet& set = Set(Vertical);
  if (!Bitmap || Bitmap->Empty() || Text.empty() || set.PageCount == 0) return;
  for (size_t i = 0; i < Text.size();) {
    uint32_t code = static_cast<uint8_t>(Text[i++]);
    if (IsBitmapFontLead(static_cast<uint8_t>(code))) {
      // A lead byte at the very end pairs with 0.
      code = code << 8 | (i < Text.size() ? static_cast<uint8_t>(Text[i++]) : 0u);
    }
    DrawCode(*Bitmap, set, X, Y, code, CharWidth, CharHeight, Color);
  }
}

void TBitmapFont::DrawCode(TARGB8888& Bitmap, const TBitmapFontSet& Set, int32_t X, int32_t Y, uint32_t Code,
                           int32_t CharWidth, int32_t CharHeight, uint32_t Color) const {
  const uint16_t slotValue = Set.Slots[size_t(BitmapFontSlotOfCode(Code))];
  // Codes 0x20 and 0x8140 keep their extent but draw nothing, as does a colour with alpha 0.
  if (slotValue == 0 || Code == 0x20 || Code == 0x8140 || (Color >> 24) == 0) return;
  // The slot value packs high byte = page, bits 4..7 = cell row, bits 0..3 = cell column, so a
  // page has 16 x 16 cells. Example: 0x0231 is page 2, row 3, column 1.
  const uint32_t pageIndex = slotValue >> 8;
  if (pageIndex >= Set.PageCount) return;
  const std::vector<uint8_t>& page = Set.Pages[pageIndex];
  const int64_t cellW = Set.CellWidth, cellH = Set.CellHeight;
  const int64_t pageW = Set.PageWidth, pageH = Set.PageHeight;
  const int64_t cellLeft = (slotValue & 0x0F) * cellW;
  const int64_t cellTop = ((slotValue >> 4) & 0x0F) * cellH;
  uint32_t add = 0, mul = Color;
  // When ColorMode is nonzero, the text RGB is added to the table colour and only the text alpha
  // scales it. When it is 0, the whole text colour scales the table colour.
  if (Set.ColorMode != 0) {
    add = Color & 0xFFFFFF;
    mul = (Color & 0xFF000000u) | 0xFFFFFF;
  }
  const int64_t bitmapW = Bitmap.Width(), bitmapH = Bitmap.Height();

  if (cellW == CharWidth && cellH == CharHeight) {
    // The cell and its destination, clipped together to the bitmap and
    // the page.
    int64_t srcLeft = cellLeft, srcTop = cellTop, dstLeft = X, dstTop = Y;
    int64_t width = cellW, height = cellH;
    const auto clipStart = [&](int64_t& src, int64_t& dst, int64_t& size) {
      // Cuts off whatever lies left of or above the bitmap's origin, moving the source start by
      // the same amount.
      const int64_t cut = std::max<int64_t>(0, -dst);
      src += cut;
      dst += cut;
      size -= cut;
    };
    clipStart(srcLeft, dstLeft, width);
    clipStart(srcTop, dstTop, height);
    width = std::min({width, bitmapW - dstLeft, pageW - srcLeft});
    height = std::min({height, bitmapH - dstTop, pageH - srcTop});
    if (width < 2 || height < 1) return;
    for (int64_t row = 0; row < height; ++row) {
      const uint8_t* src = page.data() + (srcTop + row) * pageW + srcLeft;
      uint32_t* dst = Bitmap.ScanLine(static_cast<int32_t>(dstTop + row)) + dstLeft;
      for (int64_t col = 0; col < width; ++col) {
        // Index 0 is skipped whatever its table colour is.
        if (src[col] == 0) continue;
        BlendPixel(dst[col], ApplyColorTerms(Set.Colors[src[col]], add, mul));
      }
    }
    return;
  }

  // Scaled: the source is the cell, cut to the page, shrunk in proportion
  // with the destination when that is clipped to the bitmap.
  if (CharWidth <= 0 || CharHeight <= 0) return;
  const int64_t srcW = std::min(cellW, pageW - cellLeft), srcH = std::min(cellH, pageH - cellTop);
  if (srcW <= 0 || srcH <= 0) return;
  // Steps are in 1/1024 of a source pixel. Example: cell 24 drawn at 48 gives stepX = 24 x 1024 /
  // 48 = 512, so each source pixel spans two destination pixels.
  const int64_t stepX = (srcW << 10) / CharWidth, stepY = (srcH << 10) / CharHeight;
  const int64_t dstLeft = std::max<int64_t>(X, 0), dstTop = std::max<int64_t>(Y, 0);
  const int64_t dstRight = std::min<int64_t>(int64_t(X) + CharWidth, bitmapW);
  const int64_t dstBottom = std::min<int64_t>(int64_t(Y) + CharHeight, bitmapH);
  if (dstLeft >= dstRight || dstTop >= dstBottom) return;
  // Clipped pixels keep the sample positions they would have unclipped, so a glyph cut at the
  // bitmap edge is not squeezed.
  const int64_t skipX = dstLeft - X, skipY = dstTop - Y;
  for (int64_t j = 0; j < dstBottom - dstTop; ++j) {
    const int64_t fy = (j + skipY) * stepY;
    const int64_t y0 = cellTop + std::min(fy >> 10, srcH - 1);
    // y1 is the next page row, which lies outside the cell at the cell's last row; only the page's
    // last row repeats itself.
    const int64_t y1 = y0 + 1 < pageH ? y0 + 1 : y0;
    // The weight of y0 out of 128: a whole-pixel position (fraction 0) gives 127.
    const int32_t wy = static_cast<int32_t>((1023 - (fy & 1023)) >> 3);
    uint32_t* dst = Bitmap.ScanLine(static_cast<int32_t>(dstTop + j)) + dstLeft;
    for (int64_t i = 0; i < dstRight - dstLeft; ++i) {
      const int64_t fx = (i + skipX) * stepX;
      const int64_t x0 = cellLeft + std::min(fx >> 10, srcW - 1);
      const int64_t x1 = std::min(x0 + 1, pageW - 1);
      const int32_t wx = static_cast<int32_t>((1023 - (fx & 1023)) >> 3);
      const uint32_t source = MixColors(
          Set.Colors[page[size_t(y0 * pageW + x0)]], Set.Colors[page[size_t(y0 * pageW + x1)]],
          Set.Colors[page[size_t(y1 * pageW + x0)]], Set.Colors[page[size_t(y1 * pageW + x1)]], wx, wy);
      // A mix with alpha 0 is skipped. Unlike the unscaled path, index 0 is sampled here through
      // its table colour.
      if ((source >> 24) == 0) continue;
      BlendPixel(dst[i], ApplyColorTerms(source, add, mul));
    }
  }
}

}  // namespace kiv
