// System fonts: finding an installed face by its (Windows) name, drawing
// and measuring its characters, and listing the Japanese families.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform {

// One character drawn the way the Windows GDI draws it into a memory bitmap
// without anti-aliasing: the font has a cell height of FontHeight pixels
// (ascent plus descent), an average character width of FontWidth (0: the
// face's own proportions) and a weight of 100..1000 (the face is emboldened
// when it has no bold of its own); the character's cell starts at (0, 0) of
// Area, an AreaWidth x AreaHeight byte grid that receives 255 wherever the
// glyph has ink (other bytes are left as they are). Extent is the text
// extent of the character: its advance and the cell height. The face is
// the installed one for the Windows face name SjisFace, through the alias
// rules of our fonts (any Japanese face when the name is unknown); the
// character is one or two Shift-JIS bytes. False, with nothing drawn and an
// extent of (0, 0), when no font can be loaded or the sizes are not
// positive. Unhinted outlines serve supersampled glyphs, which need no
// snapping to the work grid.
struct TGlyphExtent {
  int x = 0;
  int y = 0;
};
bool RenderMonoGlyph(std::string_view sjisFace, std::string_view sjisChar, int fontHeight, int fontWidth,
                     int weight, uint8_t* area, int areaWidth, int areaHeight, TGlyphExtent& extent,
                     bool hinted = true);
// A glyph as FreeType rendered it, placed on the character's cell grid (of
// the cell height asked): bitmap row 0 lies on grid row Top, column 0 on
// grid column Left, and either may lie outside the cell. Mono: one bit a
// pixel, the most significant bit first, ink where set; otherwise one byte
// a pixel, ink where it is 128 or more (the pixel's centre half covered).
struct TGlyphBitmap {
  const uint8_t* Buffer = nullptr;
  int Pitch = 0;
  int Width = 0;
  int Rows = 0;
  int Left = 0;
  int Top = 0;
  bool Mono = false;
};
// Receives a rendered glyph while the font lock is held: the bitmap is
// valid only during the call.
class TGlyphBitmapSink {
 public:
  virtual void Take(const TGlyphBitmap& bitmap) = 0;

 protected:
  ~TGlyphBitmapSink() = default;
};
// One character rendered as RenderMonoGlyph renders it, the bitmap handed
// to the sink as it is (nothing drawn, no work grid to clear): for a caller
// that reduces the glyph on its own. The sink is not called when the glyph
// cannot be loaded or rendered; the answer is false as RenderMonoGlyph's.
bool RenderGlyphBitmap(std::string_view sjisFace, std::string_view sjisChar, int fontHeight, int fontWidth,
                       int weight, bool hinted, TGlyphExtent& extent, TGlyphBitmapSink& sink);
// The text extent of one character in the face at a cell height, with the
// face's own width and weight 400; nothing is drawn.
bool MeasureGlyph(std::string_view sjisFace, std::string_view sjisChar, int fontHeight, TGlyphExtent& extent);

enum class TFontPitch { Any, Fixed, Variable };

// The installed font families that cover Japanese, of the pitch asked, by
// their Japanese names where they have one (Shift-JIS), each once, sorted.
// Listed once per process: installing fonts needs a restart, as it does for
// the game's settings form.
std::vector<std::string> JapaneseFontFamilies(TFontPitch pitch);

}  // namespace kiv::platform
