// The settings form, and the one place that applies the settings to the
// running engine: the display mode, the sixteen sound-type volumes, the
// eight font slots, the opacity of message windows, the budgets of the
// three caches and the checksum flag of the data packs.
#pragma once
#include <cstdint>

namespace kiv {

class TDirectXPack;
class TSound;
class TKivScreenHost;

class TKivConfig {
 public:
  TKivConfig() = default;
  virtual ~TKivConfig() = default;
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

  // Shows the form modally at a page (-1 the last one shown). This one
  // shows nothing, so the engine goes straight back to the game.
  virtual void ShowModal(int32_t /*page*/) {}

};

// Drops every cached object that nobody uses (an engine reset) from the
// image, decoded-sound and data-file caches, keeping their budgets.
void ClearCaches();

}  // namespace kiv
