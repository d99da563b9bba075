// The thread's scene: the wait icons, the objects of layers 1 to 11 through
// the camera, and the transition layer's render of it all.
#include "engine/thread/KivScriptLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv {

void TKivScript::DrawScene(bool interlaced, bool waitIcons, int32_t depthLimit) {
  Draw(interlaced, waitIcons, depthLimit, 0, 0, 0, 0, 0);
}

void TKivScript::Draw(bool interlaced, bool waitIcons, int32_t depthLimit, float x, float y, float zoomX,
                      float zoomY, float angle) {
  if (!parts_.TransitionLayer) return;
  TARGB8888CellDraw* compositor = parts_.TransitionLayer->Compositor();
  if (state_.Mode == smView) waitIcons = false;
  if (waitIcons)
    for (auto& icon : parts_.WaitIcons)
      if (icon) icon->Draw(compositor, state_.DrawPassMask, 0, 0, 1.0f, 1.0f, 0);
  if (parts_.ObjectManager) {
    if (x == 0 && y == 0 && zoomX == 0 && zoomY == 0 && parts_.Camera) {
      const TCameraTransform camera = parts_.Camera->Transform();
      x = camera.X;
      y = camera.Y;
      zoomX = camera.ZoomX;
      zoomY = camera.ZoomY;
      angle = camera.Angle;
    }
    parts_.ObjectManager->SetCamera(x, y, zoomX, zoomY, angle);
    parts_.ObjectManager->Draw(compositor, state_.DrawPassMask, true, kLayersScene);
  }
  parts_.TransitionLayer->Render(interlaced, depthLimit, 0, 0, 1.0f, 1.0f);
}

}  // namespace kiv
