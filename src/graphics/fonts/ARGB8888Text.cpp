// Text drawing into images: a Shift-JIS line cut into characters, each
// measured and drawn by a font slot.
#include <cstdint>

#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

// Lead bytes of text drawing: 0x80..0x9F and 0xE0..0xFF.
bool IsTextLeadByte(uint8_t Byte) {
  return (Byte >= 0x80 && Byte <= 0x9F) || Byte >= 0xE0;
}

int32_t SlotIndex(int32_t FontSlot) {
  return FontSlot >= 0 && FontSlot < kFontSlotTotal ? FontSlot : 0;
}

TARGB8888Font& MeasureIn(std::string_view Char, int32_t CharWidth, int32_t CharHeight, int32_t FontSlot,
                         bool Vertical, TCharExtent& Extent) {
  return FontSlots[size_t(MeasureCharInSlots(Char, CharWidth, CharHeight, FontSlot, Vertical, Extent))];
}

}  // namespace

int32_t MeasureCharInSlots(std::string_view Char, int32_t CharWidth, int32_t CharHeight, int32_t FontSlot,
                           bool Vertical, TCharExtent& Extent) {
  const int32_t slot = SlotIndex(FontSlot);
  Extent = TCharExtent();
  FontSlots[size_t(slot)].GetCharExtent(Char, CharWidth, CharHeight, Vertical, Extent);
  if (Extent.X != 0 || Extent.Y != 0) return slot;
  Extent = TCharExtent();
  FontSlots[0].GetCharExtent(Char, CharWidth, CharHeight, Vertical, Extent);
  return 0;
}

bool DrawMeasuredChar(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t CharWidth,
                      int32_t CharHeight, uint32_t Color, int32_t MeasuredSlot, bool Vertical) {
  // Only what DrawText would take as one character: two bytes only after
  // a lead byte, else DrawText would draw them as two.
  const bool one = Char.size() == 1 || (Char.size() == 2 && IsTextLeadByte(static_cast<uint8_t>(Char[0])));
  if (!one) return false;
  if (Canvas.Empty()) return true;
  FontSlots[size_t(SlotIndex(MeasuredSlot))].DrawChar(&Canvas, X, Y, Char, CharWidth, CharHeight, Color,
                                                       Vertical);
  return true;
}

void TARGB8888::DrawText(int32_t X, int32_t Y, std::string_view Text, int32_t CharWidth, int32_t CharHeight,
                         uint32_t Color, int32_t FontSlot, bool Vertical) {
  if (Empty() || Text.empty()) return;
  int64_t dx = 0, dy = 0;
  for (size_t i = 0; i < Text.size();) {
    // A pen beyond the coordinate range has left every image.
    if (X + dx > INT32_MAX || Y + dy > INT32_MAX || X + dx < INT32_MIN || Y + dy < INT32_MIN) break;
    const size_t length = IsTextLeadByte(static_cast<uint8_t>(Text[i])) && i + 1 < Text.size() ? 2 : 1;
    const std::string_view character = Text.substr(i, length);
    i += length;
    TCharExtent extent;
    TARGB8888Font& font = MeasureIn(character, CharWidth, CharHeight, FontSlot, Vertical, extent);
    font.DrawChar(this, static_cast<int32_t>(X + dx), static_cast<int32_t>(Y + dy), character, CharWidth,
                  CharHeight, Color, Vertical);
    if (Vertical)
      dy += extent.Y;
    else
      dx += extent.X;
  }
}

void TARGB8888::CharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight, int32_t FontSlot,
                           bool Vertical, TCharExtent& Extent) {
  MeasureIn(Char, CharWidth, CharHeight, FontSlot, Vertical, Extent);
}

}  // namespace kiv
