// The thread's scene: the wait icons, the objects of layers 1 to 11 through
// the camera, and the transition layer's render of it all.
#include "engine/thread/KivScriptLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv {

// DrawScene passes zeros for position, zoom and angle, which DrawSceneAt takes as the sign to draw
// through the thread's camera.
void TKivScript::DrawScene(bool interlaced, bool waitIcons, int32_t depthLimit) {
  DrawSceneAt(*this, interlaced, waitIcons, depthLimit, 0, 0, 0, 0, 0);
}

void DrawSceneAt(TKivScript& thread, bool interlaced, bool waitIcons, int32_t depthLimit, float x, float y,
                 float zoomX, float zoomY, float angle) {
  TKivScriptParts& parts = thread.Parts();
  const TKivScriptState& state = thread.State();
  // The wait icons and objects draw into this layer's compositor, so without the layer nothing at
  // all is drawn.
  if (!parts.TransitionLayer) return;
  TARGB8888CellDraw* compositor = parts.TransitionLayer->Compositor();
  // View mode hides the wait icons whatever the caller asks.
  if (state.Mode == smView) waitIcons = false;
  if (waitIcons)
    for (auto& icon : parts.WaitIcons)
      if (icon) icon->Draw(compositor, state.DrawPassMask, 0, 0, 1.0f, 1.0f, 0);
  if (parts.ObjectManager) {
    // Only an all-zero x, y, zoomX and zoomY picks the camera; the angle is not tested, so an
    // angle passed with those zeros is replaced by the camera's. Without a camera, the zeros reach
    // the object manager unchanged.
    if (x == 0 && y == 0 && zoomX == 0 && zoomY == 0 && parts.Camera) {
      const TCameraTransform camera = parts.Camera->Transform();
      x = camera.X;
      y = camera.Y;
      zoomX = camera.ZoomX;
      zoomY = camera.ZoomY;
      angle = camera.Angle;
    }
    parts.ObjectManager->SetCamera(x, y, zoomX, zoomY, angle);
    parts.ObjectManager->Draw(compositor, state.DrawPassMask, true, kLayersScene);
  }
  // Render comes last, after the wait icons and the objects are in the compositor.
  parts.TransitionLayer->Render(interlaced, depthLimit, 0, 0, 1.0f, 1.0f);
}

}  // namespace kiv
