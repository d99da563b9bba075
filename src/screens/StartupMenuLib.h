// The start-up settings form, shown before the game starts when the game
// asks for it (`ConfigStartupSkip` 0).
#pragma once

namespace kiv {

class TStartupMenu {
 public:
  virtual ~TStartupMenu() = default;
  // Shows the form modally: false when the player left without starting.
  // Shows nothing and answers true (the game starts at once) until the form
  // is built.
  virtual bool ShowModal() { return true; }
};

}  // namespace kiv
