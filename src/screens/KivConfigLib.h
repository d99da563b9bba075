// The settings form, and the one place that applies the settings to the
// running engine (display mode, fonts, volumes, message alpha, cache
// budgets, checksums).
#pragma once
#include <cstdint>

namespace kiv {

class TDirectXPack;
class TSound;

class TKivConfig {
 public:
  virtual ~TKivConfig() = default;
  // The screen-mode owner the display mode is applied through (not owned;
  // null leaves the display mode alone).
  TDirectXPack* ScreenModeOwner = nullptr;
  // The game thread's sound front the volumes are applied to (not owned;
  // null leaves the volumes alone).
  TSound* Sound = nullptr;
  // Puts the current settings into effect: the display mode, the sound
  // volumes and the decoded-sound cache's budget; the fonts, message alpha
  // and the other cache budgets keep their start values until the settings
  // form is built.
  virtual void ApplySettings() {
    ApplyDisplayMode();
    ApplySoundVolumes();
    ApplyCacheSizes();
  }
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
  // The decoded-sound cache's budget from CacheSize, set only when it
  // differs from the cache's current one.
  void ApplyCacheSizes();
  // Shows the form modally at a page (-1 the last one shown). This one
  // shows nothing, so the engine goes straight back to the game.
  virtual void ShowModal(int32_t /*page*/) {}
};

// Drops every cached object that nobody uses (an engine reset), keeping the
// budgets.
void ClearCaches();

}  // namespace kiv
