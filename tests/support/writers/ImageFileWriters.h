// Test-side writers of image files, written from the formats' descriptions
// (BMP by hand, PNG and JPEG through the libraries' encoders), so that the
// decoders are checked against files they did not make.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::test {

using TBytes = std::vector<uint8_t>;

struct TBmpSpec {
  int32_t Width = 0;
  int32_t Height = 0;  // negative: rows top to bottom
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  uint32_t InfoSize = 40;         // 12 for the old core header
  std::vector<uint32_t> Palette;  // 0x00RRGGBB
  std::vector<uint32_t> Masks;    // red, green, blue (after a 40-byte header)
  // The stored value of pixel (X, Y), Y counted from the top: a palette
  // index, a 16- or 32-bit word, or 0x00RRGGBB for 24 bits.
  std::function<uint32_t(int32_t X, int32_t Y)> Value;
};
TBytes BmpBytes(const TBmpSpec& Spec);

struct TPngSpec {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int ColorType = 2;  // PNG_COLOR_TYPE_*
  int Depth = 8;
  bool Interlaced = false;
  std::vector<uint32_t> Palette;      // 0x00RRGGBB
  std::vector<uint8_t> PaletteAlpha;  // tRNS of a palette
  // Sample C (0-based channel in the file's order) of pixel (X, Y).
  std::function<uint32_t(uint32_t X, uint32_t Y, int C)> Sample;
};
TBytes PngBytes(const TPngSpec& Spec);

struct TJpegSpec {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int Components = 3;  // 1 grey, 3 colour, 4 CMYK (Adobe, stored inverted)
  bool Progressive = false;
  int Quality = 95;
  // Sample C of pixel (X, Y), in the components' order.
  std::function<uint8_t(uint32_t X, uint32_t Y, int C)> Sample;
};
TBytes JpegBytes(const TJpegSpec& Spec);

// The ".argb" container around two parts.
TBytes ArgbBytes(const char* Name, uint8_t Type, const TBytes& Color, const TBytes& Alpha);

}  // namespace kiv::test
