// The font slots: style records from the settings, the glyph cache's keys,
// recent ring and round robin, supersampling, the layer blending on
// hand-computed pixels, and text laid out through the slots with the
// fallback to slot 0.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/codepage.h"
#include "support/writers/BitmapFontWriter.h"

namespace kiv {
namespace {

std::string Sjis(const char* utf8) {
  return platform::Utf8ToSjis(utf8);
}

// Slots and cache made afresh for each test and freed after it.
class FontSlotsTest : public ::testing::Test {
 protected:
  FontSlotsTest() { InitFontSlots(); }
  ~FontSlotsTest() override { FreeFontSlots(); }
};

TEST(FontStyleRecord, FromTheSettingsStyleBits) {
  const TFontStyleRecord plain = TFontStyleRecord::Plain();
  EXPECT_EQ(plain.Colour[0], 0xFFFFFFFFu);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(plain.Colour[i], 0u);

  // Bold and shadow in blue: layer 0 the shadow, layer 15 the glyph, both
  // bold; the unused layers keep weight 0.
  const TFontStyleRecord shadow = TFontStyleRecord::FromSettings(1 | 2, 0xFF0000FF);
  EXPECT_EQ(shadow.Colour[0], 0x660000FFu);
  EXPECT_EQ(shadow.DX[0], 2);
  EXPECT_EQ(shadow.DY[0], 2);
  EXPECT_EQ(shadow.OwnColour[0], 1);
  EXPECT_EQ(shadow.Colour[15], 0xFFFFFFFFu);
  EXPECT_EQ(shadow.OwnColour[15], 0);
  EXPECT_EQ(shadow.Weight[0], 3);
  EXPECT_EQ(shadow.Weight[15], 3);
  EXPECT_EQ(shadow.Weight[1], 0);

  const struct {
    int32_t style;
    std::set<int> layers;  // the layers with a colour
    int16_t dx2;
  } cases[] = {
      {0, {15}, 0},
      {4, {2, 3, 4, 5, 15}, -1},
      {8, {2, 3, 4, 5, 6, 7, 8, 9, 15}, -2},
  };
  for (const auto& c : cases) {
    const TFontStyleRecord r = TFontStyleRecord::FromSettings(c.style, 0x123456);
    std::set<int> used;
    for (int i = 0; i < 16; ++i)
      if (r.Colour[i] != 0) used.insert(i);
    EXPECT_EQ(used, c.layers) << c.style;
    EXPECT_EQ(r.DX[2], c.dx2) << c.style;
    if (c.style) {
      EXPECT_EQ(r.Colour[2], 0xFF123456u) << c.style;
    }
  }
}

TEST(SystemFontCache, KeyLayout) {
  const std::string longName(40, 'x');
  const TSystemFontCache::TKey key = TSystemFontCache::MakeKey(longName, 3, 0x82A0, 24, 20, 4, 300);
  EXPECT_EQ(key[0], 30);  // a length byte and at most 30 characters
  EXPECT_EQ(key[30], 'x');
  const uint8_t fields[] = {0xA0, 0x82, 0, 0, 24, 0, 0, 0, 20, 0, 0, 0, 4, 0, 0, 0, 0x2C, 0x01, 0, 0, 1, 1};
  EXPECT_EQ(std::memcmp(key.data() + 31, fields, sizeof(fields)), 0);
  // Names alike in their first 30 characters share a key.
  EXPECT_EQ(key, TSystemFontCache::MakeKey(longName + "yy", 3, 0x82A0, 24, 20, 4, 300));
  EXPECT_NE(key, TSystemFontCache::MakeKey(longName, 3, 0x82A0, 24, 20, 4, 0));
}

TEST(SystemFontCache, RecentRingAndRoundRobin) {
  TSystemFontCache cache;
  const std::string face = Sjis("ＭＳ ゴシック");
  const auto glyph = [&](uint32_t code) {
    const char bytes[2] = {static_cast<char>(0x82), static_cast<char>(code)};
    return &cache.Lookup(face, 0, std::string_view(bytes, 2), 0x8200 | code, 6, 6, 1, 0);
  };
  const TGlyph* first = glyph(0x40);
  EXPECT_EQ(cache.RenderCount(), 1);
  // Hits in the ring and beyond it render nothing.
  for (int round = 0; round < 3; ++round)
    for (uint32_t code = 0x40; code < 0x46; ++code) glyph(code);
  EXPECT_EQ(cache.RenderCount(), 6);
  EXPECT_EQ(glyph(0x40), first);
  // A bold twin is an entry of its own.
  const char a[2] = {static_cast<char>(0x82), static_cast<char>(0xA0)};
  cache.Lookup(face, 0, std::string_view(a, 2), 0x82A0, 6, 6, 1, 300);
  cache.Lookup(face, 0, std::string_view(a, 2), 0x82A0, 6, 6, 1, 0);
  EXPECT_EQ(cache.RenderCount(), 8);
  // Fill the cache: the 257th distinct glyph takes the first one's place.
  for (uint32_t code = 0x46; cache.RenderCount() < 257; ++code)
    cache.Lookup(face, 0, "A", 0x10000 + code, 6, 6, 1, 0);
  EXPECT_EQ(cache.IndexOf(TSystemFontCache::MakeKey(face, 0, 0x8240, 6, 6, 1, 0)), -1);
  EXPECT_EQ(cache.IndexOf(TSystemFontCache::MakeKey(face, 0, 0x8241, 6, 6, 1, 0)), 1);
  EXPECT_EQ(cache.InsertPosition(), 1);
}

TEST(SystemFontCache, SupersamplingGivesCoverage) {
  TSystemFontCache cache;
  const std::string face = Sjis("ＭＳ ゴシック"), ch = Sjis("永");
  const uint32_t code = uint8_t(ch[0]) << 8 | uint8_t(ch[1]);
  for (int32_t factor : {1, 4}) {
    const TGlyph& glyph = cache.Lookup(face, 0, ch, code, 24, 24, factor, 0);
    ASSERT_EQ(glyph.Coverage.size(), 576u);  // 24 x 24, whatever the factor
    EXPECT_EQ(glyph.Advance, (TCharExtent{24, 24}));
    std::set<uint8_t> values(glyph.Coverage.begin(), glyph.Coverage.end());
    EXPECT_TRUE(values.count(255)) << factor;
    const bool between = values.size() > (values.count(0) + values.count(255));
    EXPECT_EQ(between, factor > 1) << factor;  // factor 1 draws only ink or none
  }
  // A cell is the mean of its factor x factor work pixels (each 0 or 255),
  // rounded down: k x 255 / cells for k inked pixels.
  for (int32_t factor : {2, 3, 4}) {
    const TGlyph& glyph = cache.Lookup(face, 0, ch, code, 24, 24, factor, 0);
    const int32_t cells = factor * factor;
    std::set<int32_t> means;
    for (int32_t k = 0; k <= cells; ++k) means.insert(k * 255 / cells);
    std::set<int32_t> seen;
    for (uint8_t value : glyph.Coverage) {
      EXPECT_TRUE(means.count(value)) << "factor " << factor << ": " << int(value);
      seen.insert(value);
    }
    EXPECT_GT(seen.size(), 2u) << factor;
  }
  // Cells beyond the cap render nothing; huge factors are held at 16.
  EXPECT_TRUE(cache.Lookup(face, 0, ch, code, 5000, 24, 4, 0).Coverage.empty());
  EXPECT_TRUE(cache.Lookup(face, 0, ch, code, 24, 513, 4, 0).Coverage.empty());
  EXPECT_EQ(cache.Lookup(face, 0, ch, code, 512, 512, 16, 0).Coverage.size(), 512u * 512u);
  EXPECT_EQ(cache.Lookup(face, 0, ch, code, 8, 8, 1000000, 0).Coverage.size(), 64u);
}

TEST_F(FontSlotsTest, SlotsStartWithTheDefaultFace) {
  for (const TARGB8888Font& slot : FontSlots) {
    ASSERT_NE(slot.SystemFont(), nullptr);
    EXPECT_EQ(slot.Name(), DefaultFontFace);
    EXPECT_EQ(slot.SystemFont()->AntiAlias, 2);
  }
  // An at sign stays in the slot's name, not in the face's.
  FontSlots[1].SetSystemFont("@" + Sjis("ＭＳ 明朝"), 0, 2, false);
  EXPECT_EQ(FontSlots[1].Name(), "@" + Sjis("ＭＳ 明朝"));
  EXPECT_EQ(FontSlots[1].SystemFont()->FaceName(), Sjis("ＭＳ 明朝"));
  // Extents: width from the face's advance, height the cell's.
  TCharExtent full, half;
  FontSlots[0].GetCharExtent(Sjis("あ"), 24, 20, false, full);
  FontSlots[0].GetCharExtent("a", 24, 20, false, half);
  EXPECT_EQ(full, (TCharExtent{24, 20}));
  EXPECT_EQ(half, (TCharExtent{12, 20}));
}

// Hand-computed pixels of the layer blending, with the coverage of the
// real glyph looked up in the cache.
TEST_F(FontSlotsTest, LayerBlending) {
  const std::string ch = Sjis("■");
  const uint32_t code = uint8_t(ch[0]) << 8 | uint8_t(ch[1]);
  TSystemFont& font = *FontSlots[0].SystemFont();
  const TGlyph glyph = GlyphCache->Lookup(font.FaceName(), 0, ch, code, 16, 16, 2, 0);
  int32_t full = -1, part = -1;  // a pixel of coverage 255 and one between
  for (size_t i = 0; i < glyph.Coverage.size(); ++i) {
    if (glyph.Coverage[i] == 255 && full < 0) full = int32_t(i);
    if (glyph.Coverage[i] > 0 && glyph.Coverage[i] < 255 && part < 0) part = int32_t(i);
  }
  ASSERT_GE(full, 0);
  const auto at = [](TARGB8888& image, int32_t index) -> uint32_t& {
    return image.ScanLine(index / 16)[index % 16];
  };

  // Onto transparent pixels: the colour's RGB x 255 div 256, alpha c x A div 256.
  TARGB8888 image;
  image.SetSize(16, 16);
  image.DrawText(0, 0, ch, 16, 16, 0x80336699, 0, false);
  EXPECT_EQ(at(image, full), 0x7F326598u);
  // Onto an opaque black pixel: D + (P - D) x (c div 2) div 128.
  image.FillRect(0, 0, 16, 16, 0xFF000000);
  image.DrawText(0, 0, ch, 16, 16, 0x80336699, 0, false);
  EXPECT_EQ(at(image, full), 0x80326597u);
  if (part >= 0) {
    const uint32_t c = glyph.Coverage[size_t(part)];
    image.FillRect(0, 0, 16, 16, 0xFF000000);
    image.DrawText(0, 0, ch, 16, 16, 0xFFFFFFFF, 0, false);
    const uint32_t v = (255 * (c / 2)) >> 7;
    EXPECT_EQ(at(image, part), 0xFF000000u | v << 16 | v << 8 | v);
  }

  // A red shadow under white text: over transparent pixels the shadow
  // (own colour, alpha 0x66) gives alpha c x 0x66 div 256, then the glyph
  // moves the pixel towards white by c / 256.
  TFontStyleRecord style = TFontStyleRecord::FromSettings(2, 0xFF0000);
  FontSlots[2].SetSystemFontEx(font.FaceName(), 0, 2, style, false);
  TARGB8888 shadowed;
  shadowed.SetSize(20, 20);
  shadowed.DrawText(0, 0, ch, 16, 16, 0xFFFFFFFF, 2, false);
  const auto cov = [&](int32_t x, int32_t y) -> uint32_t {
    return x < 0 || y < 0 || x >= 16 || y >= 16 ? 0 : glyph.Coverage[size_t(y * 16 + x)];
  };
  bool shadowOnly = false, both = false;
  for (int32_t y = 0; y < 18; ++y) {
    for (int32_t x = 0; x < 18; ++x) {
      const uint32_t pixel = shadowed.ScanLine(y)[x];
      if (cov(x, y) == 0 && cov(x - 2, y - 2) == 255) {
        // Only the shadow: alpha 255 x 0x66 div 256, red x 255 div 256.
        EXPECT_EQ(pixel, 0x65FE0000u) << x << "," << y;
        shadowOnly = true;
      }
      if (cov(x, y) == 255 && cov(x - 2, y - 2) == 255) {
        // Both: the shadow 0x65FE0000, then (255 - D) x 127 >> 7 on top.
        const uint32_t a = 0x65 + (((255 - 0x65) * 127) >> 7);
        const uint32_t r = 0xFE + (((255 - 0xFE) * 127) >> 7);
        const uint32_t gb = (255 * 127) >> 7;
        EXPECT_EQ(pixel, a << 24 | r << 16 | gb << 8 | gb) << x << "," << y;
        both = true;
      }
    }
  }
  EXPECT_TRUE(shadowOnly);
  EXPECT_TRUE(both);
}

// Text drawing with bitmap fonts in the slots, so that every advance and
// colour is known: slot 3 has "A" (red, 8 wide) and the hiragana 0x82A0
// (4 wide); slot 0 has "B" (green, 6 wide).
class TextThroughSlots : public FontSlotsTest {
 protected:
  TextThroughSlots() {
    test::TOfWriter three;
    three.Colors[1] = 0xFFFF0000;
    three.AddGlyph(0x41, 0, 1, 0, 128, 128, 1);
    three.AddGlyph(0x2A0, 0, 2, 0, 64, 128, 1);
    test::TOfWriter zero;
    zero.Colors[1] = 0xFF00FF00;
    zero.AddGlyph(0x42, 0, 1, 0, 96, 128, 1, 0, 0, 6, 8);
    zero.AddGlyph(0x41, 0, 2, 0, 128, 128, 1);
    Load(3, three);
    Load(0, zero);
  }
  static void Load(int32_t slot, const test::TOfWriter& writer) {
    const std::string bytes = writer.Bytes();
    TMemoryStream stream;
    stream.Write(bytes.data(), bytes.size());
    stream.Rewind();
    ASSERT_TRUE(FontSlots[size_t(slot)].LoadBitmapFont("Pixel", &stream, nullptr));
  }
  // The colour of each 8 x 8 cell's top-left pixel along a row or column.
  static std::string Cells(const TARGB8888& image, int32_t step, bool vertical) {
    std::string cells;
    for (int32_t p = 0; p + 1 < (vertical ? image.Height() : image.Width()); p += step) {
      const uint32_t pixel = vertical ? image.ScanLine(p)[0] : image.ScanLine(0)[p];
      cells += pixel == 0 ? '.' : (pixel & 0xFF0000) ? 'r' : 'g';
    }
    return cells;
  }
};

TEST_F(TextThroughSlots, FallbackToSlotZeroForOneCharacter) {
  TARGB8888 image;
  image.SetSize(36, 8);
  image.DrawText(0, 0, "ABA", 8, 8, 0xFFFFFFFF, 3, false);
  // A red at 0..7, B green at 8..13 (slot 0's advance 6), A red at 14..21.
  EXPECT_EQ(image.ScanLine(0)[7] & 0xFFFFFF, 0xFE0000u);
  EXPECT_EQ(image.ScanLine(0)[8] & 0xFFFFFF, 0x00FE00u);
  EXPECT_EQ(image.ScanLine(0)[14] & 0xFFFFFF, 0xFE0000u);
  EXPECT_EQ(image.ScanLine(0)[22], 0u);
  TCharExtent extent;
  TARGB8888::CharExtent("B", 8, 8, 3, false, extent);
  EXPECT_EQ(extent, (TCharExtent{6, 8}));
  // A slot number outside 0..7 is slot 0.
  TARGB8888::CharExtent("A", 8, 8, 9, false, extent);
  EXPECT_EQ(extent, (TCharExtent{8, 8}));
  image.FillRect(0, 0, 36, 8, 0);
  image.DrawText(0, 0, "A", 8, 8, 0xFFFFFFFF, -1, false);
  EXPECT_EQ(image.ScanLine(0)[0] & 0xFFFFFF, 0x00FE00u);
}

// Measured once and drawn with the slot that measured it, a character
// gives DrawText's pixels, the fallback to slot 0 included; two bytes
// that text drawing cuts into two characters are refused.
TEST_F(TextThroughSlots, DrawingAMeasuredCharacterAsDrawTextDoes) {
  const struct {
    std::string ch;
    int32_t slot, measuredSlot;
  } cases[] = {{"A", 3, 3}, {"B", 3, 0}, {"A", -1, 0}, {"A", 9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ch + " in slot " + std::to_string(c.slot));
    TCharExtent extent, drawn;
    EXPECT_EQ(MeasureCharInSlots(c.ch, 8, 8, c.slot, false, extent), c.measuredSlot);
    TARGB8888::CharExtent(c.ch, 8, 8, c.slot, false, drawn);
    EXPECT_EQ(extent, drawn);
    TARGB8888 expected, got;
    expected.SetSize(12, 8);
    got.SetSize(12, 8);
    expected.DrawText(2, 0, c.ch, 8, 8, 0xFFFFFFFF, c.slot, false);
    ASSERT_TRUE(DrawMeasuredChar(got, 2, 0, c.ch, 8, 8, 0xFFFFFFFF, c.measuredSlot, false));
    for (int32_t y = 0; y < 8; ++y)
      ASSERT_EQ(std::memcmp(expected.ScanLine(y), got.ScanLine(y), 12 * 4), 0) << "row " << y;
  }
  TARGB8888 image;
  image.SetSize(20, 8);
  EXPECT_FALSE(DrawMeasuredChar(image, 0, 0, "AB", 8, 8, 0xFFFFFFFF, 0, false));
  EXPECT_FALSE(DrawMeasuredChar(image, 0, 0, "", 8, 8, 0xFFFFFFFF, 0, false));
  EXPECT_EQ(image.ScanLine(0)[0], 0u);
}

TEST_F(TextThroughSlots, CuttingIntoCharacters) {
  const struct {
    std::string text;
    int32_t end;  // the pen's end along X
  } cases[] = {
      {"\x82\xA0"
       "A",
       12},          // 0x82 0xA0 is one character (4 wide)
      {"A\x82", 8},  // A, then a lone 0x82 that no slot has
      {"\x80"
       "A",
       0},  // 0x80 leads a two-byte character here
      {"\xE0"
       "A"
       "A",
       8},
  };
  for (const auto& c : cases) {
    TARGB8888 image;
    image.SetSize(40, 8);
    image.DrawText(0, 0, c.text, 8, 8, 0xFFFFFFFF, 3, false);
    int32_t last = -1;
    for (int32_t x = 0; x < 40; ++x)
      if (image.ScanLine(4)[x] != 0) last = x;
    EXPECT_EQ(last + 1, c.end) << c.text;
  }
}

TEST_F(TextThroughSlots, VerticalAdvancesOnlyY) {
  TARGB8888 image;
  image.SetSize(8, 32);
  image.DrawText(0, 0, "ABA", 8, 8, 0xFFFFFFFF, 3, true);
  // Without a vertical set both slots answer no extent: nothing is drawn,
  // and the pen does not move.
  EXPECT_EQ(Cells(image, 8, true), "....");
  // Slot 0 and 3 as system fonts: X stays, Y grows by the cell height.
  FontSlots[3].SetSystemFont(DefaultFontFace, 0, 1, false);
  FontSlots[0].SetSystemFont(DefaultFontFace, 0, 1, false);
  TARGB8888 system;
  system.SetSize(16, 48);
  system.DrawText(0, 0, Sjis("■■■"), 16, 16, 0xFFFFFFFF, 3, true);
  for (int32_t y : {8, 24, 40}) EXPECT_NE(system.ScanLine(y)[8], 0u) << y;
  for (int32_t y = 0; y < 48; ++y) EXPECT_EQ(system.ScanLine(y)[15] >> 24, 0u) << y;  // no second column
}

TEST_F(TextThroughSlots, NothingToDrawInto) {
  TARGB8888 empty;
  empty.DrawText(0, 0, "ABA", 8, 8, 0xFFFFFFFF, 3, false);
  EXPECT_TRUE(empty.Empty());
  TARGB8888 image;
  image.SetSize(8, 8);
  image.DrawText(0, 0, "", 8, 8, 0xFFFFFFFF, 3, false);
  image.DrawText(INT32_MAX - 4, 0, "AAAA", 8, 8, 0xFFFFFFFF, 3, false);  // the pen leaves the range
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(image.ScanLine(y)[x], 0u);
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

// The four-pixel row blend against its scalar reference, on rows of every
// length up to 19 over pixels of every kind (transparent, opaque, between)
// and coverage of every kind (0, full, between).
TEST(BlendGlyphRow, MatchesTheScalarReference) {
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    const int32_t count = round % 20;
    std::vector<uint32_t> pixels(size_t(count) + 1);
    std::vector<uint8_t> coverage(size_t(count) + 1);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t kind = next() >> 29;
      pixels[size_t(i)] = kind < 2 ? next() & 0x00FFFFFF : kind < 4 ? next() | 0xFF000000 : next();
      const uint32_t c = next() >> 28;
      coverage[size_t(i)] = c < 5 ? 0 : c < 9 ? 255 : uint8_t(next() >> 24);
    }
    const uint32_t color = round % 7 == 0 ? 0xFFFFFFFF : next();
    std::vector<uint32_t> expected = pixels, got = pixels;
    BlendGlyphRowScalar(expected.data(), coverage.data(), count, color);
    BlendGlyphRow(got.data(), coverage.data(), count, color);
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace kiv
