// The gamepad settings form: which of the 16 pad buttons performs each of
// five mouse functions, the cursor speed and the dead zone, kept in
// "GameData\System\config_pad.txt" (a key=value file only this form reads
// and writes; keys it does not know are kept).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/startup_forms.h"

namespace kiv {

class TSettingsText;

inline constexpr char kPadSettingsFile[] = "GameData\\System\\config_pad.txt";

class TPadMenu : public platform::TPadFormModel {
 public:
  static constexpr int32_t kPadButtons = 16;
  static constexpr int32_t kMouseFunctions = 5;
  // The function codes of ComboBox1 .. ComboBox5: left, right and wheel
  // click, wheel up and down.
  static constexpr const char* kFunctionCodes[kMouseFunctions] = {"-1", "-2", "-3", "-6", "-7"};

  // FormCreate: the captions and items, then the choices from the file.
  TPadMenu();

  // Shows the form modally (the owner is the start-up form's, null for
  // the screen); false when no form can be shown.
  bool ShowModal();

  // The pad button (1..16) whose key "Button" + n holds the code first
  // (lowest n), 0 for none.
  static int32_t FindButtonOfCode(const TSettingsText& Text, std::string_view Code);
  // "Button" + n of the file's text becomes the code.
  static void SetButtonCode(TSettingsText& Text, int32_t Button, std::string_view Code);

  // The mouse boxes and sliders from the file's text (missing or bad
  // values give the defaults).
  void ShowSettings(const TSettingsText& File);
  // What "設定完了" writes, into the file's text: every "Button" + n "0",
  // then the code of each mouse box that holds a button, the speed and the
  // dead zone. Other keys stay.
  void StoreSettings(TSettingsText& File) const;

  // Every other choice box holding the same item as Box goes back to "なし",
  // so that a pad button serves one function only.
  void UniqueButtons(int32_t Box);

  void ComboChanged(int32_t Box) override { UniqueButtons(Box); }
  void SpeedChanged() override;
  void DeadZoneChanged() override;
  void MouseResetClick() override;
  void ShortcutResetClick() override;
  // Writes the file and closes.
  void OkClick() override;
  void CancelClick() override { CloseRequested = true; }

  // Whether the last write of the file succeeded.
  bool Written() const { return written_; }

 private:
  bool written_ = false;
};

}  // namespace kiv
