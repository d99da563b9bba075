// Bitmap fonts read from ".of" files made by the test-side writer: slots of
// codes, extents with their factors, unscaled and scaled drawing with both
// colour modes, the vertical set, and files that are cut short or hostile.
#include <gtest/gtest.h>

#include <string>

#include "foundation/uMisc_Stream.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "support/writers/BitmapFontWriter.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

using test::TOfWriter;

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.Rewind();
  return stream;
}

// An 8 x 8 font on two 32 x 32 pages: "A" fills its cell on page 0 at full
// width, the hiragana 0x82A0 fills the left half of a cell on page 1 at half
// width. Coverage byte 1 is white, 2 black (alpha only).
TOfWriter TwoPageFont() {
  TOfWriter w;
  w.Colors[1] = 0xFFFFFFFF;
  w.Colors[2] = 0xFF000000;
  w.AddGlyph(0x41, 0, 1, 0, 128, 128, 1);
  w.AddGlyph(BitmapFontSlotOfCode(0x82A0), 1, 2, 1, 64, 128, 1, 0, 0, 4, 8);
  return w;
}

TEST(BitmapFont, SlotOfCode) {
  const struct {
    uint32_t code;
    int32_t slot;
  } cases[] = {
      {0x41, 0x41},     {0xA0, 160},      {0x82A0, 672},    {0xA040, 0}, {0x8100, 0x100},
      {0x9FFF, 0x1FFF}, {0xE040, 0x2040}, {0xFFFF, 0x3FFF}, {0x7F40, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(BitmapFontSlotOfCode(c.code), c.slot) << std::hex << c.code;
  // A code with lead byte 0xE0 uses the slot of the code with lead byte 0x20.
  EXPECT_EQ(BitmapFontSlotOfCode(0xE0A0), 0x20A0);
}

TEST(BitmapFont, ExtentsFollowFactorsAndCellSize) {
  TMemoryStream stream = StreamOf(TwoPageFont().Bytes());
  TBitmapFont font;
  ASSERT_TRUE(font.LoadFromStreams(&stream, nullptr));
  EXPECT_EQ(font.Set(false).PageCount, 2);
  const struct {
    std::string ch;
    int32_t w, h;
    TCharExtent expected;
  } cases[] = {
      {"A", 8, 8, {8, 8}},            // factor 128: the whole cell
      {"\x82\xA0", 8, 8, {4, 8}},     // factor 64: half of it
      {"A", 32, 32, {32, 32}},        // scaled
      {"\x82\xA0", 12, 12, {6, 12}},  // (4 x 12) div 8
      {"B", 8, 8, {0, 0}},            // no glyph
      {"\xA0\x40", 8, 8, {0, 0}},     // 0xA0 is no lead byte: slot 160, empty
      {"\x82", 8, 8, {0, 0}},         // a lone lead byte pairs with 0: slot 0x200
  };
  for (const auto& c : cases) {
    TCharExtent extent{99, 99};
    font.GetCharExtent(c.ch, c.w, c.h, false, extent);
    EXPECT_EQ(extent, c.expected) << c.ch << " " << c.w;
  }
  // No vertical set: the extent is left as it was.
  TCharExtent extent{7, 7};
  font.GetCharExtent("A", 8, 8, true, extent);
  EXPECT_EQ(extent, (TCharExtent{7, 7}));
}

// A lead byte at the end of the text is the code lead x 256, both when
// measured and when drawn: slot 0x200, not the one-byte slot 0x82.
TEST(BitmapFont, ALoneLeadByteIsMeasuredAsItIsDrawn) {
  TOfWriter w = TwoPageFont();
  w.AddGlyph(0x82, 0, 0, 3, 128, 128, 1);
  w.AddGlyph(BitmapFontSlotOfCode(0x8200), 0, 1, 3, 64, 128, 2);
  TMemoryStream stream = StreamOf(w.Bytes());
  TBitmapFont font;
  ASSERT_TRUE(font.LoadFromStreams(&stream, nullptr));
  TCharExtent extent;
  font.GetCharExtent("\x82", 8, 8, false, extent);
  EXPECT_EQ(extent, (TCharExtent{4, 8}));
  TARGB8888 image;
  image.SetSize(8, 8);
  font.DrawText(&image, 0, 0, "\x82", 8, 8, 0xFFFFFFFF, false);
  EXPECT_EQ(image.ScanLine(2)[2], 0xFE000000u);  // slot 0x200's black, not slot 0x82's white
}

TEST(BitmapFont, UnscaledColourModes) {
  const struct {
    const char* what;
    uint8_t mode;
    uint8_t coverage;  // 1 white, 2 black
    uint32_t dest, color, expected;
  } cases[] = {
      // Mode 0: S x C div 256 per channel; onto a transparent pixel as is.
      {"white, mode 0", 0, 1, 0, 0xFF204080, 0xFE1F3F7F},
      // Mode 1: the text colour's RGB added, alpha from the text colour.
      {"black, mode 1", 1, 2, 0, 0x80204080, 0x7F1F3F7F},
      // Over an opaque pixel: D + (S' made opaque - D) x (a div 2) div 128.
      {"over opaque", 0, 1, 0xFF000000, 0x80FFFFFF, 0xFF7D7D7D},
      {"transparent colour draws nothing", 0, 1, 0x12345678, 0x00FFFFFF, 0x12345678},
  };
  for (const auto& c : cases) {
    TOfWriter w = TwoPageFont();
    w.ColorMode = c.mode;
    w.AddGlyph(0x42, 0, 2, 0, 128, 128, c.coverage);
    TMemoryStream stream = StreamOf(w.Bytes());
    TBitmapFont font;
    ASSERT_TRUE(font.LoadFromStreams(&stream, nullptr));
    TARGB8888 image;
    image.SetSize(10, 10);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) image.ScanLine(y)[x] = c.dest;
    font.DrawText(&image, 1, 1, "B", 8, 8, c.color, false);
    EXPECT_EQ(image.ScanLine(1)[1], c.expected) << c.what;
    EXPECT_EQ(image.ScanLine(8)[8], c.expected) << c.what;
    EXPECT_EQ(image.ScanLine(0)[0], c.dest) << c.what;
    EXPECT_EQ(image.ScanLine(9)[9], c.dest) << c.what;
  }
}

TEST(BitmapFont, ClippingAndSkippedCodes) {
  TOfWriter w = TwoPageFont();
  w.AddGlyph(0x20, 0, 3, 0, 128, 128, 1);
  w.AddGlyph(BitmapFontSlotOfCode(0x8140), 0, 0, 1, 128, 128, 1);
  TMemoryStream stream = StreamOf(w.Bytes());
  TBitmapFont font;
  ASSERT_TRUE(font.LoadFromStreams(&stream, nullptr));
  const auto inked = [&](int32_t x, std::string_view text) {
    TARGB8888 image;
    image.SetSize(16, 8);
    font.DrawText(&image, x, 0, text, 8, 8, 0xFFFFFFFF, false);
    int32_t count = 0;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t i = 0; i < 16; ++i) count += image.ScanLine(y)[i] != 0;
    return count;
  };
  EXPECT_EQ(inked(0, "A"), 64);
  EXPECT_EQ(inked(15, "A"), 0);  // one column left: not drawn
  EXPECT_EQ(inked(-7, "A"), 0);
  EXPECT_EQ(inked(14, "A"), 16);  // two columns are
  EXPECT_EQ(inked(-6, "A"), 16);
  EXPECT_EQ(inked(0, " "), 0);  // spaces are measured, never drawn
  EXPECT_EQ(inked(0, "\x81\x40"), 0);
  TCharExtent extent;
  font.GetCharExtent(" ", 8, 8, false, extent);
  EXPECT_EQ(extent, (TCharExtent{8, 8}));
}

TEST(BitmapFont, ScaledDrawingStaysInItsCell) {
  TOfWriter w = TwoPageFont();
  // A glyph with a 4 x 4 block in the middle of its cell.
  w.AddGlyph(0x43, 0, 0, 2, 128, 128, 1, 2, 2, 4, 4);
  TMemoryStream stream = StreamOf(w.Bytes());
  TBitmapFont font;
  ASSERT_TRUE(font.LoadFromStreams(&stream, nullptr));
  TARGB8888 image;
  image.SetSize(40, 40);
  font.DrawText(&image, 4, 4, "C", 24, 24, 0xFFFFFFFF, false);
  test::WritePng(image, test::PngOutputPath("bitmap_font_scaled"));
  int32_t inside = 0, outside = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool cell = x >= 4 && x < 28 && y >= 4 && y < 28;
      (cell ? inside : outside) += image.ScanLine(y)[x] != 0;
    }
  EXPECT_GT(inside, 100);  // about 12 x 12, with soft edges
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(image.ScanLine(16)[16], 0xFEFEFEFEu);  // the middle, white x 255 div 256
  EXPECT_EQ(image.ScanLine(5)[5], 0u);             // the empty border
  // Clipped at the image's corner: what remains is drawn, nothing beyond.
  TARGB8888 corner;
  corner.SetSize(10, 10);
  font.DrawText(&corner, -12, -12, "C", 24, 24, 0xFFFFFFFF, false);
  EXPECT_NE(corner.ScanLine(0)[0], 0u);
  EXPECT_EQ(corner.ScanLine(9)[9], 0u);
}

TEST(BitmapFont, VerticalSetFromTheAtFile) {
  TOfWriter horizontal = TwoPageFont();
  TOfWriter vertical;
  vertical.Colors[1] = 0xFF0000FF;
  vertical.AddGlyph(0x41, 0, 1, 1, 128, 64, 1);
  TMemoryStream h = StreamOf(horizontal.Bytes()), v = StreamOf(vertical.Bytes());
  TBitmapFont font;
  ASSERT_TRUE(font.LoadFromStreams(&h, &v));
  TCharExtent extent;
  font.GetCharExtent("A", 8, 8, true, extent);
  EXPECT_EQ(extent, (TCharExtent{8, 4}));
  TARGB8888 image;
  image.SetSize(8, 8);
  font.DrawText(&image, 0, 0, "A", 8, 8, 0xFFFFFFFF, true);
  EXPECT_EQ(image.ScanLine(3)[3], 0xFE0000FEu);  // the vertical set's blue
  // Only a vertical file: horizontal text has no pages and no extent.
  TMemoryStream v2 = StreamOf(vertical.Bytes());
  ASSERT_TRUE(font.LoadFromStreams(nullptr, &v2));
  extent = {};
  font.GetCharExtent("A", 8, 8, false, extent);
  EXPECT_EQ(extent, (TCharExtent{0, 0}));
  EXPECT_FALSE(font.LoadFromStreams(nullptr, nullptr));
}

TEST(BitmapFont, DamagedFilesAreRefused) {
  const std::string good = TwoPageFont().Bytes();
  TOfWriter zeroCell = TwoPageFont();
  zeroCell.CellWidth = 0;
  TOfWriter morePages = TwoPageFont();
  morePages.PageCountOverride = 255;
  TOfWriter hugePages = TwoPageFont();
  hugePages.PageWidth = hugePages.PageHeight = 65535;
  hugePages.Pages.clear();
  hugePages.PageCountOverride = 200;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header cut short", good.substr(0, 66633)},
      {"last page cut short", good.substr(0, good.size() - 1)},
      {"cell width 0", zeroCell.Bytes()},
      {"pages beyond the file", morePages.Bytes()},
      {"12 GB of pages claimed", hugePages.Bytes()},
  };
  for (const auto& c : cases) {
    TMemoryStream stream = StreamOf(c.bytes);
    TBitmapFont font;
    EXPECT_FALSE(font.LoadFromStreams(&stream, nullptr)) << c.what;
    EXPECT_EQ(font.Set(false).PageCount, 0) << c.what;
    TCharExtent extent;
    font.GetCharExtent("A", 8, 8, false, extent);
    EXPECT_EQ(extent, (TCharExtent{0, 0})) << c.what;
    TARGB8888 image;
    image.SetSize(8, 8);
    font.DrawText(&image, 0, 0, "A", 8, 8, 0xFFFFFFFF, false);
    EXPECT_EQ(image.ScanLine(4)[4], 0u) << c.what;
  }
}

// A slot pointing at a page the file does not have, or at a cell beyond
// the page, draws nothing and reads nothing outside the pages.
TEST(BitmapFont, SlotsBeyondThePages) {
  TOfWriter w = TwoPageFont();
  w.Glyphs.push_back({0x44, 5, 0, 0, 128, 128});    // page 5 of 2
  w.Glyphs.push_back({0x45, 0, 15, 15, 128, 128});  // cell beyond the 32 x 32 page
  TMemoryStream stream = StreamOf(w.Bytes());
  TBitmapFont font;
  ASSERT_TRUE(font.LoadFromStreams(&stream, nullptr));
  for (const char* ch : {"D", "E"}) {
    for (int32_t size : {8, 13}) {
      TARGB8888 image;
      image.SetSize(16, 16);
      font.DrawText(&image, 0, 0, ch, size, size, 0xFFFFFFFF, false);
      EXPECT_EQ(image.ScanLine(2)[2], 0u) << ch << size;
    }
  }
}

}  // namespace
}  // namespace kiv
