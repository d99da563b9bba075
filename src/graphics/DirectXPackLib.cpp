#include "graphics/DirectXPackLib.h"

namespace kiv {

void TDirectXPack::ToggleFullScreen() {
  if (OnBeforeChange) OnBeforeChange();
  FullScreen = FullScreen ? 0 : 1;
  if (OnAfterChange) OnAfterChange();
}

}  // namespace kiv
