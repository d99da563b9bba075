// The font settings form of one font slot: it edits the slot's face,
// quality, style and style colour in the settings record in place, applies
// them to the font slots at every change with a preview drawn by the slot's
// own font, and puts the four values back when the player cancels.
#pragma once
#include <cstdint>
#include <string>

#include "platform/script_forms.h"

namespace kiv {

namespace platform {
class TWindow;
}
class TARGB8888;

class TKivFontDialog : public platform::TFontFormModel {
 public:
  // The grey ramp in place of a text colour.
  static constexpr uint32_t kGreyRamp = 0x1000000;

  // Slot 0, the default sample, 32 x 32 characters, the grey ramp on grey,
  // and the fonts applied.
  TKivFontDialog();

  // The slot (kept unless 0..7), the sample text (kept when empty), the
  // preview character size (each kept unless above 0), the text colour
  // (0xRRGGBB, or kGreyRamp) and the background colour: remembers the
  // slot's face, style, style colour and quality for a cancel, offers the
  // slot's font choices and draws the preview.
  void Setup(int32_t slot, const std::string& sampleText, int32_t charWidth, int32_t charHeight,
             uint32_t textColor, uint32_t backColor);
  // Shows the form modally; true when the player closed it with its OK
  // button. Without a display nothing changes and the answer is false.
  bool Execute(const platform::TWindow* owner);

  // The view's calls (TFontFormModel).
  void ControlsChanged() override;
  void ColourClicked() override;
  void Closed() override;

  // Fills the controls from the slot's settings and draws the preview.
  void Redraw();

  int32_t Slot() const { return slot_; }
  std::string SampleText;
  int32_t CharWidth = 32;
  int32_t CharHeight = 32;
  uint32_t TextColor = kGreyRamp;
  uint32_t BackColor = 0x888888;

 private:
  void ApplyFonts();
  void DrawPreview();

  int32_t slot_ = 0;
  std::string savedName_;
  int32_t savedStyle_ = 0;
  int32_t savedStyleColor_ = 0;
  int32_t savedAA_ = 0;
};

}  // namespace kiv
