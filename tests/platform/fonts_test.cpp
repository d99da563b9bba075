// Glyphs drawn the way GDI draws them without anti-aliasing: ink only as
// 0 or 255, the cell height as ascent + descent, the width and weight of
// the font asked for, and a Japanese face for an unknown name.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/codepage.h"

namespace kiv::platform {
namespace {

struct TDrawn {
  bool ok;
  TGlyphExtent extent;
  std::vector<uint8_t> area;
  int ink = 0;
  int right = -1;  // the rightmost inked column
};

TDrawn Draw(const char* face, const char* utf8Char, int height, int width, int weight) {
  TDrawn drawn;
  drawn.area.assign(64 * 64, 0);
  drawn.ok = RenderMonoGlyph(Utf8ToSjis(face), Utf8ToSjis(utf8Char), height, width, weight, drawn.area.data(),
                             64, 64, drawn.extent);
  for (size_t i = 0; i < drawn.area.size(); ++i) {
    EXPECT_TRUE(drawn.area[i] == 0 || drawn.area[i] == 255);
    if (drawn.area[i]) {
      ++drawn.ink;
      drawn.right = std::max(drawn.right, int(i % 64));
    }
  }
  return drawn;
}

TEST(Fonts, MonochromeGlyphsLikeGdi) {
  const TDrawn full = Draw("ＭＳ ゴシック", "あ", 32, 16, 400);
  ASSERT_TRUE(full.ok);
  EXPECT_EQ(full.extent.x, 32);  // full width: as wide as the cell is high
  EXPECT_EQ(full.extent.y, 32);
  EXPECT_GT(full.ink, 100);
  EXPECT_LT(full.right, 32);

  EXPECT_EQ(Draw("ＭＳ ゴシック", "A", 32, 16, 400).extent.x, 16);  // half width
  // Half the width asked: the glyph is squeezed into half the columns.
  const TDrawn narrow = Draw("ＭＳ ゴシック", "あ", 32, 8, 400);
  EXPECT_EQ(narrow.extent.x, 16);
  EXPECT_LT(narrow.right, 16);
  // Bold made by widening, as the IPA faces have no bold.
  EXPECT_GT(Draw("ＭＳ ゴシック", "あ", 32, 16, 700).ink, full.ink);
  // An unknown face: a Japanese face all the same.
  const TDrawn unknown = Draw("No Such Face", "あ", 32, 16, 400);
  EXPECT_GT(unknown.ink, 100);
  EXPECT_EQ(unknown.extent.x, 32);
  // Nothing for sizes that are not positive.
  EXPECT_FALSE(Draw("ＭＳ ゴシック", "あ", 0, 16, 400).ok);
  EXPECT_FALSE(Draw("ＭＳ ゴシック", "あ", 32, -1, 400).ok);
}

TEST(Fonts, MeasuringAtTheFaceWidth) {
  TGlyphExtent extent;
  ASSERT_TRUE(MeasureGlyph(Utf8ToSjis("ＭＳ 明朝"), Utf8ToSjis("永"), 64, extent));
  EXPECT_EQ(extent.x, 64);
  EXPECT_EQ(extent.y, 64);
  ASSERT_TRUE(MeasureGlyph(Utf8ToSjis("ＭＳ 明朝"), "\xB1", 64, extent));  // half-width katakana
  EXPECT_EQ(extent.x, 32);
}

// Noto Sans CJK's cell (ascent + descent) is 1.45 em: a glyph keeps its
// proportions, and is drawn no wider than it is measured, so that
// characters set one after another never run into each other.
TEST(Fonts, AFaceWhoseCellIsNotOneEmDrawsAsWideAsItMeasures) {
  for (const char* ch : {"あ", "漢", "A", "ー"}) {
    const TDrawn drawn = Draw("Noto Sans CJK JP", ch, 32, 16, 400);
    ASSERT_TRUE(drawn.ok) << ch;
    TGlyphExtent measured;
    ASSERT_TRUE(MeasureGlyph(Utf8ToSjis("Noto Sans CJK JP"), Utf8ToSjis(ch), 32, measured));
    EXPECT_EQ(drawn.extent.x, measured.x) << ch;
    EXPECT_LT(drawn.right, measured.x + 1) << ch;
    EXPECT_GT(drawn.ink, 20) << ch;
  }
  EXPECT_EQ(Draw("Noto Sans CJK JP", "あ", 32, 16, 400).extent.x, 22);  // 32 / 1.45
}

// The families of a collection file are faces of their own: the Japanese
// and the Simplified Chinese forms of "直" differ.
TEST(Fonts, EachFamilyOfACollectionDrawsWithItsOwnFace) {
  const TDrawn jp = Draw("Noto Sans CJK JP", "直", 48, 24, 400);
  const TDrawn sc = Draw("Noto Sans CJK SC", "直", 48, 24, 400);
  ASSERT_TRUE(jp.ok && sc.ok);
  EXPECT_NE(jp.area, sc.area);
}

}  // namespace
}  // namespace kiv::platform
