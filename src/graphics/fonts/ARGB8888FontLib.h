// The eight process-wide font slots. Each holds a system font (an installed
// face rendered into supersampled coverage glyphs, drawn in up to 16
// coloured layers for shadows and outlines) or a bitmap font. System-font
// glyphs are rendered once and kept in one process-wide glyph cache.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/fonts/GlyphCoverage.h"

namespace kiv {

class TStream;
class TARGB8888;
struct TSystemData;

inline constexpr int32_t kFontSlotTotal = 8;
inline constexpr int32_t kFontStyleLayers = 16;
inline constexpr int32_t kGlyphCacheCapacity = 256;

// The drawing layers of a system font, 160 bytes, drawn in order 0..15.
struct TFontStyleRecord {
  uint32_t Colour[kFontStyleLayers];
  int16_t DX[kFontStyleLayers];
  int16_t DY[kFontStyleLayers];
  // Weight step: the layer's glyph has weight 400 + 100 x step (at most 1000).
  uint8_t Weight[kFontStyleLayers];
  // Bit 0 set: the layer keeps its RGB and only its alpha is scaled by the
  // text colour's; clear: the layer colour multiplies the text colour.
  uint8_t OwnColour[kFontStyleLayers];

  // Layer 0 the plain glyph in the text colour, everything else 0.
  static TFontStyleRecord Plain();
  // The settings' style of a slot: the glyph on top (layer 15); Style bit 1
  // bold, 2 a shadow, 4 an outline, 8 a thick outline, in StyleColor (RGB).
  static TFontStyleRecord FromSettings(int32_t Style, uint32_t StyleColor);
};
static_assert(sizeof(TFontStyleRecord) == 160);
static_assert(offsetof(TFontStyleRecord, DX) == 64 && offsetof(TFontStyleRecord, DY) == 96 &&
              offsetof(TFontStyleRecord, Weight) == 128 && offsetof(TFontStyleRecord, OwnColour) == 144);

// A glyph: cell-sized coverage bytes and the advance in cell pixels.
struct TGlyph {
  std::vector<uint8_t> Coverage;
  int32_t Width = 0;
  int32_t Height = 0;
  TCharExtent Advance;
  // The rows that hold ink: InkTop up to (not including) InkBottom.
  int32_t InkTop = 0;
  int32_t InkBottom = 0;
};

// The glyphs rendered so far, found again by their key (face, flags,
// character, cell, factor, weight); 256 entries replaced round robin, with
// the 4 most recently hit entries looked at first.
class TSystemFontCache {
 public:
  static constexpr size_t kKeySize = 31 + 5 * 4 + 2;
  using TKey = std::array<uint8_t, kKeySize>;

  explicit TSystemFontCache(int32_t Capacity = kGlyphCacheCapacity);
  TSystemFontCache(const TSystemFontCache&) = delete;
  TSystemFontCache& operator=(const TSystemFontCache&) = delete;

  static TKey MakeKey(std::string_view FaceName, uint8_t KeyFlags, uint32_t Code, int32_t CharWidth,
                      int32_t CharHeight, int32_t AntiAlias, int32_t Weight);
  // The glyph of the character (Char: its one or two bytes), rendered on a
  // miss. Valid until the next lookup.
  const TGlyph& Lookup(std::string_view FaceName, uint8_t KeyFlags, std::string_view Char, uint32_t Code,
                       int32_t CharWidth, int32_t CharHeight, int32_t AntiAlias, int32_t Weight);

  // For tests: how many lookups rendered, and the slot a key sits in (-1).
  int64_t RenderCount() const { return renders_; }
  int32_t IndexOf(const TKey& Key) const;
  int32_t InsertPosition() const { return insertPos_; }

 private:
  struct TEntry {
    TKey Key{};
    uint32_t Check = 0;
    TGlyph Glyph;
  };
  void Render(std::string_view FaceName, std::string_view Char, int32_t CharWidth, int32_t CharHeight,
              int32_t AntiAlias, int32_t Weight, TGlyph& Glyph);
  void Remember(int32_t Index);
  // A check value of the key these make (equal keys, equal checks), from
  // the values themselves: reading a key back just after writing it byte
  // by byte stalls the processor more than the rest of a warm lookup.
  uint32_t CheckOf(std::string_view FaceName, uint8_t KeyFlags, uint32_t Code, int32_t CharWidth,
                   int32_t CharHeight, int32_t AntiAlias, int32_t Weight);

  TGlyphCoverage reducer_;  // the supersampled glyph into cell coverage
  std::vector<TEntry> entries_;
  std::vector<uint32_t> checks_;  // the entries' check values, scanned first
  // The entry last stored or found under the low bits of a check value: a
  // guess tried before the scan (never trusted without the whole key).
  std::array<int32_t, 1024> hints_;
  int32_t insertPos_ = 0;
  std::array<int32_t, 4> ring_{-1, -1, -1, -1};
  int32_t ringPos_ = 0;
  int64_t renders_ = 0;
  std::string checkedFace_;  // the face name last hashed, and its hash
  uint64_t faceCheck_ = 0;
};

// Glyph cells beyond 512 pixels a side are not rendered, and the factor
// shrinks so that the work bitmap stays within 4096 pixels a side: a script
// cannot make the renderer allocate without bound (256 cached glyphs hold
// at most 64 MiB).
inline constexpr int32_t kMaxGlyphCell = 512;
inline constexpr int32_t kMaxAntiAlias = 16;

class TSystemFont {
 public:
  TSystemFont();
  // A leading at sign is dropped.
  void SetFaceName(std::string_view Name);
  const std::string& FaceName() const { return faceName_; }

  uint8_t KeyFlags = 0;
  TFontStyleRecord StyleLayers = TFontStyleRecord::Plain();
  bool CentreGlyph = false;
  int32_t AntiAlias = 4;

  void GetCharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight, TCharExtent& Extent);
  void DrawChar(TARGB8888* Bitmap, int32_t X, int32_t Y, std::string_view Char, int32_t CharWidth,
                int32_t CharHeight, uint32_t Color, bool Vertical);

 private:
  std::string faceName_;
  // Widths measured at height 64, by character code (measuring is the
  // costly half of laying text out).
  std::unordered_map<uint32_t, int32_t> measured_;
};

class TARGB8888Font {
 public:
  TARGB8888Font() = default;
  TARGB8888Font(const TARGB8888Font&) = delete;
  TARGB8888Font& operator=(const TARGB8888Font&) = delete;

  void SetSystemFont(std::string_view Name, uint8_t KeyFlags, int32_t AntiAlias, bool CentreGlyph);
  void SetSystemFontEx(std::string_view Name, uint8_t KeyFlags, int32_t AntiAlias,
                       const TFontStyleRecord& StyleRecord, bool CentreGlyph);
  // False and no change when both streams are null. Otherwise the slot gets
  // a bitmap font read from the streams; a stream that does not hold a whole
  // glyph set is logged, its set left empty, and the answer is false.
  bool LoadBitmapFont(std::string_view Name, TStream* Stream, TStream* VerticalStream);
  void GetCharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight, bool Vertical,
                     TCharExtent& Extent);
  void DrawChar(TARGB8888* Bitmap, int32_t X, int32_t Y, std::string_view Char, int32_t CharWidth,
                int32_t CharHeight, uint32_t Color, bool Vertical);
  // Frees both fonts and the name.
  void Clear();

  TSystemFont* SystemFont() const { return systemFont_.get(); }
  TBitmapFont* BitmapFont() const { return bitmapFont_.get(); }
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<TSystemFont> systemFont_;
  std::unique_ptr<TBitmapFont> bitmapFont_;
  std::string name_;
};

// Blends a row of glyph coverage bytes in a layer colour into pixels: a
// transparent pixel takes the colour's RGB x 255 div 256 with alpha
// coverage x alpha div 256; any other moves every channel towards the
// colour by (coverage div 2) / 128. The scalar form is the reference of
// the SSE2 one.
void BlendGlyphRow(uint32_t* Dest, const uint8_t* Coverage, int32_t Count, uint32_t Color);
void BlendGlyphRowScalar(uint32_t* Dest, const uint8_t* Coverage, int32_t Count, uint32_t Color);

extern std::array<TARGB8888Font, kFontSlotTotal> FontSlots;
extern std::unique_ptr<TSystemFontCache> GlyphCache;
// The face the slots start with ("ＭＳ ゴシック" until the game's settings
// name another).
extern std::string DefaultFontFace;

// The advance of one character in the slot, or in slot 0 when the slot
// answers 0 x 0 (as text drawing measures it); answers the slot that
// measured it (a slot out of range is slot 0).
int32_t MeasureCharInSlots(std::string_view Char, int32_t CharWidth, int32_t CharHeight, int32_t FontSlot,
                           bool Vertical, TCharExtent& Extent);
// Draws one character with the slot MeasureCharInSlots answered, as
// TARGB8888::DrawText draws it, without measuring it again. False, and
// nothing drawn, when Char is not one character to text drawing (two
// bytes without a lead byte); the caller then draws it with DrawText.
bool DrawMeasuredChar(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t CharWidth,
                      int32_t CharHeight, uint32_t Color, int32_t MeasuredSlot, bool Vertical);

// Frees whatever exists, makes a new glyph cache and sets every slot to the
// default face (anti-alias 2). Also lets the settings' font choice load
// the slots.
void InitFontSlots();
// Frees the slots and the glyph cache.
void FreeFontSlots();
// Loads the font that the settings chose for a slot: a bitmap font when
// "system\font\" + name + ".of" or its "@" twin exists, else a system font
// with the slot's anti-alias factor and style. A slot that keeps its name
// keeps a bitmap font, and gets its system font again (for a new style).
void ApplyFontSlot(int32_t Slot, const TSystemData& Settings);

}  // namespace kiv
