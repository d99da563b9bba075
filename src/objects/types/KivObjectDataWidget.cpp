/*
 * Forwards a widget-showing object's per-frame, pointer, save and reload calls to the widget the
 * subclass returns from ImageWidget. That widget is dereferenced each time without a check, so a
 * subclass must have it set from construction on. Initialize resets the base transform first, then
 * the widget.
 */
#include "objects/types/KivObjectDataWidget.h"

#include "objects/widgets/ImageLib.h"

namespace kiv {

void TKivObjectDataWidget::Initialize() {
  TKivObjectDataCustom::Initialize();
  ImageWidget()->Reset();
}

std::string TKivObjectDataWidget::GetStateText() {
  TImageLib& widget = *ImageWidget();
  const TImageState& state = widget.State();
  using std::to_string;
  // For example, a shown widget at (10,20), depth 3, alpha 255, with files a and b and motion 0
  // named idle gives "xyza(10,20,3,255)file(a,b)show(1)motion(0,idle)".
  return "xyza(" + to_string(state.X) + "," + to_string(state.Y) + "," + to_string(state.Z) + "," +
         to_string(state.Alpha) + ")file(" + state.Files[0] + "," + state.Files[1] + ")show(" +
         (widget.IsEnabled() ? "1" : "0") + ")motion(" + to_string(widget.GetMotion()) + "," +
         widget.GetMotionName() + ")";
}

bool TKivObjectDataWidget::SaveToStream(TStream& stream) {
  return ImageWidget()->SaveToStream(&stream);
}

bool TKivObjectDataWidget::LoadFromStream(TStream& stream) {
  ImageWidget()->LoadFromStream(&stream);
  return true;
}

void TKivObjectDataWidget::Update(int32_t kindMask, int32_t ms) { ImageWidget()->Update(kindMask, ms); }

bool TKivObjectDataWidget::AtRest() { return ImageWidget()->AtRest(); }

void TKivObjectDataWidget::Draw(TARGB8888CellDraw* compositor, int32_t passMask) {
  // The transform's offset is negated, so the widget is drawn shifted opposite to the camera.
  ImageWidget()->Draw(compositor, passMask, -TransformX, -TransformY, TransformZoomX, TransformZoomY,
                      TransformAngle);
}

void TKivObjectDataWidget::MouseInput(int32_t kindMask, uint8_t shiftState, int32_t x, int32_t y) {
  ImageWidget()->MouseInput(kindMask, shiftState, x, y);
}

void TKivObjectDataWidget::ReloadImages() { ImageWidget()->Reload(); }
void TKivObjectDataWidget::RememberImages() { ImageWidget()->StoreMotionState(); }
int32_t TKivObjectDataWidget::GetPriority() { return ImageWidget()->GetZ(); }

bool TKivObjectDataWidget::HitTest(int32_t kindMask, int32_t x, int32_t y) {
  return ImageWidget()->HitTest(kindMask, x, y);
}

// Any nonzero MouseOpaque counts as opaque.
bool TKivObjectDataWidget::IsMouseOpaque() { return ImageWidget()->State().MouseOpaque != 0; }

}  // namespace kiv
