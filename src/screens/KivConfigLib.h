// The settings form, and the one place that applies the settings to the
// running engine: the display mode, the sixteen sound-type volumes, the
// eight font slots, the opacity of message windows, the budgets of the
// three caches and the checksum flag of the data packs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kiv {

class TDirectXPack;
class TSound;
class TKivScreenHost;
class TKivConfigForm;

namespace platform {
class TPagedFormModel;
}

class TKivConfig {
 public:
  TKivConfig();
  virtual ~TKivConfig();
  TKivConfig(const TKivConfig&) = delete;
  TKivConfig& operator=(const TKivConfig&) = delete;

  // The game thread (through the screens' host interface) and the
  // screen-mode owner; the sound front is the thread's. Neither is owned.
  void SetContext(TKivScreenHost* thread, TDirectXPack* screenModeOwner);
  // The game thread: its variables decide which voice groups the form
  // reveals; without one the volumes and the message alpha stay as they are.
  TKivScreenHost* Thread = nullptr;
  // The screen-mode owner the display mode is applied through (null leaves
  // the display mode alone).
  TDirectXPack* ScreenModeOwner = nullptr;
  // The sound front the volumes are applied to (null leaves them alone).
  TSound* Sound = nullptr;

  // Puts the current settings into effect, in this order: display mode,
  // sound volumes, fonts, message alpha, cache budgets, checksum flag.
  virtual void ApplySettings();
  // Has the screen-mode owner apply the configured mode when it has applied
  // none yet, or when the settings differ from the ones it applied: the
  // full-screen flag or the game screen's size, and in full screen the
  // colour mode or the 4:3 choice. Otherwise the mode is left as it is.
  void ApplyDisplayMode();
  // The sixteen type volumes from the settings (BGM, VOICE and SE times
  // their multipliers, the extra groups; 0 when muted), written to the sound
  // front and taken by the playing channels at once. Nothing happens when
  // the front already holds them all.
  void ApplySoundVolumes();
  // Chooses the font of every slot from the settings and loads it.
  void ApplyFonts();
  // The settings' message opacity becomes the one every animation gives its
  // message layers (only with a game thread).
  void ApplyMessageAlpha();
  // The budgets of the image, decoded-sound and data-file caches from
  // CacheSize, each set (and its cache trimmed) only when it differs.
  void ApplyCacheSizes();
  // Pack reads verify their entries' checksums when CRCCheck is 1.
  void ApplyCRCCheck();

  // The page the form shows next: a page index 0..5 whose tab is visible,
  // else (-1 among them) the page it showed last.
  void SetPage(int32_t page);
  // Shows the form modally at a page (SetPage) and applies the settings when
  // it closes; a cancel first puts back the player's settings as they were
  // when it opened. Without a display the form does not show and the
  // settings are applied as they are.
  virtual void ShowModal(int32_t page);
  // The view that shows the form and returns once it closed; false when it
  // could not show it. The desktop's form unless replaced (tests).
  std::function<bool(platform::TPagedFormModel&)> View;
  // The form's model, made when it is first needed (it reads the game's
  // voice groups and font list then).
  TKivConfigForm& Form();

  // The system report's lines: the program, its settings and the machine.
  std::vector<std::string> BuildSystemReport() const;

 private:
  std::unique_ptr<TKivConfigForm> form_;

};

// Drops every cached object that nobody uses (an engine reset) from the
// image, decoded-sound and data-file caches, keeping their budgets.
void ClearCaches();

}  // namespace kiv
