// Lines of Japanese text drawn with the system fonts, kept as PNG files for
// a person to look at (test-output/graphics/font_*.png): kanji, kana,
// full-width punctuation and half-width katakana in the two stand-in faces
// at 16, 24 and 32 pixels, supersampled 1, 2 and 4 times, plain, with a
// shadow and with an outline. Each character must leave ink in its own
// cell and none outside the line.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/codepage.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

constexpr char kLine[] = "漢字かなカナ、。「」ｱｲｳ";

// The characters of a Shift-JIS line.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t length = ((lead >= 0x80 && lead <= 0x9F) || lead >= 0xE0) ? 2 : 1;
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

class FontPictures : public ::testing::TestWithParam<const char*> {
 protected:
  FontPictures() { InitFontSlots(); }
  ~FontPictures() override { FreeFontSlots(); }
};

TEST_P(FontPictures, JapaneseLine) {
  const std::string face = platform::Utf8ToSjis(GetParam());
  const std::string text = platform::Utf8ToSjis(kLine);
  const std::vector<std::string> characters = Characters(text);
  struct TRow {
    int32_t size, factor, style;
  };
  std::vector<TRow> rows;
  for (int32_t size : {16, 24, 32})
    for (int32_t factor : {1, 2, 4})
      for (int32_t style : {0, 2, 4}) rows.push_back({size, factor, style});
  constexpr int32_t kMargin = 4;
  int32_t height = 0;
  for (const TRow& row : rows) height += row.size + 2 * kMargin;
  TARGB8888 sheet;
  sheet.SetSize(32 * 13 + 2 * kMargin, height);
  sheet.FillRect(0, 0, sheet.Width(), sheet.Height(), 0xFF3060A0);

  int32_t top = 0;
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "size " << row.size << " factor " << row.factor << " style "
                                    << row.style);
    FontSlots[1].SetSystemFontEx(face, 0, row.factor, TFontStyleRecord::FromSettings(row.style, 0xC00000),
                                 false);
    // Drawn alone onto a transparent line first, to be checked.
    TARGB8888 line;
    line.SetSize(sheet.Width(), row.size + 2 * kMargin);
    line.DrawText(kMargin, kMargin, text, row.size, row.size, 0xFFFFFFFF, 1, false);
    int32_t pen = kMargin;
    std::set<uint32_t> alphas;
    for (const std::string& ch : characters) {
      TCharExtent extent;
      TARGB8888::CharExtent(ch, row.size, row.size, 1, false, extent);
      EXPECT_GT(extent.X, 0) << ch;
      int32_t ink = 0;
      for (int32_t y = kMargin; y < kMargin + row.size; ++y)
        for (int32_t x = pen; x < pen + extent.X; ++x) ink += line.ScanLine(y)[x] != 0;
      EXPECT_GT(ink, 0) << "no ink in the cell of character " << (&ch - characters.data());
      pen += extent.X;
    }
    // The shadow reaches 2 pixels right and down, the outline 1 around.
    const int32_t spread = row.style ? 2 : 0;
    int32_t outside = 0;
    for (int32_t y = 0; y < line.Height(); ++y) {
      for (int32_t x = 0; x < line.Width(); ++x) {
        const uint32_t pixel = line.ScanLine(y)[x];
        const bool inLine = x >= kMargin - spread && x < pen + spread && y >= kMargin - spread &&
                            y < kMargin + row.size + spread;
        if (!inLine) outside += pixel != 0;
        if (pixel) alphas.insert(pixel >> 24);
      }
    }
    EXPECT_EQ(outside, 0);
    if (row.style == 4) {
      // The white glyph lies on top of the dark red outline.
      int32_t white = 0, red = 0;
      for (int32_t y = 0; y < line.Height(); ++y)
        for (int32_t x = 0; x < line.Width(); ++x) {
          const uint32_t pixel = line.ScanLine(y)[x];
          white += (pixel & 0xFFFFFF) >= 0xF0F0F0 && ((pixel >> 8) & 0xFF) >= 0xF0;
          red += (pixel >> 24) >= 0xF0 && ((pixel >> 16) & 0xFF) >= 0xB0 && ((pixel >> 8) & 0xFF) < 0x20;
        }
      EXPECT_GT(white, 0);
      EXPECT_GT(red, 0);
    }
    if (row.style == 0) {
      // White over transparent: factor 1 gives only full ink, 2 and 4 also
      // the coverage between.
      const bool between = alphas.size() > alphas.count(254);
      EXPECT_EQ(between, row.factor > 1);
    }
    // Onto the sheet, plain "over" by the line's alpha.
    for (int32_t y = 0; y < line.Height(); ++y) {
      for (int32_t x = 0; x < line.Width(); ++x) {
        const uint32_t src = line.ScanLine(y)[x], a = src >> 24;
        uint32_t& dst = sheet.ScanLine(top + y)[x];
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8)
          out |= ((((src >> shift) & 0xFF) * a + ((dst >> shift) & 0xFF) * (255 - a)) / 255) << shift;
        dst = out;
      }
    }
    top += line.Height();
  }
  const std::string name =
      std::string("font_") + (std::string(GetParam()) == "ＭＳ ゴシック" ? "gothic" : "mincho");
  EXPECT_TRUE(test::WritePng(sheet, test::PngOutputPath(name)));
}

INSTANTIATE_TEST_SUITE_P(Faces, FontPictures, ::testing::Values("ＭＳ ゴシック", "ＭＳ 明朝"));

// The alias rules give the two Windows names two different faces.
TEST(FontPictures, GothicAndMinchoDiffer) {
  InitFontSlots();
  const std::string ch = platform::Utf8ToSjis("永");
  std::vector<uint32_t> pixels[2];
  const char* faces[] = {"ＭＳ ゴシック", "ＭＳ 明朝"};
  for (int i = 0; i < 2; ++i) {
    FontSlots[1].SetSystemFont(platform::Utf8ToSjis(faces[i]), 0, 2, false);
    TARGB8888 image;
    image.SetSize(32, 32);
    image.DrawText(0, 0, ch, 32, 32, 0xFFFFFFFF, 1, false);
    for (int32_t y = 0; y < 32; ++y)
      pixels[i].insert(pixels[i].end(), image.ScanLine(y), image.ScanLine(y) + 32);
  }
  EXPECT_NE(pixels[0], pixels[1]);
  FreeFontSlots();
}

}  // namespace
}  // namespace kiv
