// The screen-mode owner: applies and toggles the configured screen mode on
// the DirectDraw component, with hooks run before and after each change.
#pragma once
#include <functional>

namespace kiv {

class TDDDD7;
class TDDSD7;

class TDirectXPack {
 public:
  TDirectXPack(TDDDD7* dddd, TDDSD7* ddsd) : DDDD(dddd), DDSD(ddsd) {}
  virtual ~TDirectXPack() = default;
  TDirectXPack(const TDirectXPack&) = delete;
  TDirectXPack& operator=(const TDirectXPack&) = delete;

  TDDDD7* DDDD;  // not owned
  TDDSD7* DDSD;  // not owned
  // 1 while the game is shown full screen.
  int FullScreen = 0;
  // The desktop size, the full-screen target (recorded at set-up).
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  // Called before and after every change of the screen mode.
  std::function<void()> OnBeforeChange;
  std::function<void()> OnAfterChange;

  // Whether the display can take frames.
  virtual bool Ready() const;
  // Switches between the window and full screen.
  virtual void ToggleFullScreen();
};

}  // namespace kiv
