#include "screens/KivConfigLib.h"

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/DirectXPackLib.h"

namespace kiv {

void TKivConfig::ApplyDisplayMode() {
  TDirectXPack* owner = ScreenModeOwner;
  if (!owner) return;
  const TSystemData& settings = SystemSettings;
  const bool fullScreen = settings.FullScreen == 1;
  // The size is compared as well: a game screen resized while the window
  // kept its old size would be drawn cut off or beside a black strip.
  if (!owner->Changed || settings.FullScreen != owner->FullScreen ||
      (fullScreen && settings.ColorMode != owner->ColorMode) ||
      (fullScreen && settings.Force43AspectMode != owner->Force43AspectMode) ||
      settings.ScreenWidth != owner->ScreenWidth || settings.ScreenHeight != owner->ScreenHeight)
    owner->ApplyScreenMode();
}

void ClearCaches() {
  // The data-file memory cache is the only one so far; the image and
  // decoded-sound caches are flushed here too once they exist.
  FlushDataFileCache();
}

}  // namespace kiv
