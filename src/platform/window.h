// The engine's one main window: caption, size and place, showing and
// minimising, the event pump with its idle handler, and the keyboard and
// mouse state kept from the window's events. Close requests go to the
// engine; the window never closes on its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/display.h"

namespace kiv::platform {

// Key codes are Windows virtual-key codes (the codes game scripts use);
// the mouse buttons are keys too.
enum : int {
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkMButton = 0x04,
  kVkXButton1 = 0x05,
  kVkXButton2 = 0x06,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkLShift = 0xA0,
  kVkRShift = 0xA1,
  kVkLControl = 0xA2,
  kVkRControl = 0xA3,
  kVkLMenu = 0xA4,
  kVkRMenu = 0xA5,
};
constexpr int kKeyCount = 256;
// One notch of the mouse wheel.
constexpr int kWheelDelta = 120;

// What the engine does for its window; every call comes from inside the
// event pump on the window's thread.
class TWindowHandler {
 public:
  virtual ~TWindowHandler() = default;
  // Called once per turn of the pump while no event waits. Returning true
  // (no more idle work) lets the pump sleep until the next event; returning
  // false has it call again as soon as the waiting events are handled.
  virtual bool OnIdle() { return true; }
  // The close button. The window stays until the engine calls Terminate.
  virtual void OnCloseRequest() {}
  // The system ends the program (SIGINT, SIGTERM or SIGHUP: Ctrl-C in the
  // terminal, logout, shutdown, `kill`): nothing is to be asked, the
  // program is to shut down in order. Handlers that draw no line between
  // the two take it as a close request.
  virtual void OnSystemQuitRequest() { OnCloseRequest(); }
  // The window's contents were lost and the frame has been shown again.
  virtual void OnPaint() {}
  // The wheel turned: kWheelDelta per notch, positive away from the player.
  virtual void OnMouseWheel(int /*delta*/) {}
  virtual void OnActiveChanged(bool /*active*/) {}
};

class TWindow {
 public:
  virtual ~TWindow() = default;
  // Not owned; nullptr for none.
  virtual void SetHandler(TWindowHandler* handler) = 0;

  virtual void SetCaption(std::string_view sjisCaption) = 0;
  virtual std::string Caption() const = 0;  // Shift-JIS
  // The drawing area: the window's client area in window mode, the back
  // buffer in full screen. Cursor positions are in its pixels.
  virtual void SetClientSize(int width, int height) = 0;
  virtual void GetClientSize(int& width, int& height) const = 0;
  virtual void SetPosition(int left, int top) = 0;
  virtual void GetPosition(int& left, int& top) const = 0;
  // left := (desktop width - client width) div 2, top likewise.
  virtual void Center() = 0;
  virtual void Show() = 0;
  // Takes the window off the screen (and off the taskbar) until Show.
  virtual void Hide() = 0;
  virtual void BringToFront() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool IsVisible() const = 0;
  // Whether the window has the keyboard focus.
  virtual bool IsActive() const = 0;

  // Handles every waiting event, without idle calls.
  virtual void ProcessEvents() = 0;
  // Sleeps until an event waits (input, a window change, a quit signal) or
  // timeoutMs have passed, leaving the event for the next ProcessEvents;
  // true when one waits. A window without events of its own sleeps the
  // whole time on the current clock.
  virtual bool WaitEvent(uint32_t timeoutMs) {
    Sleep(timeoutMs);
    return false;
  }
  // How many events ProcessEvents has handled so far: a caller that saw
  // the count before can tell whether input came in between, even when
  // it was handled before the caller's next look at the queue.
  virtual uint64_t EventCount() const { return 0; }
  // The main loop: events, then the idle handler, until Terminate.
  virtual void Run() = 0;
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;

  // Keys down now, as the platform's keyboard-state table: byte per key
  // code, high bit set while down. A key pressed since the last call reads
  // as down even when it is already up again, so a tap shorter than a frame
  // is never lost.
  virtual void GetKeyboardState(uint8_t state[kKeyCount]) const = 0;
  virtual bool IsKeyDown(int key) const = 0;
  // The cursor in drawing-area pixels (its last position over the window).
  virtual void GetCursorPos(int& x, int& y) const = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  // The delta of the last wheel event since the last call (kWheelDelta per
  // notch, or what PostWheel gave); 0 when none came.
  virtual int TakeWheelDelta() = 0;
  // Input made by the engine itself (a script's synthetic key press). It
  // reaches only this window's own key and wheel state, never another
  // program, and is read like the window system's events.
  virtual void PostKey(int key, bool down) = 0;
  virtual void PostWheel(int delta) = 0;

  virtual TDisplay& Display() = 0;
  // The window system's id of the window (the X11 window), 0 when none;
  // dialogs use it to stay above the window.
  virtual uint64_t NativeHandle() const = 0;
};

// From now on SIGINT, SIGTERM and SIGHUP reach the handler of the window
// whose pump runs next as OnSystemQuitRequest (once); a SIGINT after the
// first of them ends the process at once (the player pressed Ctrl-C again
// while it shuts down). Called by the program before it opens its window.
void HandleQuitSignals();
// Whether one of those signals came and its request is not yet taken; true
// once per signal run.
bool TakeQuitSignal();
// Whether one of them came at all (message boxes open then close at once:
// the program is ending and asks nothing more).
bool QuitSignalArrived();

// The real window (hidden until Show). Nothing when the window system
// cannot start; `error` then says why.
std::unique_ptr<TWindow> CreateMainWindow(std::string* error = nullptr);

}  // namespace kiv::platform
