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
