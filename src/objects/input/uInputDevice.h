// The keyboard and mouse device of the main window, polled once a frame.
//
// It keeps 272 key codes for this poll and the previous one, with the time
// each present hold began: 1, 2 and 4 are the left, right and middle mouse
// buttons, 240 and 241 the wheel turned up and down in this poll, every
// other code a Windows virtual-key code (the codes game scripts use). The
// cursor is kept in game pixels. Key bindings, menus, screens and the
// script's input commands ask it in one form, the key query:
//   bits 0..11   key code;
//   bits 12..15  modifiers that must be held, exactly: 0x1000 Ctrl,
//                0x2000 Alt, 0x4000 Shift;
//   bits 16..19  state: 0x00000 pushed at this poll, 0x10000 released at
//                this poll (for the mouse buttons only within 16 pixels of
//                where they were pushed), 0x20000 pushed or repeating,
//                0x30000 repeating (held 500 ms or more), 0x40000 down.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

namespace platform {
class TWindow;
}

class TInput {
 public:
  static constexpr int32_t kKeyCount = 272;
  static constexpr int32_t kLeftButton = 1;
  static constexpr int32_t kRightButton = 2;
  static constexpr int32_t kMiddleButton = 4;
  static constexpr int32_t kShift = 16;
  static constexpr int32_t kControl = 17;
  static constexpr int32_t kAlt = 18;
  static constexpr int32_t kWheelUp = 240;
  static constexpr int32_t kWheelDown = 241;

  // Parts of a key query.
  static constexpr int32_t kQueryCtrl = 0x1000;
  static constexpr int32_t kQueryAlt = 0x2000;
  static constexpr int32_t kQueryShift = 0x4000;
  static constexpr int32_t kPushed = 0x00000;
  static constexpr int32_t kReleased = 0x10000;
  static constexpr int32_t kPushedOrRepeating = 0x20000;
  static constexpr int32_t kRepeating = 0x30000;
  static constexpr int32_t kDown = 0x40000;

  // A button released this far or farther from where it was pushed (on
  // either axis) is no click.
  static constexpr int32_t kClickTolerance = 16;
  static constexpr uint32_t kRepeatDelay = 500;
  // After a reset (and when the window comes back to the foreground) no
  // key, button or wheel is read for this long, so that the click that
  // activated the window is not taken as input.
  static constexpr int32_t kStartGate = 250;

  // Bits of ShiftState.
  static constexpr uint8_t kStateShift = 1;
  static constexpr uint8_t kStateAlt = 2;
  static constexpr uint8_t kStateCtrl = 4;
  static constexpr uint8_t kStateLeft = 8;
  static constexpr uint8_t kStateRight = 16;
  static constexpr uint8_t kStateMiddle = 32;

  // The window is not owned and outlives the device; without one nothing is
  // ever down and the cursor stays at 0, 0.
  explicit TInput(platform::TWindow* window = nullptr);
  virtual ~TInput();
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  // Window pixels to game pixels: game = window / scale + offset. The
  // engine sets both before every Update.
  virtual void SetTransform(int32_t offsetX, int32_t offsetY, float scale);
  // The window area the cursor is kept in; no clipping when right equals
  // left or bottom equals top.
  virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The poll of this frame: keys, buttons, wheel and cursor.
  virtual void Update();
  // Forgets every key held, puts the cursor at the window's centre and
  // restarts the start gate.
  virtual void Reset();

  // Whether the key query holds at this poll.
  virtual bool TestKey(int32_t query);
  // The single tests, each on a key code with modifier bits.
  bool IsPushed(int32_t key) const;
  // Up now and down at the previous poll, wherever the cursor is.
  bool IsReleased(int32_t key) const;
  // Released, and for a mouse button within the click tolerance of its
  // press point.
  bool IsClicked(int32_t key) const;
  bool IsPushedOrRepeating(int32_t key) const;
  bool IsRepeating(int32_t key) const;
  bool IsDown(int32_t key) const;
  // The key queries that hold in a state now, as decimal texts: modifier
  // bits of the held Shift, Alt and Ctrl, plus the state, plus the code.
  // When none holds, the plain codes of the held Shift, Alt and Ctrl ("16",
  // "18", "17"). Empty for an unknown state.
  std::vector<std::string> GetPressedKeys(int32_t state) const;

  // A script's synthetic key press, seen by the next poll; it reaches only
  // this program's window. The modifiers of the query go down first and
  // up again after the key. Codes 240 and 241 turn the wheel by +1 or -1;
  // other codes go down (state 0x00000), up (0x10000) or down and up
  // (0x20000, 0x30000, 0x40000).
  void SendKey(int32_t query);
  // Moves the system cursor to a game position; the next poll reads it.
  virtual void SetCursorPos(int32_t x, int32_t y);
  // Whether the cursor may show at all; turning it on counts as a move.
  virtual void SetCursorVisible(bool visible);
  // Milliseconds without movement after which the cursor hides; 0 or less
  // never hides it.
  virtual void SetCursorHideDelay(int32_t ms);
  // How long polls without new input leave the device as it is: 0 while a
  // key or button is held (it repeats) or the start gate runs, else the
  // milliseconds until the cursor hides, or -1 for no limit.
  int32_t QuietMs() const;
  // Whether the screen cursor shows over the window now.
  bool CursorShown() const { return cursorShown_; }

  // ---- State of the last poll ----
  // The cursor in game pixels.
  int32_t CursorX = 0, CursorY = 0;
  // The wheel delta of this poll (the last wheel event before it decides).
  int32_t WheelDelta = 0;
  // kStateShift ... kStateMiddle.
  uint8_t ShiftState = 0;
  // Where the last mouse button was pushed, and how many pushes there were
  // since the reset.
  int32_t PressX = 0, PressY = 0;
  int32_t PressCount = 0;
  // As set through SetCursorVisible and SetCursorHideDelay.
  bool CursorVisible = true;
  int32_t CursorHideDelay = 10000;

 private:
  // The code of a query or key, 0..4095.
  static int32_t CodeOf(int32_t key) { return key & 0xFFF; }
  bool ModifiersMatch(int32_t key) const;
  bool DownNow(int32_t code) const { return code < kKeyCount && current_[size_t(code)] != 0; }
  bool DownBefore(int32_t code) const { return code < kKeyCount && previous_[size_t(code)] != 0; }
  void UpdateCursor();
  void UpdateCursorVisibility();
  bool ClipEmpty() const { return clipRight_ == clipLeft_ || clipBottom_ == clipTop_; }

  platform::TWindow* window_;
  int32_t receivedWheel_ = 0;
  int32_t clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;
  std::array<uint8_t, kKeyCount> current_{};
  std::array<uint8_t, kKeyCount> previous_{};
  std::array<uint32_t, kKeyCount> stamps_{};
  uint32_t lastPoll_ = 0;
  uint32_t thisPoll_ = 0;
  int32_t offsetX_ = 0, offsetY_ = 0;
  float scale_ = 1.0f;
  int32_t gate_ = 0;
  bool wasActive_ = false;
  // Milliseconds since the cursor last moved, never above the hide delay.
  int32_t idleTime_ = 0;
  bool cursorShown_ = true;
};

}  // namespace kiv
