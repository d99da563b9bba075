// The transition layer's frame: the scene rendered and presented through the
// thread's compositor.
#include "objects/KivGraphicLib.h"

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"

namespace kiv {

namespace {

// The scene layer zooms with the camera only below this depth, so that the
// frames and buttons of the interface stay in place.
constexpr int32_t SceneZoomDepthLimit = 1000;

}  // namespace

TKivGraphic::TKivGraphic() : compositor_(std::make_unique<TARGB8888CellDraw>()) {
  compositor_->SetSize(SystemSettings.ScreenWidth, SystemSettings.ScreenHeight);
}

TKivGraphic::~TKivGraphic() = default;

TARGB8888CellDraw* TKivGraphic::Compositor() {
  return compositor_.get();
}

void TKivGraphic::SetSize(int32_t Width, int32_t Height) {
  if (Width == compositor_->Width && Height == compositor_->Height) return;
  compositor_->SetSize(Width, Height);
  changed_ = true;
}

void TKivGraphic::Reset() {
  compositor_->Reset();
  backgroundColor_ = 0xFF000000;
  changed_ = true;
}

void TKivGraphic::Render(bool interlace, int32_t maxZ, float cameraX, float cameraY, float zoomX,
                         float zoomY) {
  compositor_->ZoomDepthLimit = SceneZoomDepthLimit;
  compositor_->Render(backgroundColor_, interlace, cameraX, cameraY, zoomX, zoomY, maxZ);
}

void TKivGraphic::Present(TDDDD7& target, int32_t x, int32_t y, bool interlace, bool whole) {
  compositor_->PresentToDirectDraw(target, x, y, interlace, whole || changed_);
  changed_ = false;
}

}  // namespace kiv
