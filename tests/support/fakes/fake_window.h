// A window for tests: no window system, a display that records every frame
// presented, and input played from a queue the test fills.
#pragma once
#include <deque>
#include <vector>

#include "platform/input_state.h"
#include "platform/window.h"

namespace kiv::platform {

class TFakeWindow final : public TWindow, public TDisplay {
 public:
  struct TFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // rows without gaps
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  };

  enum class TEventKind { Key, Move, Wheel, Close, SystemQuit, Active, Paint, FrameMark };
  struct TEvent {
    TEventKind kind;
    int a = 0;  // key code, x, wheel delta, active flag
    int b = 0;  // down flag, y
  };

  TFakeWindow() = default;

  // ---- the test's side ----
  void PushKey(int key, bool down) { queue_.push_back({TEventKind::Key, key, down}); }
  // A mouse button pressed or released at a point.
  void PushButton(int key, bool down, int x, int y) {
    PushMove(x, y);
    PushKey(key, down);
  }
  void PushMove(int x, int y) { queue_.push_back({TEventKind::Move, x, y}); }
  void PushWheel(int delta) { queue_.push_back({TEventKind::Wheel, delta}); }
  void PushClose() { queue_.push_back({TEventKind::Close}); }
  // The system ends the program (a signal).
  void PushSystemQuit() { queue_.push_back({TEventKind::SystemQuit}); }
  void PushActive(bool active) { queue_.push_back({TEventKind::Active, active}); }
  void PushPaint() { queue_.push_back({TEventKind::Paint}); }
  // Ends one turn of the pump: the events after it wait for the next idle call.
  void PushFrameMark() { queue_.push_back({TEventKind::FrameMark}); }
  size_t PendingEvents() const { return queue_.size(); }
  // Run stops after this many idle calls (so a test never hangs); < 0: no limit.
  void SetIdleLimit(int limit) { idleLimit_ = limit; }
  int IdleCalls() const { return idleCalls_; }

  const std::vector<TFrame>& Frames() const { return frames_; }
  void SetDesktop(int width, int height) { desktopWidth_ = width, desktopHeight_ = height; }
  void SetDisplayModes(std::vector<TDisplayMode> modes) { modes_ = std::move(modes); }
  bool CursorVisible() const { return cursorVisible_; }
  // Raised by BringToFront.
  int RaiseCount() const { return raised_; }
  // The window system sends an event at that time of the current clock: a
  // WaitEvent that would sleep past it ends there (the test queues what
  // came once it returns).
  void WakeAt(uint32_t time) {
    wakeAt_ = time;
    wakePending_ = true;
  }
  // The WaitEvent calls so far.
  int Waits() const { return waits_; }

  // ---- TWindow ----
  void SetHandler(TWindowHandler* handler) override { handler_ = handler; }
  void SetCaption(std::string_view sjisCaption) override { caption_ = sjisCaption; }
  std::string Caption() const override { return caption_; }
  void SetClientSize(int width, int height) override;
  void GetClientSize(int& width, int& height) const override;
  void SetPosition(int left, int top) override { left_ = left, top_ = top; }
  void GetPosition(int& left, int& top) const override { left = left_, top = top_; }
  void Center() override;
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  void BringToFront() override { ++raised_; }
  void Minimize() override;
  void Restore() override;
  bool IsMinimized() const override { return minimized_; }
  bool IsVisible() const override { return visible_; }
  bool IsActive() const override { return active_; }
  void ProcessEvents() override;
  // At once while events are queued; else sleeps on the current clock up to
  // the time of WakeAt or the time-out.
  bool WaitEvent(uint32_t timeoutMs) override;
  uint64_t EventCount() const override { return events_; }
  void Run() override;
  void Terminate() override { terminated_ = true; }
  bool Terminated() const override { return terminated_; }
  void GetKeyboardState(uint8_t state[kKeyCount]) const override { input_.Fill(state); }
  bool IsKeyDown(int key) const override { return input_.IsDown(key); }
  void GetCursorPos(int& x, int& y) const override { x = input_.CursorX(), y = input_.CursorY(); }
  void SetCursorPos(int x, int y) override { input_.MoveCursor(x, y); }
  void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
  int TakeWheelDelta() override { return input_.TakeWheel(); }
  void PostKey(int key, bool down) override { input_.SetKey(key, down); }
  void PostWheel(int delta) override { input_.Wheel(delta); }
  TDisplay& Display() override { return *this; }
  uint64_t NativeHandle() const override { return 0; }

  // ---- TDisplay ----
  bool SetMode(bool fullScreen, int width, int height) override;
  bool IsFullScreen() const override { return fullScreen_; }
  int BufferWidth() const override { return bufferWidth_; }
  int BufferHeight() const override { return bufferHeight_; }
  void GetDesktopSize(int& width, int& height) const override {
    width = desktopWidth_, height = desktopHeight_;
  }
  std::vector<TDisplayMode> DisplayModes() const override;
  bool Present(const uint32_t* pixels, int width, int height, int pitch) override;

 private:
  TWindowHandler* handler_ = nullptr;
  std::deque<TEvent> queue_;
  std::vector<TFrame> frames_;
  std::vector<TDisplayMode> modes_;
  TInputState input_;
  std::string caption_ = "MainWindow";
  int clientWidth_ = 320, clientHeight_ = 240;
  int bufferWidth_ = 320, bufferHeight_ = 240;
  int left_ = 0, top_ = 0;
  int desktopWidth_ = 1280, desktopHeight_ = 1024;
  bool visible_ = false, minimized_ = false, active_ = true, fullScreen_ = false;
  bool cursorVisible_ = true, terminated_ = false;
  int raised_ = 0;
  int idleLimit_ = 10000;
  uint32_t wakeAt_ = 0;
  bool wakePending_ = false;
  int waits_ = 0;
  uint64_t events_ = 0;
  int idleCalls_ = 0;
};

}  // namespace kiv::platform
