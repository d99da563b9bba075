/*
 * An in-memory window and display for tests. ProcessEvents drains the queue the test fills,
 * updates the input state and calls the handler. Run alternates one turn of events with one idle
 * call. Present copies each frame into a list the test inspects. Wake-ups and waits run on the
 * current clock, so time is controlled by the test's clock.
 */
#include "support/fakes/fake_window.h"

#include <cstring>

namespace kiv::platform {

void TFakeWindow::SetClientSize(int width, int height) {
  // In full screen the call resizes the buffer and leaves the windowed client size for when
  // windowed mode returns.
  if (fullScreen_) {
    bufferWidth_ = width, bufferHeight_ = height;
  } else {
    clientWidth_ = width, clientHeight_ = height;
  }
}

void TFakeWindow::GetClientSize(int& width, int& height) const {
  width = fullScreen_ ? bufferWidth_ : clientWidth_;
  height = fullScreen_ ? bufferHeight_ : clientHeight_;
}

void TFakeWindow::Center() {
  // Centres on the windowed client size. A 320 by 240 client on a 1280 by 1024 desktop lands at
  // 480, 392.
  left_ = (desktopWidth_ - clientWidth_) / 2;
  top_ = (desktopHeight_ - clientHeight_) / 2;
}

void TFakeWindow::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  if (active_) {
    active_ = false;
    // Losing activation releases every held key, so none stays down while inactive.
    input_.ReleaseAll();
    if (handler_) handler_->OnActiveChanged(false);
  }
}

void TFakeWindow::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  active_ = true;
  if (handler_) handler_->OnActiveChanged(true);
}

void TFakeWindow::ProcessEvents() {
  while (!queue_.empty()) {
    TEvent event = queue_.front();
    queue_.pop_front();
    // Frame marks are not counted as events.
    if (event.kind != TEventKind::FrameMark) ++events_;
    switch (event.kind) {
      case TEventKind::FrameMark:
        // The mark is consumed and stops this turn; the events after it wait for the next call.
        return;
      case TEventKind::Key:
        input_.SetKey(event.a, event.b != 0);
        break;
      case TEventKind::Move:
        input_.MoveCursor(event.a, event.b);
        break;
      case TEventKind::Wheel:
        input_.Wheel(event.a);
        if (handler_) handler_->OnMouseWheel(event.a);
        break;
      case TEventKind::Close:
        if (handler_) handler_->OnCloseRequest();
        break;
      case TEventKind::SystemQuit:
        if (handler_) handler_->OnSystemQuitRequest();
        break;
      case TEventKind::Active:
        active_ = event.a != 0;
        if (!active_) input_.ReleaseAll();
        if (handler_) handler_->OnActiveChanged(active_);
        break;
      case TEventKind::Paint:
        if (handler_) handler_->OnPaint();
        break;
    }
  }
}

bool TFakeWindow::WaitEvent(uint32_t timeoutMs) {
  ++waits_;
  if (!queue_.empty()) return true;
  TClock& clock = CurrentClock();
  const uint32_t now = clock.Now();
  // The difference is taken as signed 32 bits, so a wrapped clock still compares. A wake time
  // already passed gives a negative difference and ends the wait at once. Example: now 1000, wake
  // 1030 and time-out 50 sleep 30 and return true. A wake at 1100 with the same time-out sleeps
  // 50, returns false and stays pending.
  if (wakePending_ && static_cast<int64_t>(static_cast<int32_t>(wakeAt_ - now)) <= int64_t{timeoutMs}) {
    wakePending_ = false;
    if (static_cast<int32_t>(wakeAt_ - now) > 0) clock.Sleep(wakeAt_ - now);
    return true;
  }
  clock.Sleep(timeoutMs);
  return false;
}

void TFakeWindow::Run() {
  while (!terminated_) {
    ProcessEvents();
    // The idle limit is checked before each idle call; the default stops after 10000.
    if (terminated_ || (idleLimit_ >= 0 && idleCalls_ >= idleLimit_)) break;
    ++idleCalls_;
    // Without a handler the loop counts as done.
    bool done = handler_ ? handler_->OnIdle() : true;
    // With no work left and nothing queued, a real window would sleep for
    // ever; the fake ends the loop instead.
    if (done && queue_.empty()) break;
  }
}

bool TFakeWindow::SetMode(bool fullScreen, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  fullScreen_ = fullScreen;
  bufferWidth_ = width, bufferHeight_ = height;
  // Entering full screen keeps the windowed client size.
  if (!fullScreen) clientWidth_ = width, clientHeight_ = height;
  return true;
}

std::vector<TDisplayMode> TFakeWindow::DisplayModes() const {
  if (!modes_.empty()) return modes_;
  // Without modes set by the test, the desktop size is the single mode.
  return {{desktopWidth_, desktopHeight_, 32, 60}};
}

bool TFakeWindow::Present(const uint32_t* pixels, int width, int height, int pitch) {
  // The pitch is in bytes and must hold a row of 4-byte pixels: width 320 needs at least 1280.
  if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return false;
  TFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(&frame.pixels[size_t(y) * width],
                reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * pitch, size_t(width) * 4);
  frames_.push_back(std::move(frame));
  return true;
}

}  // namespace kiv::platform
