// System fonts: finding an installed face by its (Windows) name and drawing
// a line of text with it as coverage values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform {

// A line of text as 8-bit coverage, row by row (255 = fully covered).
struct TTextBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

// Draws a Shift-JIS line with the installed face closest to the name (any
// Japanese face when the name is unknown) at a cell height in pixels. False
// when no font can be loaded.
bool RenderTextLine(std::string_view sjisText, std::string_view sjisFace, int pixelHeight, TTextBitmap& out);

enum class TFontPitch { Any, Fixed, Variable };

// The installed font families that cover Japanese, of the pitch asked, by
// their Japanese names where they have one (Shift-JIS), each once, sorted.
// Listed once per process: installing fonts needs a restart, as it does for
// the game's settings form.
std::vector<std::string> JapaneseFontFamilies(TFontPitch pitch);

}  // namespace kiv::platform
