/*
 * Backs the gamepad form with choice boxes and two sliders. The constructor gives every box none
 * plus the pad buttons, then loads the file through ShowSettings. StoreSettings is its inverse: it
 * turns box indices into "Button" + n codes and slider positions into file units. OkClick reads
 * the file again and writes it whole, so keys this form does not know survive. Only the first
 * kMouseFunctions boxes are read from or stored to the file.
 */
#include "screens/PadMenuLib.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/ErrorLogLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Text.h"
#include "foundation/uSettingsText.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "screens/StartupFormTexts.h"

namespace kiv {

namespace pad_texts = pad_form_texts;

namespace {

// These are file units: speed in thousandths of the slider range, dead zone in hundredths. Missing
// or bad values fall back to them.
constexpr int32_t kDefaultSpeed = 400;
constexpr int32_t kDefaultDeadZone = 10;

// The file's text, or an empty one when it is missing or cannot be read.
TSettingsText ReadPadFile() {
  std::string bytes;
  // Whatever a failed read left in bytes is dropped, so the text parses as empty.
  if (!platform::ReadGameFile(kPadSettingsFile, bytes)) bytes.clear();
  return TSettingsText(bytes);
}

// A decimal integer (leading blanks and a sign allowed), else the default.
int32_t IntOf(const TSettingsText& text, std::string_view key, int32_t fallback) {
  const std::optional<std::string_view> value = text.Find(key);
  if (!value || value->empty()) return fallback;
  const std::string digits(*value);
  errno = 0;
  char* end = nullptr;
  // strtol skips leading blanks and takes a sign. An end at the start means no digits, and a
  // non-null end rejects trailing text, so " 12 " fails. errno catches overflow of long, and the
  // range test catches values that fit long but not int32_t.
  const long number = std::strtol(digits.c_str(), &end, 10);
  if (end == digits.c_str() || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
    return fallback;
  return static_cast<int32_t>(number);
}

// Rounded to the nearest integer, ties to even.
int32_t PadRoundEven(double value) {
  // nearbyint follows the current rounding mode, which by default rounds to nearest with ties to
  // even: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int32_t>(std::nearbyint(value));
}

std::string PadFormat(const char* format, int32_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string ButtonKey(int32_t button) {
  return "Button" + std::to_string(button);
}

bool Confirmed(const char* question) {
  // Only answer 1, the first button kYes, confirms; any other answer counts as no.
  return ShowTwoButtonDialog("", question, pad_texts::kYes, pad_texts::kNo) == 1;
}

}  // namespace

TPadMenu::TPadMenu() {
  Caption = pad_texts::kCaption;
  MouseGroupCaption = pad_texts::kMouseGroup;
  ShortcutGroupCaption = pad_texts::kShortcutGroup;
  ShortcutGroupVisible = false;
  MouseResetCaption = pad_texts::kReset;
  ShortcutResetCaption = pad_texts::kReset;
  OkCaption = pad_texts::kOk;
  CancelCaption = pad_texts::kCancel;
  const char* labels[kComboCount] = {pad_texts::kLeftClick, pad_texts::kRightClick,   pad_texts::kWheelClick,
                                     pad_texts::kWheelUp,   pad_texts::kWheelDown,    pad_texts::kSave,
                                     pad_texts::kLoad,      pad_texts::kScreenSwitch, pad_texts::kHistory,
                                     pad_texts::kSettings,  pad_texts::kBoss};
  // Item 0 is none and item n is button n, so a box's Index is the button number itself.
  // ShowSettings, StoreSettings and FindButtonOfCode all rely on this.
  std::vector<std::string> items{pad_texts::kNone};
  for (int32_t n = 1; n <= kPadButtons; ++n)
    items.push_back(pad_texts::kButton + HalfToFullWidth(std::to_string(n)));
  for (int32_t i = 0; i < kComboCount; ++i) {
    Combos[size_t(i)].Label = labels[i];
    Combos[size_t(i)].Items = items;
    Combos[size_t(i)].Index = 0;
  }
  Speed = {pad_texts::kSpeed, "100", "1000", 1, 10, 0, {}};
  DeadZone = {pad_texts::kDeadZone, "0", "100", 0, 10, 0, {}};

  ShowSettings(ReadPadFile());
}

void TPadMenu::ShowSettings(const TSettingsText& File) {
  for (int32_t i = 0; i < kMouseFunctions; ++i)
    Combos[size_t(i)].Index = FindButtonOfCode(File, kFunctionCodes[i]);
  // File value to position, with a maximum of 10: speed 400 gives 4.0. 1234 gives 12.34, clamped
  // to 10. 40 gives 0.4, rounded to 0 and raised to the minimum.
  Speed.Position = std::clamp(PadRoundEven(IntOf(File, "Speed", kDefaultSpeed) * double(Speed.Max) / 1000),
                              Speed.Min, Speed.Max);
  DeadZone.Position =
      std::clamp(PadRoundEven(IntOf(File, "DeadZone", kDefaultDeadZone) * double(DeadZone.Max) / 100),
                 DeadZone.Min, DeadZone.Max);
  SpeedChanged();
  DeadZoneChanged();
}

void TPadMenu::StoreSettings(TSettingsText& File) const {
  // Every button is cleared first, so a button that no function holds any more is written as "0".
  // Any other code a button held is replaced as well.
  for (int32_t n = 1; n <= kPadButtons; ++n) SetButtonCode(File, n, "0");
  for (int32_t i = 0; i < kMouseFunctions; ++i) {
    const int32_t button = Combos[size_t(i)].Index;
    if (button > 0 && button <= kPadButtons) SetButtonCode(File, button, kFunctionCodes[i]);
  }
  File.Set("Speed", std::to_string(PadRoundEven(Speed.Position * 1000.0 / Speed.Max)));
  File.Set("DeadZone", std::to_string(PadRoundEven(DeadZone.Position * 100.0 / DeadZone.Max)));
}

bool TPadMenu::ShowModal() {
  CloseRequested = false;
  return platform::CurrentDialogs().ShowPadForm(*this, nullptr);
}

int32_t TPadMenu::FindButtonOfCode(const TSettingsText& Text, std::string_view Code) {
  for (int32_t n = 1; n <= kPadButtons; ++n) {
    const std::optional<std::string_view> value = Text.Find(ButtonKey(n));
    if (value && *value == Code) return n;
  }
  return 0;
}

void TPadMenu::SetButtonCode(TSettingsText& Text, int32_t Button, std::string_view Code) {
  Text.Set(ButtonKey(Button), Code);
}

void TPadMenu::UniqueButtons(int32_t Box) {
  if (Box < 1 || Box > kComboCount) return;
  const int32_t chosen = Combos[size_t(Box - 1)].Index;
  // Example: choosing button 3 in box 2 while box 1 holds 3 sets box 1 to 0. The scan covers the
  // shortcut boxes too, so a button stays unique across both groups.
  for (int32_t i = 1; i <= kComboCount; ++i)
    if (i != Box && Combos[size_t(i - 1)].Index == chosen) Combos[size_t(i - 1)].Index = 0;
}

void TPadMenu::SpeedChanged() {
  Speed.ValueText = PadFormat(pad_texts::kSpeedFormat, PadRoundEven(Speed.Position * 1000.0 / Speed.Max));
}

void TPadMenu::DeadZoneChanged() {
  DeadZone.ValueText =
      PadFormat(pad_texts::kDeadZoneFormat, PadRoundEven(DeadZone.Position * 100.0 / DeadZone.Max));
}

void TPadMenu::MouseResetClick() {
  if (!Confirmed(pad_texts::kMouseResetQuestion)) return;
  // Left, right and wheel click go on buttons 1, 2 and 3; wheel up and down go on none.
  const int32_t defaults[kMouseFunctions] = {1, 2, 3, 0, 0};
  for (int32_t i = 0; i < kMouseFunctions; ++i) Combos[size_t(i)].Index = defaults[i];
  // With a maximum of 10, these positions mean 400 and 10, the file defaults.
  Speed.Position = 4;
  DeadZone.Position = 1;
  SpeedChanged();
  DeadZoneChanged();
}

void TPadMenu::ShortcutResetClick() {
  if (!Confirmed(pad_texts::kShortcutResetQuestion)) return;
  for (int32_t i = kMouseFunctions; i < kComboCount; ++i) Combos[size_t(i)].Index = 0;
}

void TPadMenu::OkClick() {
  // The file as it is now, so that keys written meanwhile are kept too.
  TSettingsText file = ReadPadFile();
  // StoreSettings sets only its own keys, so the rest of the text just read is written back
  // unchanged.
  StoreSettings(file);
  written_ = platform::CreateFoldersOf(kPadSettingsFile) &&
             platform::WriteGameFileAtomic(kPadSettingsFile, file.Text());
  if (!written_) LogError(std::string(kPadSettingsFile) + pad_texts::kWriteFailed);
  // The form closes even after a failed write; the caller learns of the failure from Written().
  CloseRequested = true;
}

}  // namespace kiv
