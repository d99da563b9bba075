/*
 * Implements the scroll bar as two image parts, a thumb and a track, driven by one saved state
 * record (state_) and a layout measured from the parts' pictures (layout_). MeasureLayout turns
 * the picture sizes into the thumb centre's range along the track. Layout then places both parts
 * at once from the state and that range, and ApplyAlpha copies the bar's alpha onto them. Update
 * advances the bar's own move and fade clocks, eases position and alpha, and lays out before
 * running each part's frame. Load and LoadFromStream begin with InitState, so a failed or partial
 * load leaves a fresh bar.
 */
#include "objects/widgets/ScrollBarLib.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/uMisc_Curves.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Stream.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

namespace {

// Coordinate sums are worked in 64 bits and brought back here, so a far position sticks at the
// int32 limit instead of wrapping.
int32_t Saturate(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// Nearest integer, ties to even, held within the 32-bit range.
int32_t RoundToInt(double V) {
  const double r = std::nearbyint(V);
  // A NaN is the only value unequal to itself; it answers 0 instead of reaching the clamp and
  // cast.
  if (!(r == r)) return 0;
  return static_cast<int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

// Progress 0..1024 of a clock that has Remaining of Duration ms left; a
// duration of 0 or below is finished.
int32_t Progress(int32_t Remaining, int32_t Duration) {
  if (Duration < 1) return 1024;
  // Remaining 250 of Duration 1000 gives 1024 - 256000 / 1000 = 768. A Remaining above Duration
  // goes below 0, which Ease treats as the start.
  return Saturate(1024 - int64_t{Remaining} * 1024 / Duration);
}

// Remaining - Ms, not below 0.
int32_t CountDown(int32_t Remaining, int32_t Ms) {
  // Remaining 30, Ms 50 gives 0; the 64-bit difference keeps a negative Ms from overflowing.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Remaining} - Ms, 0, INT32_MAX));
}

// Puts a part at (X, Y, Z) at once, unzoomed and unturned. A part already
// standing there is left as it is: placing it again would change nothing
// but the record of where its last move began, and a loaded bar, laid out
// again, must save the record it loaded.
void PlacePart(TImageLib& Part, int32_t X, int32_t Y, int32_t Z) {
  const TImageState& s = Part.State();
  constexpr int32_t unit = TImageLib::kUnit;
  // Zoom and angle are checked at both index 0 and index 2 of their arrays.
  const bool there = s.MoveRemaining == 0 && s.X == X && s.Y == Y && s.Z == Z &&
                     s.MoveTarget == std::array<int32_t, 3>{X, Y, Z} && s.ZoomX[0] == unit &&
                     s.ZoomX[2] == unit && s.ZoomY[0] == unit && s.ZoomY[2] == unit && s.Angle[0] == 0 &&
                     s.Angle[2] == 0;
  if (!there) Part.MoveTo(X, Y, Z, 100, 100, 0, 0);
}

// Shows a part at Alpha at once; a part shown so with no fade under way is
// left as it is, for the same reason.
void ShowPart(TImageLib& Part, int32_t Alpha) {
  const TImageState& s = Part.State();
  if (s.FadeRemaining != 0 || s.Alpha != Alpha || s.FadeTarget != Alpha) Part.FadeTo(Alpha, 0);
}

}  // namespace

TImageScrollBar::TImageScrollBar(TSound* Sound)
    : sound_(Sound), thumb_(std::make_unique<TImageLib>(Sound)), track_(std::make_unique<TImageLib>(Sound)) {
  // The thumb is hit wherever the track is.
  TImageLib* track = track_.get();
  thumb_->OnHitTest = [track](int32_t KindMask, int32_t X, int32_t Y) {
    return track->HitTest(KindMask, X, Y);
  };
  // InitState resets and measures the parts, so it must run after thumb_ and track_ exist.
  InitState();
}

TImageScrollBar::~TImageScrollBar() = default;

int32_t TImageScrollBar::Ease(int32_t Start, int32_t Target, int32_t Mode, int32_t Progress) {
  // Progress outside 0..1023 answers the end points exactly, so no easing curve sees it.
  if (Progress < 0) return Start;
  if (Progress > 1023) return Target;
  if (Mode != 6) return TImageLib::Ease(Start, Target, Progress, 100, Mode, true);
  const float t = static_cast<float>(Progress) / 1024.0f;
  const float eased = CurveEaseOut(static_cast<float>(Start), static_cast<float>(Target), t, 1.0f);
  // The shake shrinks linearly with t: at progress 512 it spans half the range it has at 0.
  const float shake = static_cast<float>(TableRandom(40) - 20) * (1 - t);
  return RoundToInt(double(eased + shake));
}

int32_t TImageScrollBar::ClampValue(int64_t V) const {
  // Without a range every value collapses to 0, and the thumb stays at the track start.
  if (state_.Maximum < 1) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(V, 0, state_.Maximum));
}

void TImageScrollBar::InitState() {
  state_ = TScrollBarState();
  state_.Alpha = 255;
  state_.Maximum = 100;
  SetInputMask(255);
  SetOutputMask(255);
  FadeTo(255, 0);
  SetMoveMode(1);
  MoveTo(0, 0, 0, 0);
  thumb_->Reset();
  track_->Reset();
  // The reset images have no pictures: nothing stays measured from the old
  // ones.
  MeasureLayout();
}

bool TImageScrollBar::Load(const std::string& ThumbFile, const std::string& TrackFile, bool Vertical) {
  InitState();
  // Vertical must be set before MeasureLayout, which picks the axis from it.
  state_.Vertical = Vertical ? 1 : 0;
  thumb_->LoadImage(ThumbFile);
  track_->LoadImage(TrackFile);
  state_.ThumbFile = FitRecordText(ThumbFile, TScrollBarState::kFileLength);
  state_.TrackFile = FitRecordText(TrackFile, TScrollBarState::kFileLength);
  MeasureLayout();
  return true;
}

void TImageScrollBar::MeasureLayout() {
  TScrollBarLayout& m = layout_;
  m.ThumbWidth = thumb_->GetWidth();
  m.ThumbHeight = thumb_->GetHeight();
  m.TrackWidth = track_->GetWidth();
  m.TrackHeight = track_->GetHeight();
  if (state_.Vertical) {
    // Vertical, thumb 20 high, track 200 high: the centre runs from 10 to 190.
    m.TrackStart = m.ThumbHeight / 2;
    m.TrackEnd = Saturate(int64_t{m.TrackHeight} - m.ThumbHeight / 2);
  } else {
    m.TrackStart = m.ThumbWidth / 2;
    m.TrackEnd = Saturate(int64_t{m.TrackWidth} - m.ThumbWidth / 2);
  }
  // Keeps TrackEnd - TrackStart at 1 or more, so the division in SetValueFromPoint never divides
  // by zero, even with no pictures.
  if (m.TrackStart >= m.TrackEnd) m.TrackEnd = Saturate(int64_t{m.TrackStart} + 1);
}

void TImageScrollBar::Layout() {
  const TScrollBarState& s = state_;
  const TScrollBarLayout& m = layout_;
  PlacePart(*track_, s.X, s.Y, s.Z);
  // The thumb centre's place along the track; a bar without range keeps it
  // at the start.
  int64_t p = m.TrackStart;
  // TrackStart 10, TrackEnd 190, value 50 of 100: p = 10 + 180 * 50 / 100 = 100. The division
  // truncates toward zero.
  if (s.Maximum >= 1) p += (int64_t{m.TrackEnd} - m.TrackStart) * ClampValue(s.Value) / s.Maximum;
  int64_t x, y;
  if (s.Vertical) {
    // Across the track the thumb is centred: a 40-wide track and a 20-wide thumb put it 10 in.
    x = int64_t{s.X} + (int64_t{m.TrackWidth} - m.ThumbWidth) / 2;
    y = int64_t{s.Y} + p - m.ThumbHeight / 2;
  } else {
    x = int64_t{s.X} + p - m.ThumbWidth / 2;
    y = int64_t{s.Y} + (int64_t{m.TrackHeight} - m.ThumbHeight) / 2;
  }
  PlacePart(*thumb_, Saturate(x), Saturate(y), Saturate(int64_t{s.Z} + kThumbDepth));
}

void TImageScrollBar::ApplyAlpha() {
  ShowPart(*thumb_, state_.Alpha);
  ShowPart(*track_, state_.Alpha);
}

void TImageScrollBar::SetValue(int32_t V) {
  const int32_t v = ClampValue(V);
  if (v == state_.Value) {
    Layout();
    return;
  }
  state_.Value = v;
  Layout();
  // OnChange runs after Layout, so the handler sees the thumb already in its new place.
  if (OnChange) OnChange(this);
}

void TImageScrollBar::SetValueQuiet(int32_t V) {
  state_.Value = ClampValue(V);
  Layout();
}

void TImageScrollBar::SetMaximum(int32_t N) {
  if (N < 1) return;
  state_.Maximum = N;
  // Lowering the maximum from 100 to 50 moves a value of 80 down to 50, without calling OnChange.
  state_.Value = ClampValue(state_.Value);
  Layout();
}

void TImageScrollBar::SetValueFromPoint(int32_t KindMask, int32_t X, int32_t Y) {
  const TScrollBarState& s = state_;
  if (!(s.InputMask & KindMask) || !track_->HitTest(KindMask, X, Y)) return;
  int32_t v = 0;
  if (s.Maximum >= 1) {
    const int64_t d = s.Vertical ? int64_t{Y} - s.Y : int64_t{X} - s.X;
    // Horizontal, 100 pixels past the bar's X, TrackStart 10, TrackEnd 190, maximum 100: q = 90 *
    // 100 / 180 = 50. Points before the start answer 0 and points past the end answer the maximum.
    const double q = double(d - layout_.TrackStart) * double(s.Maximum) /
                     double(int64_t{layout_.TrackEnd} - layout_.TrackStart);
    v = q <= 0 ? 0 : q >= double(s.Maximum) ? s.Maximum : static_cast<int32_t>(std::nearbyint(q));
  }
  // A drag that lands on the same value sets no change marker.
  if (v == s.Value) return;
  SetValue(v);
  // Set after SetValue returns; Update counts it down, so the change stays visible for
  // kChangeFrames frames unless ClearChangeMarker takes it first.
  state_.ChangeMarker = kChangeFrames;
}

void TImageScrollBar::MoveTo(int32_t X, int32_t Y, int32_t Z, int32_t TimeMs) {
  TScrollBarState& s = state_;
  // The move starts from the position shown now, so a move begun in the middle of another one
  // carries on from where the bar is.
  s.MoveStart = {s.X, s.Y, s.Z};
  s.MoveTarget = {X, Y, Z};
  const int32_t time = std::max(TimeMs, 0);
  if (time == 0) {
    s.X = X;
    s.Y = Y;
    s.Z = Z;
  }
  // With time 0, Progress sees a duration below 1 and answers 1024, so Update keeps the bar at its
  // target.
  s.MoveRemaining = s.MoveDuration = time;
  Layout();
}

void TImageScrollBar::FadeTo(int32_t Alpha, int32_t TimeMs) {
  TScrollBarState& s = state_;
  s.FadeStart = s.FadeTarget;
  s.FadeTarget = Alpha;
  const int32_t time = std::max(TimeMs, 0);
  // A timed fade leaves Alpha alone here; Update eases it from FadeStart over the following
  // frames.
  if (time == 0) s.Alpha = Alpha;
  s.FadeRemaining = s.FadeDuration = time;
  ApplyAlpha();
}

void TImageScrollBar::SetInputMask(int32_t Mask) {
  state_.InputMask = Mask;
  thumb_->SetInputMask(Mask);
  track_->SetInputMask(Mask);
}

void TImageScrollBar::SetOutputMask(int32_t Mask) {
  state_.OutputMask = Mask;
  thumb_->SetOutputMask(Mask);
  track_->SetOutputMask(Mask);
}

void TImageScrollBar::Enable() {
  thumb_->Enable();
  track_->Enable();
}

void TImageScrollBar::Disable() {
  thumb_->Disable();
  track_->Disable();
}

bool TImageScrollBar::IsEnabled() const {
  return thumb_ && thumb_->IsEnabled();
}

bool TImageScrollBar::HitTest(int32_t KindMask, int32_t X, int32_t Y) {
  return thumb_->HitTest(KindMask, X, Y) || track_->HitTest(KindMask, X, Y);
}

void TImageScrollBar::SetSoundChannel(int32_t Channel) {
  thumb_->SetSoundChannel(Channel);
  track_->SetSoundChannel(Channel);
}

void TImageScrollBar::SetEffectChannel(int32_t Channel) {
  thumb_->SetEffectChannel(Channel);
  track_->SetEffectChannel(Channel);
}

void TImageScrollBar::SetVolumeGroup(int32_t Group) {
  thumb_->SetVolumeGroup(Group);
  track_->SetVolumeGroup(Group);
}

void TImageScrollBar::Reload() {
  thumb_->Reload();
  track_->Reload();
  MeasureLayout();
}

void TImageScrollBar::StoreMotionState() {
  thumb_->StoreMotionState();
  track_->StoreMotionState();
  MeasureLayout();
}

void TImageScrollBar::Update(int32_t KindMask, int32_t Ms) {
  TScrollBarState& s = state_;
  s.MoveRemaining = CountDown(s.MoveRemaining, Ms);
  int32_t progress = Progress(s.MoveRemaining, s.MoveDuration);
  s.X = Ease(s.MoveStart[0], s.MoveTarget[0], s.EaseMode, progress);
  s.Y = Ease(s.MoveStart[1], s.MoveTarget[1], s.EaseMode, progress);
  // Depth goes linearly in every mode.
  s.Z = RoundToInt(double(s.MoveStart[2]) + (double(s.MoveTarget[2]) - s.MoveStart[2]) * progress / 1024);

  s.FadeRemaining = CountDown(s.FadeRemaining, Ms);
  progress = Progress(s.FadeRemaining, s.FadeDuration);
  // Alpha always eases by mode 1, whatever move mode is set.
  s.Alpha = Ease(s.FadeStart, s.FadeTarget, 1, progress);

  // The parts are placed and shown before their own Update, so each part's frame starts from the
  // bar's new position and alpha.
  Layout();
  ApplyAlpha();
  track_->Update(KindMask, Ms);
  thumb_->Update(KindMask, Ms);
  if (s.ChangeMarker > 0) --s.ChangeMarker;
}

void TImageScrollBar::Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY,
                           float ZoomX, float ZoomY, float Angle) {
  track_->Draw(Compositor, PassMask, OffsetX, OffsetY, ZoomX, ZoomY, Angle);
  thumb_->Draw(Compositor, PassMask, OffsetX, OffsetY, ZoomX, ZoomY, Angle);
}

void TImageScrollBar::MouseInput(int32_t KindMask, uint8_t ShiftState, int32_t X, int32_t Y) {
  track_->MouseInput(KindMask, ShiftState, X, Y);
  thumb_->MouseInput(KindMask, ShiftState, X, Y);
  // The drag applies only after both parts have had the input, and only while the left button is
  // held.
  if ((state_.InputMask & KindMask) && (ShiftState & TImageLib::kLeftButton))
    SetValueFromPoint(KindMask, X, Y);
}

void TImageScrollBar::SetUserText(int32_t Index, std::string_view Text) {
  // Indexes outside 0..kUserCount - 1 are ignored.
  if (InRange(Index)) state_.UserTexts[size_t(Index)] = FitRecordText(Text, TScrollBarState::kUserTextLength);
}

bool TImageScrollBar::SaveToStream(TStream* Stream) {
  if (!Stream) return false;
  TFixedRecord record(kRecordSize);
  EncodeScrollBarState(state_, record.Bytes());
  // The && stops at the first failed write. The order (record, thumb, track) is the order
  // LoadFromStream reads.
  return record.WriteTo(*Stream) && thumb_->SaveToStream(Stream) && track_->SaveToStream(Stream);
}

bool TImageScrollBar::LoadFromStream(TStream* Stream) {
  // The reset comes first, so a null or short stream still leaves a fresh bar behind.
  InitState();
  if (!Stream) return false;
  TFixedRecord record(kRecordSize);
  if (!record.ReadFrom(*Stream)) return false;
  DecodeScrollBarState(record.Bytes(), state_);
  // A value beyond the maximum (or any value of a bar without range) would
  // put the thumb off its track.
  state_.Value = ClampValue(state_.Value);
  // What the parts' loads return is not checked: once the record has been read, the answer is
  // true.
  thumb_->LoadFromStream(Stream);
  track_->LoadFromStream(Stream);
  // The pictures change with the loaded parts, so the measuring has to come before Layout, which
  // places the thumb from it.
  MeasureLayout();
  Layout();
  ApplyAlpha();
  return true;
}

}  // namespace kiv
