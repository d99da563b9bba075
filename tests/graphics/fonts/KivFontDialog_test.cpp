// The font settings form's logic on the settings record and the font
// slots: the style bits, the colour in window order, the undo on cancel
// (of its own slot only) and the preview drawn by the slot's font.
#include "graphics/fonts/KivFontDialog.h"

#include <gtest/gtest.h>

#include "foundation/SystemConfigLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

class FontDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemSettings;
    InitFontSlots();
    for (size_t s = 0; s < 8; ++s) {
      SystemSettings.FontChoiceNames[s] = {"IPAGothic", "IPAMincho"};
      SystemSettings.FontChoiceKinds[s] = {kFontKindSystem, kFontKindSystem};
      SystemSettings.FontName[s] = "IPAGothic";
      SystemSettings.FontStyle[s] = 0;
      SystemSettings.FontStyleColor[s] = 0x102030;
      SystemSettings.FontAA[s] = 1;
    }
  }
  void TearDown() override {
    FreeFontSlots();
    SystemSettings = saved_;
  }

  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride use_{dialogs};
  TSystemData saved_;
};

TEST_F(FontDialogTest, ChangesApplyAndCancelRestoresItsSlotOnly) {
  TKivFontDialog dialog;
  dialog.Setup(3, "", 0, 0, TKivFontDialog::kGreyRamp, 0x888888);
  EXPECT_EQ(dialog.Slot(), 3);
  EXPECT_EQ(dialog.FontIndex, 0);
  EXPECT_EQ(dialog.Quality, 1);

  // "Strong" without the outline box sets no strong-outline bit.
  dialog.Bold = true;
  dialog.Strength = 1;
  dialog.ControlsChanged();
  EXPECT_EQ(SystemSettings.FontStyle[3], 1);
  EXPECT_EQ(dialog.Strength, 0);  // the list shows what the settings hold
  dialog.Outline = true;
  dialog.Strength = 1;
  dialog.FontIndex = 1;
  dialog.Quality = 2;
  dialog.ControlsChanged();
  EXPECT_EQ(SystemSettings.FontStyle[3], 1 | 4 | 8);
  EXPECT_EQ(SystemSettings.FontName[3], "IPAMincho");
  EXPECT_EQ(SystemSettings.FontAA[3], 2);
  EXPECT_EQ(dialog.Strength, 1);  // shown back from the settings

  // The colour dialog speaks 0x00BBGGRR; the settings keep 0x00RRGGBB.
  dialogs.colour = [](uint32_t& colour) {
    EXPECT_EQ(colour, 0x302010u);
    colour = 0x0000FF;  // red
    return true;
  };
  dialog.ColourClicked();
  EXPECT_EQ(SystemSettings.FontStyleColor[3], 0xFF0000);
  EXPECT_EQ(dialog.SwatchColour, 0xFF0000u);

  SystemSettings.FontStyle[2] = 5;  // another slot, changed meanwhile
  dialog.Result = platform::TModalResult::Cancel;
  dialog.Closed();
  EXPECT_EQ(SystemSettings.FontName[3], "IPAGothic");
  EXPECT_EQ(SystemSettings.FontStyle[3], 0);
  EXPECT_EQ(SystemSettings.FontStyleColor[3], 0x102030);
  EXPECT_EQ(SystemSettings.FontAA[3], 1);
  EXPECT_EQ(SystemSettings.FontStyle[2], 5);
}

TEST_F(FontDialogTest, OkKeepsTheChangesAndSetupKeepsWhatItIsNotGiven) {
  TKivFontDialog dialog;
  dialog.Setup(9, "", -1, 0, 0xFF0000, 0x000000);
  EXPECT_EQ(dialog.Slot(), 0);  // not a slot: the one it had
  EXPECT_EQ(dialog.CharWidth, 32);
  EXPECT_EQ(dialog.CharHeight, 32);
  dialog.Shadow = true;
  dialog.ControlsChanged();
  dialog.Result = platform::TModalResult::Ok;
  dialog.Closed();
  EXPECT_EQ(SystemSettings.FontStyle[0], 2);
}

TEST_F(FontDialogTest, PreviewIsTheSampleOnTheBackground) {
  TKivFontDialog dialog;
  // Two wide characters in red on black.
  dialog.Setup(1, "\x81\xA1\x81\xA1", 24, 24, 0xFF0000, 0x000000);  // ■■
  ASSERT_EQ(dialog.Preview.size(), size_t{396} * 51);
  auto at = [&](int x, int y) {
    return dialog.Preview[static_cast<size_t>(y) * 396 + static_cast<size_t>(x)];
  };
  EXPECT_EQ(at(0, 0), 0xFF000000u);     // the black frame
  EXPECT_EQ(at(300, 25), 0xFF000000u);  // background past the text
  int red = 0;
  for (int x = 10; x < 58; ++x)
    for (int y = 13; y < 37; ++y)
      if ((at(x, y) & 0xFFFFFF) != 0 && (at(x, y) & 0xFF) == 0 && ((at(x, y) >> 16) & 0xFF) > 0x80) ++red;
  EXPECT_GT(red, 100) << "the squares are drawn in red";
}

}  // namespace
}  // namespace kiv
