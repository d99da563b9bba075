// The image widget behind image, message, button, cursor and system
// objects, the scroll bar's parts, the transition layer's animation, the
// screens and the script thread's two wait icons. It plays one animation
// and adds a position, depth, zoom and alpha that move from a start to a
// target with an easing mode, an anchor, shown and enabled states with
// motions named after events ("*Enable", "*OnMouse" ...), a hit test, a
// hover and a collision rectangle, input and output masks, up to eight
// image files and eight in-memory images, user values, sixteen filter texts
// and a fixed record saved raw with a game (ImageLib_Record.h).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "objects/widgets/ImageLib_Record.h"

namespace kiv {

class TAnimationBMP;
class TARGB8888CellDraw;
class TMemoryStream;
class TSound;
class TStream;

class TImageLib {
 public:
  static constexpr int32_t kUserCount = TImageState::kUserCount;
  static constexpr int32_t kFileCount = TImageState::kFileCount;
  static constexpr int32_t kFilterCount = 16;
  // The shift state's flag of the held left mouse button.
  static constexpr uint8_t kLeftButton = 8;
  // Zooms and angles are kept in 2000ths (100 %, one turn).
  static constexpr int32_t kUnit = 2000;
  // The largest memory image a saved game may carry.
  static constexpr int64_t kMaxMemoryImageBytes = int64_t{256} << 20;

  // Sound: the sound front the animation plays its sounds on (not owned;
  // may be null).
  explicit TImageLib(TSound* Sound = nullptr);
  virtual ~TImageLib();
  TImageLib(const TImageLib&) = delete;
  TImageLib& operator=(const TImageLib&) = delete;

  // The value between Start (progress 0) and Target (progress 1024) by
  // easing mode 0..6 and curve strength 0..200, rounded to the nearest
  // integer, ties to even. NoShake leaves out mode 6's shake.
  // In line: every widget eases its move each frame, mostly one already
  // finished.
  static int32_t Ease(int32_t Start, int32_t Target, int32_t Progress, int32_t Strength, int32_t Mode,
                      bool NoShake) {
    if (Progress < 0) return Start;
    if (Progress > 1023) return Target;
    return EaseBetween(Start, Target, Progress, Strength, Mode, NoShake);
  }

  // Virtual operations, in the order the widget family overrides them.
  // Motion events from the pointer: "*OnMouseDown" / "*OnMouse" over the
  // widget, "*OffMouse" when it leaves.
  virtual void DispatchMouseEvent(uint8_t ShiftState);
  // Back to a new widget's state.
  virtual void Reset() { InitState(); }
  // One frame of Ms milliseconds: move, fade, advance the animation.
  virtual void Update(int32_t KindMask, int32_t Ms);
  // Whether further updates without input change nothing the widget shows
  // or reports: no move or fade under way, the animation still (below).
  // Widgets that do more per frame add their own part.
  virtual bool AtRest() const;
  // Queues the picture on the compositor; the offset, zooms and angle (in
  // turns) are the owner's transform.
  virtual void Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY,
                    float ZoomX, float ZoomY, float Angle);
  // Stores the pointer and, when enabled and the input mask meets
  // KindMask, dispatches the pointer's motion events.
  virtual void MouseInput(int32_t KindMask, uint8_t ShiftState, int32_t X, int32_t Y);
  virtual void EnableNow();
  virtual void DisableNow();
  virtual void Enable();
  virtual void Disable();
  virtual void StoreMotionState();
  // Loads the stored files again and re-applies the remembered state (after
  // a display-mode change).
  virtual void Reload();

  // Files 1..8 ("" for none); file 1 may also be "rect,x,y,w,h,colour".
  // Forced: load even when the files are the ones loaded. Restoring: memory
  // images of the same names are used and kept. False when file 1 cannot be
  // found or read; the widget is then cleared.
  // A "rect" text whose rectangle does not fit the animation's key fields
  // (RectFits) is refused without changing the widget (false).
  bool LoadImage(const std::array<std::string, kFileCount>& Files, bool ForceReload, bool Restoring);
  bool LoadImage(const std::string& File1, bool ForceReload = false) {
    return LoadImage({File1, "", "", "", "", "", "", ""}, ForceReload, false);
  }
  void FillRect(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Color);
  // Whether a filled rectangle fits the 16-bit position and size fields of
  // the key that shows it: x, y, width, height, right and bottom within
  // -32768..32767. Larger ones would wrap into other rectangles.
  static bool RectFits(int64_t X, int64_t Y, int64_t Width, int64_t Height);

  // Motions.
  virtual int32_t FindMotion(std::string_view Name);
  int32_t GetMotion() const;
  std::string GetMotionName() const;
  std::string GetMotionNameAt(int32_t Index) const;
  void SetMotion(int32_t Index, bool Force);
  // A name the animation lacks changes nothing.
  virtual void SetMotionByName(std::string_view Name, bool Force);

  // Animated values. Times of 0 or below take the targets at once.
  void MoveTo(int32_t X, int32_t Y, int32_t Z, int32_t ZoomXPercent, int32_t ZoomYPercent,
              int32_t AngleDegrees, int32_t TimeMs);
  void FadeTo(int32_t Alpha, int32_t TimeMs);
  void SetMoveMode(uint8_t Mode, int32_t Strength);

  // Geometry.
  void SetAlign(int32_t Horizontal, int32_t Vertical);
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // Which: 0 the left (top) edge, 1 the centre, 2 the right (bottom) edge,
  // at the move target.
  int32_t GetEdgeX(int32_t Which) const;
  int32_t GetEdgeY(int32_t Which) const;
  int32_t GetZ() const { return state_.MoveTarget[2]; }

  // Input.
  void SetInputMask(int32_t Mask) { state_.InputMask = Mask; }
  void SetOutputMask(int32_t Mask) { state_.OutputMask = Mask; }
  void SetClickPoint(int32_t X, int32_t Y);
  void SetHoverRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void SetCollisionRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void SetCollisionSize(int32_t Width, int32_t Height) { SetCollisionRect(0, 0, Width, Height); }
  bool HitTest(int32_t KindMask, int32_t X, int32_t Y);
  bool InHoverRect(int32_t KindMask, int32_t X, int32_t Y) const;
  bool IsEnabled() const { return state_.Enabled != 0; }
  bool IsShown() const { return state_.Shown != 0; }

  // Sound and clock.
  void SetVolume(int32_t Volume);
  void SetVolumeGroup(int32_t Group);
  void SetSoundChannel(int32_t Channel);
  void SetEffectChannel(int32_t Channel);
  // Negative becomes 0; 0 means 100 %.
  void SetLipSyncGain(int32_t Percent);
  void SetSoundSync(bool On, int32_t LoopStart, int32_t LoopLength);
  void SetSpeed(int32_t Percent);
  void SetPaused(bool Paused) { state_.Paused = Paused ? 1 : 0; }
  // Pointer input stops at a mouse-opaque widget.
  void SetMouseOpaque(bool Opaque) { state_.MouseOpaque = Opaque ? 1 : 0; }
  // The widget's place in tab navigation.
  void SetTabNumber(int32_t Number) { state_.TabNumber = Number; }

  // Memory images: Slot 0..7; a null stream drops the slot. The stream is
  // copied.
  void SetMemoryImage(int32_t Slot, const TMemoryStream* Stream, const std::string& Name);
  const TMemoryStream* MemoryImage(int32_t Slot) const;
  const std::string& MemoryImageName(int32_t Slot) const;
  // At least 3 characters, the first three "$$$".
  static bool IsMemoryName(std::string_view Name);

  // Filter text I goes to picture I of the animation's image list.
  void SetFilter(int32_t Index, const std::string& Text);
  const std::string& Filter(int32_t Index) const;
  void ApplyFilters();

  // Nothing for a null stream. LoadFromStream loads as much of a damaged
  // save as is sound and logs one error for it; the widget stays usable.
  // Widgets that save more (the message window) add their part after this
  // one. SaveToStream answers false when its part could not be written
  // whole (a text over 65535 bytes): the stream is then of no use.
  virtual bool SaveToStream(TStream* Stream);
  virtual void LoadFromStream(TStream* Stream);

  // The user values a button wait and the system buttons read.
  int32_t UserInt(int32_t Index) const { return InRange(Index) ? state_.UserInts[size_t(Index)] : 0; }
  std::string UserText(int32_t Index) const { return InRange(Index) ? state_.UserTexts[size_t(Index)] : ""; }
  void SetUserInt(int32_t Index, int32_t Value) {
    if (InRange(Index)) state_.UserInts[size_t(Index)] = Value;
  }
  // Texts keep at most 63 bytes (cut at a character boundary).
  void SetUserText(int32_t Index, std::string_view Text);

  const TImageState& State() const { return state_; }
  // Takes what Loaded read with LoadFromStream (its state, animation,
  // in-memory pictures and filters) without copying or loading it again;
  // Loaded is left as a reset widget. This widget keeps its sound front and
  // its hooks. For plain image widgets: the state a message window or a
  // button keeps beyond the image widget's is not taken.
  void TakeOver(TImageLib& Loaded);
  TAnimationBMP& Animation() { return *animation_; }
  const TAnimationBMP& Animation() const { return *animation_; }
  TSound* Sound() const { return sound_; }

  // Called only when assigned.
  std::function<void(TImageLib* Sender)> OnMotionChange;
  std::function<bool(int32_t KindMask, int32_t X, int32_t Y)> OnHitTest;
  std::function<void(int32_t& X, int32_t& Y)> OnGetMousePos;

 protected:
  // The defaults of a new widget.
  void InitState();
  TImageState state_;

 private:
  static bool InRange(int32_t Index) { return Index >= 0 && Index < kUserCount; }
  // The anchor's offsets at the current zoom.
  float AnchorX() const;
  float AnchorY() const;
  // InitState for an animation already cleared.
  void InitWidgetState();
  // ClearAnimation false leaves the animation to a load that clears it
  // first.
  void ClearImage(bool Restoring, bool ClearAnimation = true);
  std::unique_ptr<TMemoryStream> OpenFile(int32_t Index, const std::string& Name, bool Restoring);
  void ApplySoundSettings();
  float ClockFromSound() const;
  // Plays the first of the two motions the animation has (without force).
  void PlayFirstOf(std::string_view First, std::string_view Second);

  // Ease for a progress of 0..1023.
  static int32_t EaseBetween(int32_t Start, int32_t Target, int32_t Progress, int32_t Strength, int32_t Mode,
                             bool NoShake);

  TSound* sound_;
  std::unique_ptr<TAnimationBMP> animation_;
  std::array<std::unique_ptr<TMemoryStream>, kFileCount> memoryImages_;
  std::array<std::string, kFileCount> memoryNames_;
  std::string pendingMotion_;
  bool recordedEnabled_ = false;
  std::array<std::string, kFilterCount> filters_;
  // The owner's rotation, kept while it repeats.
  float cachedAngle_ = 0, cachedSin_ = 0, cachedCos_ = 1;
};

}  // namespace kiv
