// Bitmap font files read from arbitrary bytes (as the horizontal and the
// vertical set): a set is read whole or refused and left without pages;
// characters then measure and draw within the image, scaled and unscaled.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TMemoryStream horizontal(data, size), vertical(data, size);
  TBitmapFont font;
  const bool loaded = font.LoadFromStreams(&horizontal, &vertical);
  const TBitmapFontSet& set = font.Set(false);
  fuzz::Check(loaded ? set.CellWidth != 0 && set.CellHeight != 0 : set.PageCount == 0);
  fuzz::Check(set.Pages.size() == set.PageCount);
  // The last bytes as text, drawn at the cell size and at two others.
  const size_t textLength = size < 16 ? size : 16;
  const std::string text(reinterpret_cast<const char*>(data) + size - textLength, textLength);
  TARGB8888 image;
  image.SetSize(48, 48);
  const int32_t sizes[][2] = {{set.CellWidth, set.CellHeight}, {13, 29}, {1, 1}};
  for (const auto& cell : sizes) {
    for (bool isVertical : {false, true}) {
      TCharExtent extent;
      font.GetCharExtent(text, cell[0], cell[1], isVertical, extent);
      font.DrawText(&image, -3, 5, text, cell[0], cell[1], 0xC0FF8040, isVertical);
      font.DrawText(&image, 40, 40, text, cell[0], cell[1], 0x80FFFFFF, isVertical);
    }
  }
  fuzz::Check(image.Width() == 48 && image.Height() == 48);
  ClearErrorLog();
  ErrorPending = false;
  return 0;
}
