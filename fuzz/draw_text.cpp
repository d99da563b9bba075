// Text drawn through the font slots from arbitrary Shift-JIS bytes, cell
// sizes and slot numbers: system fonts in most slots, a bitmap font in
// slot 2, an empty one in slot 3. Nothing is written outside the image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"

namespace {

// An 8 x 8 bitmap font with "A" and the hiragana 0x82A0 on one page.
std::string SmallBitmapFont() {
  std::string bytes(size_t(kiv::kBitmapFontHeaderSize), '\0');
  const auto put = [&](size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + size_t(i)] = static_cast<char>(value >> (8 * i));
  };
  for (uint32_t slot : {0x41u, 0x2A0u}) {
    put(64 + 2 * slot, slot == 0x41 ? 0x01 : 0x12, 2);
    put(32832 + slot, 128, 1);
    put(49216 + slot, 96, 1);
  }
  put(65600 + 4, 0xFFFFFFFF, 4);
  put(66624, 8, 2);
  put(66626, 8, 2);
  put(66628, 1, 1);
  put(66629, 32, 2);
  put(66631, 32, 2);
  std::string page(32 * 32, '\1');
  return bytes + page;
}

void SetUpSlots() {
  kiv::InitFontSlots();
  const std::string font = SmallBitmapFont();
  kiv::TMemoryStream stream(reinterpret_cast<const uint8_t*>(font.data()), font.size());
  kiv::FontSlots[2].LoadBitmapFont("Small", &stream, nullptr);
  kiv::TMemoryStream empty;
  kiv::FontSlots[3].LoadBitmapFont("Empty", &empty, nullptr);
  kiv::FontSlots[4].SetSystemFontEx("@Unknown face", 3, 16, kiv::TFontStyleRecord::FromSettings(15, 0xFF0000),
                                    true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  static const bool ready = (SetUpSlots(), true);
  (void)ready;
  if (size < 5) return 0;
  const int32_t slot = static_cast<int8_t>(data[0]) % 10;
  const int32_t width = static_cast<int8_t>(data[1]) % 72;
  const int32_t height = static_cast<int8_t>(data[2]) % 72;
  const bool vertical = data[3] & 1;
  const int32_t x = static_cast<int8_t>(data[4]), y = static_cast<int8_t>(data[3]) >> 1;
  const size_t length = size - 5 < 48 ? size - 5 : 48;
  const std::string text(reinterpret_cast<const char*>(data) + 5, length);
  TARGB8888 image;
  image.SetSize(64, 64);
  image.DrawText(x, y, text, width, height, 0xFF000000u | uint32_t(size) * 2654435761u, slot, vertical);
  if (!text.empty()) {
    TCharExtent extent;
    TARGB8888::CharExtent(text.substr(0, 2), width, height, slot, vertical, extent);
  }
  fuzz::Check(image.Width() == 64 && image.Height() == 64);
  return 0;
}
