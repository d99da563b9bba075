// The scroll-bar widget: a thumb on a track, two image widgets that stand
// for an integer value between 0 and a maximum. A held left button over the
// track drags the value; a change calls OnChange. The bar moves and fades as
// one piece with an animation of its own, and keeps its settings in a
// 706-byte record (ScrollBarLib_Record.h) saved raw, followed by the thumb's
// and the track's states.
//
// The thumb's centre travels between the track start and the track end,
// measured from the pictures: half a thumb in from each end of the track.
// The thumb counts as hit wherever the track is hit.
//
// A maximum below 1 (a damaged save) is no range: the thumb rests at the
// track start and every value is 0.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "objects/widgets/ScrollBarLib_Record.h"

namespace kiv {

class TARGB8888CellDraw;
class TImageLib;
class TSound;
class TStream;

// The layout measured from the pictures, in pixels (not saved).
struct TScrollBarLayout {
  int32_t TrackStart = 0, TrackEnd = 1;  // the thumb centre's range along the track
  int32_t ThumbWidth = 0, ThumbHeight = 0;
  int32_t TrackWidth = 0, TrackHeight = 0;
};

class TImageScrollBar {
 public:
  static constexpr size_t kRecordSize = scroll_bar_record::kSize;
  static constexpr int32_t kUserCount = TScrollBarState::kUserCount;
  // Updates during which a drag change stays reported.
  static constexpr int32_t kChangeFrames = 4;
  // How much deeper than the track the thumb is drawn.
  static constexpr int32_t kThumbDepth = 10;

  // Sound: the sound front both images play on (not owned; may be null).
  explicit TImageScrollBar(TSound* Sound = nullptr);
  virtual ~TImageScrollBar();
  TImageScrollBar(const TImageScrollBar&) = delete;
  TImageScrollBar& operator=(const TImageScrollBar&) = delete;

  // Between Start (progress 0) and Target (progress 1024) by easing mode
  // 0..6 at full curve strength, rounded to the nearest integer, ties to
  // even. Mode 6 shakes by a table random of -20..19 pixels that dies out.
  static int32_t Ease(int32_t Start, int32_t Target, int32_t Mode, int32_t Progress);

  // Back to a new bar: at (0, 0, 0), opaque, value 0 of 100, no pictures,
  // masks 255, easing mode 1, both images reset.
  void InitState();
  // Resets every setting, then loads the two pictures (file 1 of each
  // image). Always true: a picture that does not load leaves its image
  // empty.
  bool Load(const std::string& ThumbFile, const std::string& TrackFile, bool Vertical);

  // V clamped to 0..maximum; a change calls OnChange. The thumb is laid out
  // either way.
  void SetValue(int32_t V);
  // The same without OnChange.
  void SetValueQuiet(int32_t V);
  // Below 1 is ignored; the value is lowered to a smaller maximum.
  void SetMaximum(int32_t N);
  // The value the point gives along the track, when the input mask meets
  // KindMask and the track is hit there; a change sets the change marker.
  void SetValueFromPoint(int32_t KindMask, int32_t X, int32_t Y);
  void Drag(int32_t KindMask, int32_t X, int32_t Y) { SetValueFromPoint(KindMask, X, Y); }

  // Times of 0 or below take the target at once.
  void MoveTo(int32_t X, int32_t Y, int32_t Z, int32_t TimeMs);
  // From the previous target, not from the alpha shown.
  void FadeTo(int32_t Alpha, int32_t TimeMs);
  void SetMoveMode(uint8_t Mode) { state_.EaseMode = Mode; }
  // The bar's mask and the same mask on both images.
  void SetInputMask(int32_t Mask);
  void SetOutputMask(int32_t Mask);
  void SetMouseOpaque(bool On) { state_.MouseOpaque = On ? 1 : 0; }

  // Both images, thumb first, with their motions.
  void Enable();
  void Disable();
  // The thumb is enabled.
  bool IsEnabled() const;
  // The thumb, else the track.
  bool HitTest(int32_t KindMask, int32_t X, int32_t Y);

  // The same call on both images.
  void SetSoundChannel(int32_t Channel);
  void SetEffectChannel(int32_t Channel);
  void SetVolumeGroup(int32_t Group);

  // Both images again (after a display-mode change), then the layout.
  void Reload();
  void StoreMotionState();

  // One frame: the bar's move and fade, the layout, then the track's and
  // the thumb's own frames; the change marker counts down.
  void Update(int32_t KindMask, int32_t Ms);
  // The track, then the thumb over it, with the owner's transform.
  void Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY, float ZoomX,
            float ZoomY, float Angle);
  // The pointer for both images; a held left button drags the value.
  void MouseInput(int32_t KindMask, uint8_t ShiftState, int32_t X, int32_t Y);

  // The record, then the thumb's and the track's states. False for a null
  // stream or a state that could not be written whole.
  bool SaveToStream(TStream* Stream);
  // Resets, then reads the record and both images' states; a value outside
  // 0..maximum is clamped. False, the bar reset, when the record is cut
  // short.
  bool LoadFromStream(TStream* Stream);

  // The thumb and track sizes from their pictures.
  void MeasureLayout();
  // The track at the bar's position, the thumb at the value's place, at
  // once.
  void Layout();
  // The bar's alpha on both images, at once.
  void ApplyAlpha();

  int32_t UserInt(int32_t Index) const { return InRange(Index) ? state_.UserInts[size_t(Index)] : 0; }
  std::string UserText(int32_t Index) const { return InRange(Index) ? state_.UserTexts[size_t(Index)] : ""; }
  void SetUserInt(int32_t Index, int32_t Value) {
    if (InRange(Index)) state_.UserInts[size_t(Index)] = Value;
  }
  // Texts keep at most 64 bytes (cut at a character boundary).
  void SetUserText(int32_t Index, std::string_view Text);

  const TScrollBarState& State() const { return state_; }
  // The change counts as taken (a script asked for it).
  void ClearChangeMarker() { state_.ChangeMarker = 0; }
  const TScrollBarLayout& Measured() const { return layout_; }
  TImageLib& Thumb() { return *thumb_; }
  TImageLib& Track() { return *track_; }
  TSound* Sound() const { return sound_; }

  // Called only when assigned.
  std::function<void(TImageScrollBar* Sender)> OnChange;

 private:
  static bool InRange(int32_t Index) { return Index >= 0 && Index < kUserCount; }
  // V within 0..maximum; 0 when the maximum is below 1.
  int32_t ClampValue(int64_t V) const;

  TSound* sound_;
  TScrollBarState state_;
  TScrollBarLayout layout_;
  std::unique_ptr<TImageLib> thumb_;
  std::unique_ptr<TImageLib> track_;
};

}  // namespace kiv
