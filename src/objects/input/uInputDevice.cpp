/*
 * Polls the main window once a frame into two key tables, this poll and the previous one, plus the
 * time each hold began, and answers key queries from them. Update resets on regaining focus and
 * always moves the cursor into game pixels. It reads keys and the wheel only once the start gate
 * has run out. Each test compares the two tables under the modifiers held. SetCursorPos maps game
 * pixels back to the window, and SendKey posts synthetic key and wheel events that a later poll
 * reads.
 */
#include "objects/input/uInputDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "platform/clock.h"
#include "platform/window.h"

namespace kiv {

namespace {

// Poll times are the multimedia timer's low 31 bits; differences are taken
// in the same width, so that they stay right when the timer wraps.
constexpr uint32_t kTimeMask = 0x7FFFFFFF;

uint32_t Now() {
  return platform::TimeGetTime() & kTimeMask;
}

uint32_t Since(uint32_t now, uint32_t then) {
  // A wrapped timer still gives the right gap: now 5, then 0x7FFFFFFE gives 0x80000007 masked to
  // 7.
  return (now - then) & kTimeMask;
}

// Nearest whole number, halves to even, kept inside 32 bits.
int32_t RoundToInt(double value) {
  // NaN is the one value unequal to itself; it gives 0 rather than reaching the clamp.
  if (!(value == value)) return 0;
  const double rounded = std::nearbyint(value);
  // The value is clamped before the cast because converting an out-of-range double to int is
  // undefined; 2.5 rounds to 2 and 3.5 to 4.
  return static_cast<int32_t>(
      std::clamp<double>(rounded, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The keyboard codes the poll reads; the others stay up.
bool IsReadCode(int32_t code) {
  // 240 and 241 lie outside both ranges, so only the wheel sets them.
  return (code >= 0 && code <= 19) || (code >= 27 && code <= 183);
}

// Shift, Ctrl and Alt and their left and right keys match a query whatever
// modifiers are held.
bool IsModifierKey(int32_t code) {
  return (code >= 16 && code <= 18) || (code >= 160 && code <= 165);
}

bool IsMouseButton(int32_t code) {
  return code == TInput::kLeftButton || code == TInput::kRightButton || code == TInput::kMiddleButton;
}

}  // namespace

TInput::TInput(platform::TWindow* window) : window_(window) {
  Reset();
}

TInput::~TInput() = default;

void TInput::SetTransform(int32_t offsetX, int32_t offsetY, float scale) {
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  scale_ = scale;
}

void TInput::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  clipLeft_ = left;
  clipTop_ = top;
  clipRight_ = right;
  clipBottom_ = bottom;
}

void TInput::Reset() {
  const uint32_t now = Now();
  lastPoll_ = now;
  thisPoll_ = now;
  int width = 0, height = 0;
  if (window_) window_->GetClientSize(width, height);
  CursorX = width / 2;
  CursorY = height / 2;
  PressCount = 0;
  PressX = CursorX;
  PressY = CursorY;
  ShiftState = 0;
  current_.fill(0);
  previous_.fill(0);
  // Every stamp starts at now, so no key reads as repeating at once after a reset.
  stamps_.fill(now);
  gate_ = kStartGate;
}

void TInput::Update() {
  const bool active = window_ && window_->IsActive();
  // Coming back to the foreground forgets what was held before and restarts the gate.
  if (active && !wasActive_) Reset();
  wasActive_ = active;
  // The window keeps the last wheel event; one that came while the window
  // was in the background is not the player's input to the game.
  if (window_) {
    const int delta = window_->TakeWheelDelta();
    // The delta waits in receivedWheel_ until the first poll past the gate; a later event replaces
    // it.
    if (delta != 0 && active) receivedWheel_ = delta;
  }

  const uint32_t now = Now();
  thisPoll_ = now;
  // The tables shift before the gate check, so while gated every key reads as up in both tables.
  previous_ = current_;
  current_.fill(0);
  const uint32_t elapsed = Since(now, lastPoll_);
  // The sum is taken in 64 bits and capped at the delay: with the default 10000 ms, 9800 + 300
  // gives 10000.
  idleTime_ = static_cast<int32_t>(std::min<int64_t>(int64_t{idleTime_} + elapsed, CursorHideDelay));
  UpdateCursorVisibility();
  // Gate 250 with polls 16 ms apart: after 15 polls 10 remains and input is still gated; the 16th
  // poll reads keys.
  if (elapsed > 0) gate_ = static_cast<int32_t>(std::max<int64_t>(int64_t{gate_} - elapsed, 0));
  // The window's key table is read at every poll, used or not: a press it
  // keeps for the next read (one shorter than a frame) must not outlive the
  // gate, or the click that brought the window forward would count after
  // all.
  uint8_t keys[platform::kKeyCount] = {};
  if (window_) window_->GetKeyboardState(keys);
  if (gate_ >= 1) {
    // The cursor is tracked even while gated.
    if (active) UpdateCursor();
    lastPoll_ = now;
    return;
  }

  if (active) UpdateCursor();

  if (receivedWheel_ > 0) current_[kWheelUp] = 1;
  if (receivedWheel_ < 0) current_[kWheelDown] = 1;
  WheelDelta = receivedWheel_;
  receivedWheel_ = 0;

  if (active) {
    for (int32_t code = 0; code < platform::kKeyCount; ++code)
      if (IsReadCode(code)) current_[size_t(code)] = keys[code] >> 7;
  }

  // A key keeps the time its present hold began.
  for (size_t code = 0; code < current_.size(); ++code)
    if (!(current_[code] && previous_[code])) stamps_[code] = now;

  ShiftState = 0;
  if (current_[kShift]) ShiftState |= kStateShift;
  if (current_[kAlt]) ShiftState |= kStateAlt;
  if (current_[kControl]) ShiftState |= kStateCtrl;
  if (current_[kLeftButton]) ShiftState |= kStateLeft;
  if (current_[kRightButton]) ShiftState |= kStateRight;
  if (current_[kMiddleButton]) ShiftState |= kStateMiddle;

  // IsPushed on a bare code needs no modifier held. A press made with Shift, Ctrl or Alt down
  // moves neither the press point nor the count.
  for (int32_t button : {kLeftButton, kRightButton, kMiddleButton}) {
    if (!IsPushed(button)) continue;
    PressX = CursorX;
    PressY = CursorY;
    ++PressCount;
  }
  lastPoll_ = now;
}

void TInput::UpdateCursor() {
  int x = 0, y = 0, width = 0, height = 0;
  window_->GetCursorPos(x, y);
  window_->GetClientSize(width, height);
  // The max with 0 keeps the upper bound valid for a window of zero size.
  x = std::clamp(x, 0, std::max(width - 1, 0));
  y = std::clamp(y, 0, std::max(height - 1, 0));
  if (!ClipEmpty()) {
    // Right and bottom are exclusive.
    x = std::min(std::max(x, clipLeft_), clipRight_ - 1);
    y = std::min(std::max(y, clipTop_), clipBottom_ - 1);
  }
  // A scale of 0 (or none at all) would send every point to infinity.
  const double scale = scale_ > 0 && std::isfinite(scale_) ? scale_ : 1.0;
  // Window x 300 at scale 1.5 with offset -40 gives 300 / 1.5 - 40 = 160.
  const int32_t gameX = RoundToInt(double(x) * (1.0 / scale) + offsetX_);
  const int32_t gameY = RoundToInt(double(y) * (1.0 / scale) + offsetY_);
  // Moving by one game pixel or more restarts the hide timer.
  if (std::abs(int64_t{gameX} - CursorX) >= 1 || std::abs(int64_t{gameY} - CursorY) >= 1) {
    idleTime_ = 0;
    UpdateCursorVisibility();
  }
  CursorX = gameX;
  CursorY = gameY;
}

void TInput::UpdateCursorVisibility() {
  if (!window_) return;
  bool show = true;
  // Outside the foreground the cursor always shows. Inside it, it hides once the idle time reaches
  // a positive delay.
  if (window_->IsActive()) show = CursorVisible && !(CursorHideDelay > 0 && idleTime_ >= CursorHideDelay);
  // The window is told only when the answer changes.
  if (show == cursorShown_) return;
  cursorShown_ = show;
  window_->SetCursorVisible(show);
}

void TInput::SetCursorVisible(bool visible) {
  if (visible != CursorVisible) {
    CursorVisible = visible;
    if (visible) idleTime_ = 0;
  }
  UpdateCursorVisibility();
}

void TInput::SetCursorHideDelay(int32_t ms) {
  if (ms == CursorHideDelay) return;
  CursorHideDelay = ms;
  // A lower delay caps the idle time already counted.
  idleTime_ = std::min(idleTime_, ms);
  UpdateCursorVisibility();
}

int32_t TInput::QuietMs() const {
  if (gate_ > 0) return 0;
  for (uint8_t down : current_)
    if (down) return 0;
  if (!window_ || !window_->IsActive() || !cursorShown_ || CursorHideDelay <= 0) return -1;
  // Delay 10000 with 4000 ms idle gives 6000.
  return std::max(CursorHideDelay - idleTime_, 0);
}

void TInput::SetCursorPos(int32_t x, int32_t y) {
  if (!window_) return;
  const double scale = scale_ > 0 && std::isfinite(scale_) ? scale_ : 1.0;
  int32_t clientX = RoundToInt(double(x) * scale - offsetX_);
  int32_t clientY = RoundToInt(double(y) * scale - offsetY_);
  if (!ClipEmpty()) {
    clientX = std::min(std::max(clientX, clipLeft_ + 1), clipRight_ - 1);
    clientY = std::min(std::max(clientY, clipTop_ + 1), clipBottom_ - 1);
  }
  window_->SetCursorPos(clientX, clientY);
}

bool TInput::ModifiersMatch(int32_t key) const {
  // A modifier key itself matches whatever modifiers are held.
  if (IsModifierKey(CodeOf(key))) return true;
  int32_t held = 0;
  if (ShiftState & kStateCtrl) held |= kQueryCtrl;
  if (ShiftState & kStateAlt) held |= kQueryAlt;
  if (ShiftState & kStateShift) held |= kQueryShift;
  // The match is exact: Ctrl+A (0x1041) fails while Ctrl and Shift are both held, because held is
  // 0x5000.
  return (key & 0xF000) == held;
}

bool TInput::IsPushed(int32_t key) const {
  const int32_t code = CodeOf(key);
  // Codes 272 to 4095 read as up in both tables, so they never hold.
  return ModifiersMatch(key) && DownNow(code) && !DownBefore(code);
}

bool TInput::IsReleased(int32_t key) const {
  const int32_t code = CodeOf(key);
  return ModifiersMatch(key) && !DownNow(code) && DownBefore(code);
}

bool TInput::IsClicked(int32_t key) const {
  if (!IsReleased(key)) return false;
  if (!IsMouseButton(CodeOf(key))) return true;
  // Pushed at x 100, a release at 115 is a click and one at 116 is not.
  return std::abs(int64_t{CursorX} - PressX) < kClickTolerance &&
         std::abs(int64_t{CursorY} - PressY) < kClickTolerance;
}

bool TInput::IsRepeating(int32_t key) const {
  const int32_t code = CodeOf(key);
  return ModifiersMatch(key) && DownNow(code) && Since(thisPoll_, stamps_[size_t(code)]) >= kRepeatDelay;
}

bool TInput::IsPushedOrRepeating(int32_t key) const {
  return IsPushed(key) || IsRepeating(key);
}

bool TInput::IsDown(int32_t key) const {
  return ModifiersMatch(key) && DownNow(CodeOf(key));
}

bool TInput::TestKey(int32_t query) {
  // Bits above 19 are ignored. A state nibble above 4 holds never.
  switch (query & 0xF0000) {
    case kPushed:
      return IsPushed(query);
    case kReleased:
      // This state alone applies the click tolerance. GetPressedKeys uses the plain release test
      // for the same state.
      return IsClicked(query);
    case kPushedOrRepeating:
      return IsPushedOrRepeating(query);
    case kRepeating:
      return IsRepeating(query);
    case kDown:
      return IsDown(query);
    default:
      return false;
  }
}

std::vector<std::string> TInput::GetPressedKeys(int32_t state) const {
  std::vector<std::string> keys;
  bool (TInput::*test)(int32_t) const = nullptr;
  switch (state) {
    case kPushed:
      test = &TInput::IsPushed;
      break;
    case kReleased:
      test = &TInput::IsReleased;
      break;
    case kPushedOrRepeating:
      test = &TInput::IsPushedOrRepeating;
      break;
    case kRepeating:
      test = &TInput::IsRepeating;
      break;
    case kDown:
      test = &TInput::IsDown;
      break;
    default:
      return keys;
  }
  int32_t modifiers = 0;
  if (current_[kShift]) modifiers += kQueryShift;
  if (current_[kAlt]) modifiers += kQueryAlt;
  if (current_[kControl]) modifiers += kQueryCtrl;
  for (int32_t code = 0; code < kKeyCount; ++code) {
    if (code == kShift || code == kControl || code == kAlt) continue;
    // Shift held and A pushed in state 0 gives 0x4000 + 0 + 65 = "16449". The left and right
    // modifier codes 160..165 are not skipped.
    if ((this->*test)(code)) keys.push_back(std::to_string(modifiers + state + code));
  }
  if (keys.empty()) {
    for (int32_t code : {kShift, kAlt, kControl})
      if (current_[size_t(code)]) keys.push_back(std::to_string(code));
  }
  return keys;
}

void TInput::SendKey(int32_t query) {
  if (!window_) return;
  // Ctrl, Alt and Shift in this order; they go up again in the reverse
  // order once the key is sent, so that no modifier stays held for good.
  // One the player holds already stays as it is.
  struct TModifier {
    int32_t bit;
    int key;
  };
  constexpr TModifier kModifiers[] = {{kQueryCtrl, kControl}, {kQueryAlt, kAlt}, {kQueryShift, kShift}};
  bool pressed[std::size(kModifiers)] = {};
  for (size_t i = 0; i < std::size(kModifiers); ++i) {
    // A modifier the player already holds is neither pressed nor released here.
    if (!(query & kModifiers[i].bit) || window_->IsKeyDown(kModifiers[i].key)) continue;
    window_->PostKey(kModifiers[i].key, true);
    pressed[i] = true;
  }

  const int32_t code = CodeOf(query);
  if (code == kWheelUp) {
    window_->PostWheel(1);
  } else if (code == kWheelDown) {
    window_->PostWheel(-1);
  } else {
    // Only the code's low 8 bits go to the window.
    const int key = query & 0xFF;
    switch (query & 0xF0000) {
      case kPushed:
        window_->PostKey(key, true);
        break;
      case kReleased:
        window_->PostKey(key, false);
        break;
      case kPushedOrRepeating:
      case kRepeating:
      case kDown:
        window_->PostKey(key, true);
        window_->PostKey(key, false);
        break;
      default:
        break;
    }
  }

  // The loop runs i = 2, 1, 0, releasing Shift, Alt, then Ctrl.
  for (size_t i = std::size(kModifiers); i-- > 0;)
    if (pressed[i]) window_->PostKey(kModifiers[i].key, false);
}

}  // namespace kiv
