// The player's settings form: six pages (system, volume, voice, message,
// font, information) whose controls edit the live settings record at once.
// Volumes, the message opacity and the font are applied while the player
// moves the controls; "設定" keeps the changes, "キャンセル" or closing the
// window puts back the player's settings as they were when the form was
// shown; either way everything is applied again when it closes.
//
// This is the form's model: it holds the controls as a table
// (platform::TPagedFormModel) that a toolkit view shows, and works without
// one, so that its logic is tested headless.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "platform/paged_form.h"

namespace kiv {

class TKivConfig;
class TARGB8888;

class TKivConfigForm : public platform::TPagedFormModel {
 public:
  enum TPage : int32_t { pgSystem, pgVolume, pgVoice, pgMessage, pgFont, pgInfo, pgCount };
  // Track bars run 0..kTrackMax.
  static constexpr int32_t kTrackMax = 10;
  // The voice groups of the voice page: one box every kGroupPitch pixels,
  // kVisibleGroups of them in view.
  static constexpr int32_t kGroupPitch = 74;
  static constexpr int32_t kVisibleGroups = 4;
  static constexpr int32_t kPictureWidth = 60;
  static constexpr int32_t kPictureHeight = 40;

  // Builds the controls, reads the voice groups ("System\Voice\VoiceData.dat")
  // and whether the font page shows ("System\Font\fontdata.dat"); the reset
  // buttons show when the game has default settings
  // ("System\etc\config.txt").
  explicit TKivConfigForm(TKivConfig& config);
  ~TKivConfigForm() override;

  // The page shown next: a page whose tab shows, else unchanged.
  void SetPage(int32_t page);
  int32_t Page = 0;
  // Before the form shows: its page, the settings copied for a cancel, and
  // every control filled from the settings.
  void FormShow();
  // After it closed: a cancel (or a close by the window) puts the copied
  // settings back; then all settings are applied and the page remembered.
  void FormClose();
  // Fills every control from the settings.
  void RefreshControls();

  // The view's calls.
  void Changed(std::string_view name, int32_t value) override;
  void Clicked(std::string_view name) override;
  void PageSelected(int32_t page) override;
  // The 50 ms timer: the typing preview of the message page, and the system
  // report the first time the information page shows.
  void Tick() override;

  bool Accepted = false;
  bool VoiceTabVisible = false;
  bool FontTabVisible = false;
  int32_t PreviewTime = 0;
  // The player's settings as they were when the form was shown.
  TSystemData SavedSettings;

  // The voice group g's names and script variable (from "gui[g]").
  struct TVoiceGroup {
    uint32_t Colour = 0;  // 0x00RRGGBB
    std::string Name, AltName, Variable;
    std::unique_ptr<TARGB8888> Picture, AltPicture;
  };
  const TVoiceGroup& Group(int32_t g) const { return groups_[size_t(g)]; }

  // Control names of voice group g.
  static std::string GroupControl(const char* prefix, int32_t g);

 private:
  void BuildControls();
  void BuildVoicePanel();
  void PlaceVoiceGroups();
  void RefreshFontControls();
  void RefreshVoiceGroup(int32_t g);
  void DrawFontPreview();
  void ShowSystemReport();
  void CopySystemReport();
  void ChooseStyleColour();
  void UpdatePreviewLabel();
  bool AskReset();
  void Reset(int32_t page);
  void ShowPages();
  // Control values from settings.
  void SetValue(std::string_view name, int32_t value);
  void SetCaption(std::string_view name, const std::string& caption);
  void SetVisible(std::string_view name, bool visible);
  int32_t Value(std::string_view name) const;
  bool ComboChanged(std::string_view name, int32_t index);
  bool TrackChanged(std::string_view name, int32_t position);
  bool VoiceChanged(std::string_view name, int32_t value);

  TKivConfig& config_;
  bool updating_ = false;
  bool resetButtons_ = false;
  std::array<TVoiceGroup, kVoiceGroupCount> groups_;
  int32_t groupTop_ = 0;
};

}  // namespace kiv
