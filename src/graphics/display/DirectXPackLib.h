// The screen-mode owner: turns the screen settings (FullScreen, ColorMode,
// Force43AspectMode, ScreenWidth, ScreenHeight) into a display mode of the
// DirectDraw component, falls back to a window with a dialog when no
// full-screen mode fits, and runs a hook before and after every change.
#pragma once
#include <cstdint>
#include <functional>

namespace kiv {

namespace platform {
class TWindow;
}

class TDDDD7;
class TDDSD7;

class TDirectXPack {
 public:
  // Form owns the fallback dialog (null: no owner).
  TDirectXPack(TDDDD7* dddd, TDDSD7* ddsd, const platform::TWindow* form = nullptr)
      : DDDD(dddd), DDSD(ddsd), Form(form) {}
  virtual ~TDirectXPack() = default;
  TDirectXPack(const TDirectXPack&) = delete;
  TDirectXPack& operator=(const TDirectXPack&) = delete;

  // The screen size at start-up becomes the full-screen target when it is
  // at least 320 x 240 and at most twice as wide as high; 800 x 600 until
  // then and otherwise.
  static void RecordDesktopSize(int32_t Width, int32_t Height);
  static int32_t DesktopWidth();
  static int32_t DesktopHeight();

  TDDDD7* DDDD;                   // not owned
  TDDSD7* DDSD;                   // not owned, kept for the owner
  const platform::TWindow* Form;  // not owned
  // The settings as they were when the mode was last applied.
  int32_t FullScreen = 0;
  int32_t ColorMode = 0;
  int32_t Force43AspectMode = 0;
  // The game screen's size as it was when the mode was last applied.
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  // Set by every change.
  bool Changed = false;
  // Called with nothing before and after every change of the screen mode.
  std::function<void()> OnBeforeChange;
  std::function<void()> OnAfterChange;

  // Whether the display can take frames: no change is running and the
  // component has a mode.
  virtual bool Ready() const;
  // Applies the screen settings; a full-screen wish that no mode offers
  // shows the "FullScreenError" dialog and ends in a window, with
  // FullScreen 0 stored in the settings. Returns true.
  virtual bool ApplyScreenMode();
  // FullScreen := FullScreen xor 1 in the settings, then ApplyScreenMode.
  virtual bool ToggleFullScreen();
  // The smallest offered mode of the target's shape (ratios compared to
  // hundredths) that holds the game screen; 0 x 0 when none.
  void ChooseFullScreenMode(int32_t& Width, int32_t& Height, int32_t TargetWidth, int32_t TargetHeight) const;

 private:
  bool ready_ = true;
};

}  // namespace kiv
