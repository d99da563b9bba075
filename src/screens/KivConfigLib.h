// The settings form, and the one place that applies the settings to the
// running engine (display mode, fonts, volumes, message alpha, cache
// budgets, checksums).
#pragma once
#include <cstdint>

namespace kiv {

class TDirectXPack;

class TKivConfig {
 public:
  virtual ~TKivConfig() = default;
  // The screen-mode owner the display mode is applied through (not owned;
  // null leaves the display mode alone).
  TDirectXPack* ScreenModeOwner = nullptr;
  // Puts the current settings into effect: the display mode; the fonts,
  // volumes, message alpha and cache budgets keep their start values until
  // the settings form is built.
  virtual void ApplySettings() { ApplyDisplayMode(); }
  // Has the screen-mode owner apply the configured mode when it has applied
  // none yet, or when the settings differ from the ones it applied: the
  // full-screen flag or the game screen's size, and in full screen the
  // colour mode or the 4:3 choice. Otherwise the mode is left as it is.
  void ApplyDisplayMode();
  // Shows the form modally at a page (-1 the last one shown); shows nothing
  // until the settings form is built, so the engine goes straight back to
  // the game.
  virtual void ShowModal(int32_t /*page*/) {}
};

// Drops every cached object that nobody uses (an engine reset), keeping the
// budgets.
void ClearCaches();

}  // namespace kiv
