#include "foundation/uMisc_Color.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(ArgbColor, ChannelsAreIndependent) {
  const uint32_t a = 0x10FF8000;
  const uint32_t b = 0xF0004080;
  EXPECT_EQ(LerpArgb(a, b, 0), a);
  EXPECT_EQ(LerpArgb(a, b, 255), b);
  // (0x10 x 127 + 0xF0 x 128) div 255 = 0x80; red 0x7F, green 0x5F, blue 0x40.
  EXPECT_EQ(LerpArgb(a, b, 128), 0x807F5F40u);
  EXPECT_EQ(LerpArgb(a, b, -20), a);  // weights outside 0..255 are clamped
  EXPECT_EQ(LerpArgb(a, b, 999), b);
  EXPECT_EQ(MultiplyArgb(0xFF80FF00, 0x80FF4011), 0x80804000);
  EXPECT_EQ(AddArgbSaturated(0xF0108001, 0x20208001), 0xFF30FF02);
  EXPECT_EQ(RgbToPaletteColorRef(0xAB123456), 0x02563412u);
}

}  // namespace
}  // namespace kiv
