/*
 * Turns the screen settings into a mode of the display component. ApplyScreenMode clamps the
 * stored sizes, then either sets a window or uses ChooseFullScreenMode to find a full-screen mode
 * and tests a colour depth for it. A full-screen wish that finds no mode is shown in a dialog, and
 * the loop runs again as a window. The desktop size is kept in file statics shared by every
 * instance and set through RecordDesktopSize. Ready is false while a change runs, and the hooks
 * run around it.
 */
#include "graphics/display/DirectXPackLib.h"

#include <vector>

#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "graphics/display/dddd7.h"

namespace kiv {

namespace {

// The full-screen target shape, 800 x 600 until RecordDesktopSize is called.
int32_t desktopWidth = 800;
int32_t desktopHeight = 600;

// The largest game screen side the settings may ask for.
constexpr int32_t MaxScreenSide = 4096;

}  // namespace

void TDirectXPack::RecordDesktopSize(int32_t Width, int32_t Height) {
  // For example, 1920 x 1080 (ratio 1.78) is kept, while 2560 x 1080 (ratio 2.37) and 300 x 200
  // both fall back to 800 x 600.
  if (Width >= 320 && Height >= 240 && double(Width) / double(Height) <= 2.0) {
    desktopWidth = Width;
    desktopHeight = Height;
  } else {
    desktopWidth = 800;
    desktopHeight = 600;
  }
}

int32_t TDirectXPack::DesktopWidth() {
  return desktopWidth;
}
int32_t TDirectXPack::DesktopHeight() {
  return desktopHeight;
}

bool TDirectXPack::Ready() const {
  // ready_ is false only while ApplyScreenMode runs.
  return ready_ && DDDD != nullptr && DDDD->Initialized();
}

void TDirectXPack::ChooseFullScreenMode(int32_t& Width, int32_t& Height, int32_t TargetWidth,
                                        int32_t TargetHeight) const {
  Width = 0;
  Height = 0;
  if (!DDDD || TargetWidth <= 0 || TargetHeight <= 0) return;
  std::vector<platform::TDisplayMode> modes;
  DDDD->EnumDisplayModes(TDDDD7::MaxDisplayModes, modes);
  if (modes.size() > size_t(TDDDD7::MaxDisplayModes)) modes.resize(TDDDD7::MaxDisplayModes);
  const float target = float(TargetWidth) / float(TargetHeight);
  // 0x1000000 is 4096 x 4096 pixels, so only modes of smaller area can win.
  int64_t best = 0x1000000;
  for (const platform::TDisplayMode& mode : modes) {
    if (mode.width <= 0 || mode.height <= 0) continue;
    const float ratio = float(mode.width) / float(mode.height);
    // Shapes match when the ratios agree once truncated to hundredths. 800/600 and 1024/768 both
    // give 133, while 1280/1024 gives 125 and is skipped.
    if (int32_t(target * 100.0f) != int32_t(ratio * 100.0f)) continue;
    if (mode.width < SystemSettings.ScreenWidth || mode.height < SystemSettings.ScreenHeight) continue;
    const int64_t area = int64_t{mode.width} * mode.height;
    if (area < best) {
      best = area;
      Width = mode.width;
      Height = mode.height;
    }
  }
}

bool TDirectXPack::ApplyScreenMode() {
  ready_ = false;
  if (OnBeforeChange) OnBeforeChange();
  // At most two passes run. A failed full-screen pass stores FullScreen 0, and the next pass takes
  // the window branch.
  for (;;) {
    // A game screen of no pixels cannot be shown: 0 is taken like any size
    // out of range.
    if (SystemSettings.ScreenWidth <= 0 || SystemSettings.ScreenWidth > MaxScreenSide)
      SystemSettings.ScreenWidth = 800;
    if (SystemSettings.ScreenHeight <= 0 || SystemSettings.ScreenHeight > MaxScreenSide)
      SystemSettings.ScreenHeight = 600;
    // Any non-zero value becomes 1, so the xor in ToggleFullScreen always flips between 0 and 1.
    if (SystemSettings.FullScreen != 0) SystemSettings.FullScreen = 1;
    if (!DDDD) break;
    if (SystemSettings.FullScreen == 0) {
      DDDD->SetWindowMode(SystemSettings.ScreenWidth, SystemSettings.ScreenHeight);
      break;
    }
    int32_t width = 0, height = 0;
    if (SystemSettings.Force43AspectMode != 0) {
      ChooseFullScreenMode(width, height, 800, 600);
    } else {
      ChooseFullScreenMode(width, height, desktopWidth, desktopHeight);
      // When the desktop's shape offers no mode, the 4:3 shape is tried.
      if (width == 0) ChooseFullScreenMode(width, height, 800, 600);
    }
    int32_t depth = 0;
    if (width != 0) {
      // ColorMode 1 tries 32 and then 24 bits; any other value tries 16 and then 15.
      const int32_t wide = SystemSettings.ColorMode == 1 ? 32 : 16;
      const int32_t narrow = SystemSettings.ColorMode == 1 ? 24 : 15;
      if (DDDD->TestDisplayMode(width, height, wide, 0))
        depth = wide;
      else if (DDDD->TestDisplayMode(width, height, narrow, 0))
        depth = narrow;
    }
    if (depth == 0) {
      ShowOneButtonDialog("", MessageTexts.Value("FullScreenError"), MessageTexts.Value("OK"), Form);
      SystemSettings.FullScreen = 0;
      continue;
    }
    DDDD->SetFullScreenMode(width, height, depth, 0, "");
    SystemSettings.FullScreen = 1;
    break;
  }
  ready_ = true;
  Changed = true;
  // These copies record what was applied, after any fallback to a window.
  FullScreen = SystemSettings.FullScreen;
  ColorMode = SystemSettings.ColorMode;
  Force43AspectMode = SystemSettings.Force43AspectMode;
  ScreenWidth = SystemSettings.ScreenWidth;
  ScreenHeight = SystemSettings.ScreenHeight;
  if (OnAfterChange) OnAfterChange();
  return true;
}

bool TDirectXPack::ToggleFullScreen() {
  SystemSettings.FullScreen ^= 1;
  return ApplyScreenMode();
}

}  // namespace kiv
