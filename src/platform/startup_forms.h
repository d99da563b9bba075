// The forms shown before the game starts (the start-up settings form and
// the gamepad settings form) as their views see them: what each control
// shows, and the player's actions handed back. The logic behind them lives
// in subclasses in the screens layer; the toolkit's view
// (gtk_startup_forms.cpp) only shows the state and calls the actions, then
// shows the state again. Texts are Shift-JIS.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::platform {

// A drop-down list with its caption.
struct TFormCombo {
  std::string Label;
  std::vector<std::string> Items;
  int32_t Index = 0;  // -1: nothing selected
  bool Visible = true;
};

// A slider with its caption, its end labels and the text showing its value.
struct TFormTrackBar {
  std::string Label;
  std::string MinLabel, MaxLabel;
  int32_t Min = 0, Max = 10;
  int32_t Position = 0;
  std::string ValueText;
};

// The gamepad settings form: eleven button choices (1..5 the mouse
// functions, 6..11 the shortcuts), the cursor speed and the dead zone.
class TPadFormModel {
 public:
  static constexpr int32_t kComboCount = 11;
  virtual ~TPadFormModel() = default;

  std::string Caption;
  std::string MouseGroupCaption, ShortcutGroupCaption;
  bool ShortcutGroupVisible = false;
  // ComboBox1 .. ComboBox11.
  std::array<TFormCombo, kComboCount> Combos;
  TFormTrackBar Speed;     // TrackBar1, Label11
  TFormTrackBar DeadZone;  // TrackBar2, Label19
  std::string MouseResetCaption, ShortcutResetCaption, OkCaption, CancelCaption;
  // Set when the form is to close.
  bool CloseRequested = false;

  // The player chose an item of ComboBox Box (1..11); the view has written
  // the index into Combos first.
  virtual void ComboChanged(int32_t Box) = 0;
  // The sliders moved (positions written first).
  virtual void SpeedChanged() = 0;
  virtual void DeadZoneChanged() = 0;
  virtual void MouseResetClick() = 0;
  virtual void ShortcutResetClick() = 0;
  virtual void OkClick() = 0;
  // Cancel, or the window's close button.
  virtual void CancelClick() = 0;
};

// The start-up settings form: a preview picture, five pages of choices, the
// start and exit buttons.
class TStartupFormModel {
 public:
  static constexpr int32_t kComboCount = 9;
  static constexpr int32_t kPageCount = 5;
  // The pages, in order.
  enum TPage { pgGraphic = 0, pgSound, pgGamePad, pgOption, pgSystemInfo };
  virtual ~TStartupFormModel() = default;

  std::string Caption;
  // Image1: the preview, 0xAARRGGBB rows top to bottom (alpha ignored).
  int32_t PreviewWidth = 240;
  int32_t PreviewHeight = 240;
  std::vector<uint32_t> Preview;
  // The preview's timer: its interval in ms; the view calls Tick at that
  // pace while the form is the active window.
  int32_t TimerInterval = 30;

  std::array<std::string, kPageCount> PageCaptions;
  std::array<bool, kPageCount> PageVisible{true, true, true, true, true};
  int32_t ActivePage = pgGraphic;
  // ComboBox1 .. ComboBox9 (each on its page: 1, 2, 4, 5 graphic; 6 sound;
  // 3 game pad; 7, 8, 9 options).
  std::array<TFormCombo, kComboCount> Combos;
  // The reset buttons of the graphic, sound and option pages.
  std::string ResetCaption;
  bool ResetVisible = false;
  std::string PadButtonCaption;  // Button2
  std::string CopyCaption;       // Button4
  std::string SystemInfo;        // SystemInfoMemo, lines separated by CR LF
  std::string StartCaption;      // Button1
  std::string ExitCaption;       // Button3
  // Set when the form is to close.
  bool CloseRequested = false;

  // The player chose an item of ComboBox Box (1..9), the index written
  // first.
  virtual void ComboChanged(int32_t Box) = 0;
  // One step of the preview; the view has written ActivePage first.
  virtual void Tick() = 0;
  // The reset button of a page (pgGraphic, pgSound or pgOption).
  virtual void ResetClick(int32_t Page) = 0;
  virtual void PadClick() = 0;
  virtual void CopyClick() = 0;
  virtual void StartClick() = 0;
  // "終了", or the window's close button.
  virtual void ExitClick() = 0;
};

}  // namespace kiv::platform
