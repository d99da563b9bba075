// The settings form, and the one place that applies the settings to the
// running engine (fonts, volumes, message alpha, cache budgets, checksums).
#pragma once
#include <cstdint>

namespace kiv {

class TKivConfig {
 public:
  virtual ~TKivConfig() = default;
  // Puts the current settings into effect; does nothing until the settings
  // form is built (the fonts, volumes, message alpha and cache budgets keep
  // their start values until then).
  virtual void ApplySettings() {}
  // Shows the form modally at a page (-1 the last one shown); shows nothing
  // until the settings form is built, so the engine goes straight back to
  // the game.
  virtual void ShowModal(int32_t /*page*/) {}
};

// Drops every cached object that nobody uses (an engine reset), keeping the
// budgets.
void ClearCaches();

}  // namespace kiv
