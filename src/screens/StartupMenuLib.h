// The start-up settings form, shown before the game starts when the game
// asks for it (`ConfigStartupSkip` 0).
#pragma once

namespace kiv {

class TStartupMenu {
 public:
  virtual ~TStartupMenu() = default;
  // Shows the form modally: false when the player left without starting.
  // The form has no pages yet, so the game starts at once.
  virtual bool ShowModal() { return true; }
};

}  // namespace kiv
