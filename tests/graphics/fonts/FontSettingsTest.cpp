// The settings' font choice loaded into the slots: bitmap fonts from
// "system\font\" (with the "@" twin), system fonts with the anti-alias
// factor and style of the settings, and a slot that keeps its name.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/writers/BitmapFontWriter.h"

namespace kiv {
namespace {

class FontSettings : public ::testing::Test {
 protected:
  FontSettings() {
    previous_ = platform::ProgramFolder();
    platform::SetProgramFolder(dir.Path());
    InitSystemSettings();
    InitFontSlots();
    test::TOfWriter font;
    font.Colors[1] = 0xFFFFFFFF;
    font.AddGlyph(0x41, 0, 1, 0, 128, 128, 1);
    dir.Write("system/font/Pixel.of", font.Bytes());
    dir.Write("system/font/@Tall.of", font.Bytes());
    dir.Write("system/font/Broken.of", font.Bytes().substr(0, 1000));
  }
  ~FontSettings() override {
    FreeFontSlots();
    platform::SetProgramFolder(previous_);
    InitSystemSettings();
    ClearErrorLog();
    ErrorPending = false;
  }
  test::TTempDir dir;

 private:
  std::filesystem::path previous_;
};

TEST_F(FontSettings, EachSlotGetsItsFont) {
  TSystemData& s = SystemSettings;
  s.FontChoiceNames[1] = {"Pixel"};
  s.FontChoiceKinds[1] = {"1"};
  s.FontChoiceNames[2] = {"Tall"};
  s.FontChoiceKinds[2] = {"1"};
  s.FontAA = {0, 1, 2, 7, 0, 0, 0, 0};
  s.FontStyle[3] = 4 | 1;
  s.FontStyleColor[3] = 0x123456;
  ApplyFontSettings(s);

  EXPECT_EQ(s.FontName[1], "Pixel");
  ASSERT_NE(FontSlots[1].BitmapFont(), nullptr);
  EXPECT_EQ(FontSlots[1].BitmapFont()->Set(false).PageCount, 1);
  // Only the "@" file: a bitmap font with a vertical set alone.
  ASSERT_NE(FontSlots[2].BitmapFont(), nullptr);
  EXPECT_EQ(FontSlots[2].BitmapFont()->Set(true).PageCount, 1);
  EXPECT_EQ(FontSlots[2].BitmapFont()->Set(false).PageCount, 0);

  const int32_t factors[] = {1, 0, 0, 2};  // FontAA 0, -, -, 7 (anything else gives 2)
  for (int slot : {0, 3}) {
    ASSERT_NE(FontSlots[size_t(slot)].SystemFont(), nullptr) << slot;
    EXPECT_EQ(FontSlots[size_t(slot)].Name(), s.DefaultFont);
    EXPECT_EQ(FontSlots[size_t(slot)].SystemFont()->AntiAlias, factors[slot]) << slot;
  }
  const TFontStyleRecord& style = FontSlots[3].SystemFont()->StyleLayers;
  EXPECT_EQ(style.Colour[2], 0xFF123456u);
  EXPECT_EQ(style.Weight[15], 3);

  // Applying again: a bitmap font that keeps its name stays as it is; a
  // system font is made again with the new style.
  const TBitmapFont* kept = FontSlots[1].BitmapFont();
  s.FontStyle[3] = 0;
  ApplyFontSettings(s);
  EXPECT_EQ(FontSlots[1].BitmapFont(), kept);
  EXPECT_EQ(FontSlots[3].SystemFont()->StyleLayers.Colour[2], 0u);
}

TEST_F(FontSettings, ABrokenBitmapFontIsLoggedAndFallsBack) {
  TSystemData& s = SystemSettings;
  s.FontChoiceNames[5] = {"Broken"};
  s.FontChoiceKinds[5] = {"1"};
  ApplyFontSettings(s);
  ASSERT_NE(FontSlots[5].BitmapFont(), nullptr);
  ASSERT_EQ(ErrorLogLines().size(), 1u);
  EXPECT_NE(ErrorLogLines()[0].find("Broken"), std::string::npos);
  // Its characters are measured and drawn by slot 0.
  TCharExtent extent;
  TARGB8888::CharExtent("A", 16, 16, 5, false, extent);
  EXPECT_GT(extent.X, 0);
}

}  // namespace
}  // namespace kiv
