/*
 * Drives a scroll-bar widget as a script object: it resets the widget, reports its state, draws it
 * against the camera and feeds it the pointer, with the left button read from the input device.
 */
#include "objects/types/KivObjectDataScrollBar.h"

#include "objects/input/uInputDevice.h"

namespace kiv {

namespace {

// The input device's query "left mouse button down".
constexpr int32_t kLeftButtonDown = 0x40001;
// The shift state's flag of the held left button.
constexpr uint8_t kShiftLeftButton = 8;

}  // namespace

void TKivObjectDataScrollBar::Initialize() {
  TKivObjectDataCustom::Initialize();
  bar_->InitState();
}

std::string TKivObjectDataScrollBar::GetStateText() {
  const TScrollBarState& state = bar_->State();
  using std::to_string;
  return "xyza(" + to_string(state.X) + "," + to_string(state.Y) + "," + to_string(state.Z) + "," +
         to_string(state.Alpha) + ")file(" + state.ThumbFile + "," + state.TrackFile + ")show(" +
         (bar_->IsEnabled() ? "1" : "0") + ")";
}

void TKivObjectDataScrollBar::Draw(TARGB8888CellDraw* compositor, int32_t passMask) {
  bar_->Draw(compositor, passMask, -TransformX, -TransformY, TransformZoomX, TransformZoomY, TransformAngle);
}

void TKivObjectDataScrollBar::MouseInput(int32_t kindMask, uint8_t, int32_t x, int32_t y) {
  // The caller's shift state is discarded; with no input device the bar always gets 0, as if the
  // button were released.
  const uint8_t shift = Input && Input->TestKey(kLeftButtonDown) ? kShiftLeftButton : 0;
  bar_->MouseInput(kindMask, shift, x, y);
}

}  // namespace kiv
