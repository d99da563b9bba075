// Bitmap fonts: characters drawn from pre-rendered glyph pages read from
// ".of" files (one file for horizontal writing, its "@" twin for vertical).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kiv {

class TStream;
class TARGB8888;

// An advance of one character: X its width, Y its height.
struct TCharExtent {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TCharExtent&) const = default;
};

// Counts the changes to fonts that can change a character's extent (a slot
// given a new font or freed, a face name set, a bitmap set loaded or
// freed). Whoever keeps measured extents compares it to know whether they
// still hold; it only ever grows.
extern uint32_t FontChangeSerial;

// The layout of an ".of" file: a fixed header, then the pages.
inline constexpr int32_t kBitmapFontSlotCount = 16384;
inline constexpr int64_t kBitmapFontHeaderSize = 66634;
inline constexpr int64_t kBitmapFontSlotsOffset = 64;
inline constexpr int64_t kBitmapFontWidthFactorsOffset = 32832;
inline constexpr int64_t kBitmapFontHeightFactorsOffset = 49216;
inline constexpr int64_t kBitmapFontColorsOffset = 65600;
inline constexpr int64_t kBitmapFontCellWidthOffset = 66624;

// The character slot of a code (one byte, or lead byte x 256 + trail byte):
// 0x00..0xFF themselves, 0x8100..0x9FFF and 0xE000..0xFFFF folded into
// 0x100..0x3FFF, every other code slot 0 (no glyph).
int32_t BitmapFontSlotOfCode(uint32_t Code);

// One glyph set: the header fields and the pages of coverage bytes.
struct TBitmapFontSet {
  std::array<uint16_t, kBitmapFontSlotCount> Slots{};
  std::array<uint8_t, kBitmapFontSlotCount> WidthFactors{};
  std::array<uint8_t, kBitmapFontSlotCount> HeightFactors{};
  std::array<uint32_t, 256> Colors{};
  uint16_t CellWidth = 0;
  uint16_t CellHeight = 0;
  uint8_t PageCount = 0;
  uint16_t PageWidth = 0;
  uint16_t PageHeight = 0;
  uint8_t ColorMode = 0;
  std::vector<std::vector<uint8_t>> Pages;

  void Clear();
  // Reads a header and its pages from the stream's position. False, with
  // the set left empty, for a header cut short, a cell size of 0 or pages
  // that the stream does not hold.
  bool Load(TStream& Stream);
};

class TBitmapFont {
 public:
  TBitmapFont() = default;
  TBitmapFont(const TBitmapFont&) = delete;
  TBitmapFont& operator=(const TBitmapFont&) = delete;

  // Frees all pages and zero-fills both headers.
  void Clear();
  // Clears, then reads the horizontal set from Stream and the vertical set
  // from VerticalStream, each when given. True when at least one stream was
  // given; a set that cannot be read stays empty (its characters then have
  // no extent, so text falls back to another font) and is logged.
  bool LoadFromStreams(TStream* Stream, TStream* VerticalStream);
  // The advance of the first character of Char in a CharWidth x CharHeight
  // cell; Extent is left as it was when the set has no pages.
  void GetCharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight, bool Vertical,
                     TCharExtent& Extent) const;
  // Draws each character of Text at X, Y (callers pass one character and
  // advance themselves): unscaled when the cell is CharWidth x CharHeight,
  // bilinearly scaled otherwise.
  void DrawText(TARGB8888* Bitmap, int32_t X, int32_t Y, std::string_view Text, int32_t CharWidth,
                int32_t CharHeight, uint32_t Color, bool Vertical) const;

  const TBitmapFontSet& Set(bool Vertical) const { return Vertical ? vertical_ : horizontal_; }

 private:
  void DrawCode(TARGB8888& Bitmap, const TBitmapFontSet& Set, int32_t X, int32_t Y, uint32_t Code,
                int32_t CharWidth, int32_t CharHeight, uint32_t Color) const;

  TBitmapFontSet vertical_;
  TBitmapFontSet horizontal_;
};

}  // namespace kiv
