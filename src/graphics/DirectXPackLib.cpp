/*
 * Toggles the DirectDraw component between window and full screen, reverting when reinitialising
 * fails, and runs the before and after hooks around the change.
 */
#include "graphics/DirectXPackLib.h"

#include "graphics/dddd7.h"

namespace kiv {

bool TDirectXPack::Ready() const { return DDDD != nullptr && DDDD->Initialized(); }

void TDirectXPack::ToggleFullScreen() {
  if (!DDDD) return;
  if (OnBeforeChange) OnBeforeChange();
  DDDD->FullScreen = !DDDD->FullScreen;
  if (!DDDD->TryInitialize()) {
    // Back to the mode that worked.
    DDDD->FullScreen = !DDDD->FullScreen;
    DDDD->TryInitialize();
  }
  // Records the mode actually in force, which after a failed switch is the old one.
  FullScreen = DDDD->FullScreen ? 1 : 0;
  if (OnAfterChange) OnAfterChange();
}

}  // namespace kiv
