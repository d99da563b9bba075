// The button widget: a message window (so a caption can be typed on it)
// that a click reaches. It adds a checked state (a toggle or radio look), a
// locked state (shown but refusing clicks), a click marker that reports the
// last click for a few frames, and the rule that picks its look from its
// states, the pointer and the left button by motion name ("*OnCheck",
// "*OnLockOnMouse", "*OffLock" ...), falling back when the animation lacks a
// motion. Its 132-byte record follows the message window's state in a save.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "objects/widgets/MessageLib.h"

namespace kiv {

class TSound;
class TStream;

class TButtonLib : public TMessageLib {
 public:
  static constexpr size_t kRecordSize = 132;
  // Updates during which a click stays reported.
  static constexpr int32_t kClickFrames = 4;

  // Sound: the sound front its animation plays on (not owned; may be null).
  explicit TButtonLib(TSound* Sound = nullptr);
  ~TButtonLib() override;

  // The look from the states, the pointer and the held left button.
  void DispatchMouseEvent(uint8_t ShiftState) override;
  void Reset() override { ResetButton(); }
  // The message window's frame, then the click marker counts down.
  void Update(int32_t KindMask, int32_t Ms) override;
  // The message's part and no click marker counting down.
  bool AtRest() const override;

  // The message window's reset; not checked, not locked, no click.
  void ResetButton();
  // A change re-dispatches the pointer at once (no button held) and, for
  // the checked state, calls OnCheck or OnUncheck. The same value does
  // nothing.
  void SetChecked(uint8_t Flag);
  void SetLocked(uint8_t Flag);
  // A click at (X, Y): the pointer moves there; an enabled, unlocked button
  // whose input mask meets KindMask and that is hit plays "*OnClick" (or
  // "*OnCheckClick" when checked), sets the click marker, calls OnClick and
  // answers true. A click never changes the checked state.
  bool Click(int32_t KindMask, int32_t X, int32_t Y);

  bool IsChecked() const { return checked_ != 0; }
  bool IsLocked() const { return locked_ != 0; }
  // Updates left in which the last click is reported; above 0 means
  // "clicked lately".
  int32_t ClickMarker() const { return clickMarker_; }
  // The click counts as taken (a script asked for it).
  void ClearClickMarker() { clickMarker_ = 0; }
  // Keeps a click reported for Frames more updates (the "?bc" query lets
  // it run out at the next one).
  void SetClickMarker(int32_t Frames) { clickMarker_ = Frames; }

  // The lower-cased name begins with "*oncheck" / "*onlock".
  static bool IsCheckMotion(std::string_view Name);
  static bool IsLockMotion(std::string_view Name);

  // The message window's state, then the button record. Nothing for a null
  // stream; a record cut short leaves the button's states reset.
  bool SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream);

  // Called only when assigned.
  std::function<void(TButtonLib* Sender)> OnCheck;
  std::function<void(TButtonLib* Sender)> OnUncheck;
  std::function<void(TButtonLib* Sender)> OnClick;

 private:
  // The first of A, B the animation has, else C; none of them forced.
  void PlayFirstMotion(std::string_view A, std::string_view B, std::string_view C);
  // The saved record's fields, each bound to the member that holds it.
  static auto RecordFieldList();

  uint8_t checked_ = 0;  // any value but 0 counts as checked
  uint8_t locked_ = 0;
  int32_t clickMarker_ = 0;
};

}  // namespace kiv
