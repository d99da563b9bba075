/*
 * Edits one font slot's entries in SystemSettings directly while the form is open, and puts them
 * back if the form is not closed with OK. Setup saves the slot's face name, style, style colour
 * and quality, then Redraw loads the controls from the settings and draws the preview. Each
 * control or colour change writes back into the settings, reapplies every font slot through
 * ApplyFontSettings and redraws. The preview is drawn with the slot's own font into an ARGB image
 * and then copied row by row into Preview.
 */
#include "graphics/fonts/KivFontDialog.h"

#include <algorithm>

#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Sjis.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/forms.h"

namespace kiv {

namespace {

// Style bits combined into FontStyle. kStrongOutline is only ever set together with kOutline.
constexpr int32_t kBold = 1;
constexpr int32_t kShadow = 2;
constexpr int32_t kOutline = 4;
constexpr int32_t kStrongOutline = 8;

bool ValidSlot(int32_t slot) {
  return slot >= 0 && slot < kFontSlotCount;
}

// Draws a one-pixel opaque black border round the image; an empty image is left alone.
void Frame(TARGB8888& image) {
  const int32_t w = image.Width(), h = image.Height();
  if (w <= 0 || h <= 0) return;
  for (int32_t x = 0; x < w; ++x) image.ScanLine(0)[x] = image.ScanLine(h - 1)[x] = 0xFF000000;
  for (int32_t y = 0; y < h; ++y) image.ScanLine(y)[0] = image.ScanLine(y)[w - 1] = 0xFF000000;
}

}  // namespace

TKivFontDialog::TKivFontDialog() : SampleText(font_dialog_texts::kSampleText) {
  namespace t = font_dialog_texts;
  Caption = t::kCaption;
  FontGroupCaption = t::kFontGroup;
  StyleGroupCaption = t::kStyleGroup;
  PreviewGroupCaption = t::kPreviewGroup;
  BoldCaption = t::kBold;
  ShadowCaption = t::kShadow;
  OutlineCaption = t::kOutline;
  OutlineStrengthCaption = t::kOutlineStrength;
  ColourCaption = t::kColourButton;
  OkCaption = t::kOkButton;
  CancelCaption = t::kCancelButton;
  QualityNames = {t::kQualitySpeed, t::kQualityNormal, t::kQualityBest};
  StrengthNames = {t::kStrengthNormal, t::kStrengthStrong};
  Result = platform::TModalResult::Cancel;
  // Slot 0's font choices, matching the default slot_ of 0.
  FontNames = SystemSettings.FontChoiceNames[0];
  ApplyFonts();
}

void TKivFontDialog::Setup(int32_t slot, const std::string& sampleText, int32_t charWidth, int32_t charHeight,
                           uint32_t textColor, uint32_t backColor) {
  // Arguments that fail their checks keep the previous values, so Setup can be called with only
  // some of them meaningful.
  if (ValidSlot(slot)) slot_ = slot;
  if (!sampleText.empty()) SampleText = sampleText;
  if (charWidth > 0) CharWidth = charWidth;
  if (charHeight > 0) CharHeight = charHeight;
  TextColor = textColor;
  BackColor = backColor;
  // slot_ only ever holds a value ValidSlot accepted, so it indexes the settings arrays within
  // range.
  const size_t s = static_cast<size_t>(slot_);
  // This snapshot is what Closed restores. It must be taken before any control writes to the
  // settings.
  savedName_ = SystemSettings.FontName[s];
  savedStyle_ = SystemSettings.FontStyle[s];
  savedStyleColor_ = SystemSettings.FontStyleColor[s];
  savedAA_ = SystemSettings.FontAA[s];
  FontNames = SystemSettings.FontChoiceNames[s];
  Redraw();
}

bool TKivFontDialog::Execute(const platform::TWindow* owner) {
  // Reset first, so a form that fails to show, or closes any way other than OK, reads as a cancel.
  Result = platform::TModalResult::Cancel;
  if (!platform::CurrentDialogs().ShowFontForm(*this, owner ? owner : DialogOwnerWindow)) return false;
  return Result == platform::TModalResult::Ok;
}

void TKivFontDialog::ApplyFonts() {
  ApplyFontSettings(SystemSettings);
}

void TKivFontDialog::ControlsChanged() {
  const size_t s = static_cast<size_t>(slot_);
  // FontIndex is -1 when Redraw found no matching name; the face name is then left as it was.
  if (FontIndex >= 0 && static_cast<size_t>(FontIndex) < FontNames.size())
    SystemSettings.FontName[s] = FontNames[static_cast<size_t>(FontIndex)];
  SystemSettings.FontAA[s] = Quality;
  // For example, Bold with Outline and Strength 1 gives 1 | 4 | 8 = 13. Strength 1 without Outline
  // adds nothing.
  int32_t style = (Bold ? kBold : 0) | (Shadow ? kShadow : 0) | (Outline ? kOutline : 0);
  if (Outline && Strength == 1) style |= kStrongOutline;
  SystemSettings.FontStyle[s] = style;
  // The fonts are applied before Redraw so the preview shows the new settings.
  ApplyFonts();
  Redraw();
}

void TKivFontDialog::ColourClicked() {
  const size_t s = static_cast<size_t>(slot_);
  // The stored colour goes through SwapRedBlue on the way to the chooser and again on the way
  // back, with the alpha byte cleared both times. A cancelled chooser leaves the settings
  // untouched.
  uint32_t colour = SwapRedBlue(static_cast<uint32_t>(SystemSettings.FontStyleColor[s])) & 0xFFFFFF;
  if (!platform::CurrentDialogs().ChooseColour(colour, Caption, DialogOwnerWindow)) return;
  SystemSettings.FontStyleColor[s] = static_cast<int32_t>(SwapRedBlue(colour) & 0xFFFFFF);
  ApplyFonts();
  Redraw();
}

void TKivFontDialog::Closed() {
  // After OK the edits stay. Otherwise the four saved values are restored and the fonts are
  // re-applied.
  if (Result == platform::TModalResult::Ok) return;
  const size_t s = static_cast<size_t>(slot_);
  SystemSettings.FontName[s] = savedName_;
  SystemSettings.FontStyle[s] = savedStyle_;
  SystemSettings.FontStyleColor[s] = savedStyleColor_;
  SystemSettings.FontAA[s] = savedAA_;
  ApplyFonts();
}

void TKivFontDialog::Redraw() {
  const size_t s = static_cast<size_t>(slot_);
  // The match is by SjisSameText. The index stays -1 when no choice matches.
  FontIndex = -1;
  for (size_t i = 0; i < FontNames.size(); ++i)
    if (SjisSameText(FontNames[i], SystemSettings.FontName[s])) {
      FontIndex = static_cast<int32_t>(i);
      break;
    }
  const int32_t style = SystemSettings.FontStyle[s];
  Bold = (style & kBold) != 0;
  Shadow = (style & kShadow) != 0;
  Outline = (style & kOutline) != 0;
  Strength = (style & kStrongOutline) != 0 ? 1 : 0;
  Quality = SystemSettings.FontAA[s];
  SwatchColour = static_cast<uint32_t>(SystemSettings.FontStyleColor[s]) & 0xFFFFFF;
  // The style controls are enabled only when the slot has no bitmap font.
  StyleEnabled = FontSlots[s].BitmapFont() == nullptr;
  DrawPreview();
}

void TKivFontDialog::DrawPreview() {
  const int32_t w = PreviewWidth, h = PreviewHeight;
  TARGB8888 background, text;
  background.SetSize(w, h);
  background.FillRect(0, 0, w, h, 0xFF000000 | (BackColor & 0xFFFFFF));
  text.SetSize(w, h);
  // The text layer starts with alpha 0, so only the drawn glyphs show after blending.
  text.FillRect(0, 0, w, h, 0x00888888);
  // The sample is read as two-byte characters. A 7-byte sample gives 3 characters, and its last
  // byte is ignored.
  const int32_t n = static_cast<int32_t>(SampleText.size() / 2);
  TARGB8888Font& font = FontSlots[static_cast<size_t>(slot_)];
  for (int32_t k = 0; k < n; ++k) {
    uint32_t colour;
    // The ramp is k x 255 / (n - 1); with n = 4 the greys are 0, 85, 170 and 255.
    if (TextColor == kGreyRamp) {
      // A single character has no ramp: it is drawn black, the ramp's start.
      const uint32_t grey = static_cast<uint32_t>(k * 255 / std::max(n - 1, 1));
      colour = 0xFF000000 | grey << 16 | grey << 8 | grey;
    } else {
      colour = 0xFF000000 | (TextColor & 0xFFFFFF);
    }
    // Characters advance by CharWidth from x = 10 and are centred vertically: with h = 64 and
    // CharHeight = 32 the top is at y = 16.
    font.DrawChar(&text, k * CharWidth + 10, (h - CharHeight) / 2,
                  std::string_view(SampleText).substr(static_cast<size_t>(2 * k), 2), CharWidth, CharHeight,
                  colour, false);
  }
  text.BlendRectTo(&background, 0, 0, 0, 0, 0, static_cast<float>(w), static_cast<float>(h), 0xFFFFFFFF, 255,
                   2, 0, h);
  // The frame is drawn after blending so the text never covers the border.
  Frame(background);
  // Preview holds w x h pixels, one row after another.
  Preview.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int32_t y = 0; y < h; ++y)
    std::copy(background.ScanLine(y), background.ScanLine(y) + w,
              Preview.begin() + static_cast<ptrdiff_t>(y) * w);
}

}  // namespace kiv
