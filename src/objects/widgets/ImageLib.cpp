/*
 * Drives one animated picture widget: an owned TAnimationBMP plus a TImageState holding position,
 * zoom, angle, fade, pointer, rectangles and sound settings. Scripts set targets through MoveTo,
 * FadeTo and the setters. Each Update counts down the move and fade clocks, eases the state toward
 * its targets, advances the animation, registers a collision area and reports motion changes. Draw
 * then places the animation around the screen centre, with the caller's extra offset, zoom and
 * angle. Pointer input picks motions by name, and Reload rebuilds the animation from the kept file
 * names, the recorded enabled state and the recorded motion.
 */
#include "objects/widgets/ImageLib.h"

#include <algorithm>
#include <cmath>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Curves.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

// Nearest integer, ties to even, held within the 32-bit range.
int32_t RoundToInt(float V) {
  // A NaN compares unequal to itself and gives 0; infinities and huge values are clamped before
  // the cast, whose result would otherwise be undefined.
  const double r = std::nearbyint(double(V));
  if (!(r == r)) return 0;
  return static_cast<int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

// Progress 0..1024 of a clock that has Remaining of Duration ms left; a
// duration of 0 or below is finished.
int32_t Progress(int32_t Remaining, int32_t Duration) {
  if (Duration < 1) return 1024;
  // With 250 ms left of 1000, the result is 1024 - 256 = 768; the 64-bit product keeps Remaining *
  // 1024 from overflowing on long clocks.
  return static_cast<int32_t>(1024 - int64_t{Remaining} * 1024 / Duration);
}

// Remaining - Ms, not below 0.
int32_t CountDown(int32_t Remaining, int32_t Ms) {
  // Worked in 64 bits so that the subtraction cannot overflow; a negative Ms raises Remaining
  // instead of lowering it.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Remaining} - Ms, 0, INT32_MAX));
}

// The anchor part of a size: none, half (toward zero) or all of it.
int64_t AnchorPart(int64_t Size, int32_t Align) {
  // Align 1 gives Size / 2 (a 101-pixel size gives 50), Align 2 the whole size, and any other
  // value 0.
  return Align == 1 ? Size / 2 : Align == 2 ? Size : 0;
}

int32_t Saturate(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

}  // namespace

TImageLib::TImageLib(TSound* Sound) : sound_(Sound), animation_(std::make_unique<TAnimationBMP>()) {
  // The animation plays its sounds on the same front whose channel counts the widget state uses.
  animation_->SoundFront = Sound;
  // The animation has just been cleared by its own constructor, and a clear
  // keeps the sound front: clearing it again would only build the same
  // empty animation data anew for every widget made.
  InitWidgetState();
}

TImageLib::~TImageLib() = default;

int32_t TImageLib::EaseBetween(int32_t Start, int32_t Target, int32_t Progress, int32_t Strength,
                               int32_t Mode, bool NoShake) {
  // Progress 0..1024 becomes t in 0..1, and Strength in percent becomes s, so a strength of 100 is
  // 1.0.
  const float t = static_cast<float>(Progress) / 1024.0f;
  const float s = static_cast<float>(Strength) * 0.01f;
  const float a = static_cast<float>(Start), b = static_cast<float>(Target);
  float v;
  switch (Mode) {
    // Mode 0 and unknown modes jump straight to the target.
    case 0:
      return Target;
    case 1:
      v = CurveLinearStep(a, b, t, s);
      break;
    case 2:
      v = CurveBSpline(a, a, b, b, t, s);
      break;
    case 3:
      v = CurveEaseOut(a, b, t, s);
      break;
    case 4:
      v = CurveEaseIn(a, b, t, s);
      break;
    case 5:
      v = CurveHermite(a, a, b, b, t, 1.0f, 1.0f, s);
      break;
    case 6:
      v = CurveEaseOut(a, b, t, s);
      if (!NoShake) {
        // A shake of up to 20 s pixels that dies out.
        const float r = TableRandomFloat(40 * s);
        v += (r - 20 * s) * (1 - t);
      }
      break;
    default:
      return Target;
  }
  return RoundToInt(v);
}

void TImageLib::InitState() {
  // Full reset; the constructor calls InitWidgetState alone, because its animation is freshly
  // cleared.
  animation_->Clear();
  InitWidgetState();
}

void TImageLib::InitWidgetState() {
  state_ = TImageState();
  TImageState& s = state_;
  // The pointer starts far outside the screen, zooms at kUnit (100%), fully opaque, at 100% speed
  // and with full input and output masks.
  s.PointerX = s.PointerY = -10000;
  s.ZoomX = s.ZoomY = {kUnit, kUnit, kUnit};
  s.Alpha = s.FadeStart = s.FadeTarget = 255;
  s.EaseMode = 1;
  s.Volume = 255;
  s.LipSyncGain = 100;
  s.VolumeGroup = 2;
  s.InputMask = s.OutputMask = 255;
  s.Speed = 100;
  s.CurveStrength = 0;
  if (sound_) {
    // Default channels are counted from the end of each pool: the stream channel is the
    // second-to-last (16 channels give 14), and the effect base sits four from the end. Without a
    // sound front they keep the defaults.
    if (TSSound* streams = sound_->Streams()) s.StreamChannel = streams->ChannelCount() - 2;
    if (TDSound* statics = sound_->Statics()) s.EffectChannel = statics->ChannelCount() - 4;
  }
  for (auto& f : filters_) f.clear();
  // Every file slot is emptied; the sound settings are then pushed to the animation and the motion
  // state recorded, so a Reload right after starts from this reset state.
  for (int32_t i = 0; i < kFileCount; ++i) SetMemoryImage(i, nullptr, "");
  ApplySoundSettings();
  StoreMotionState();
}

void TImageLib::ApplySoundSettings() {
  TAnimationBMP& a = *animation_;
  a.Volume = state_.Volume;
  a.VolumeGroup = state_.VolumeGroup;
  a.StreamChannel = state_.StreamChannel;
  a.EffectChannelBase = state_.EffectChannel;
  a.Speed = static_cast<float>(state_.Speed) / 100.0f;
  // A lip-sync gain of 0 is read as 100%.
  a.LipSyncGain = static_cast<float>(state_.LipSyncGain == 0 ? 100 : state_.LipSyncGain) / 100.0f;
}

// Most widgets are anchored at their top-left corner: their size is not
// looked up every frame.
float TImageLib::AnchorX() const {
  // Align 1 anchors at the centre and 2 at the far edge, scaled by the current zoom: a 200-pixel
  // image at zoom 2 kUnit, centred, has an anchor of 100 * 2 = 200.
  if (state_.AlignX != 1 && state_.AlignX != 2) return 0;
  return static_cast<float>(AnchorPart(GetWidth(), state_.AlignX)) * static_cast<float>(state_.ZoomX[0]) /
         kUnit;
}

float TImageLib::AnchorY() const {
  if (state_.AlignY != 1 && state_.AlignY != 2) return 0;
  return static_cast<float>(AnchorPart(GetHeight(), state_.AlignY)) * static_cast<float>(state_.ZoomY[0]) /
         kUnit;
}

float TImageLib::ClockFromSound() const {
  TSSound* streams = sound_ ? sound_->Streams() : nullptr;
  // The stream position of the widget's channel, or 0 with no sound front or stream pool.
  int64_t p = streams ? streams->GetPositionMs(state_.StreamChannel) : 0;
  const int64_t length = state_.SyncLoopLength, start = state_.SyncLoopStart;
  // Positions fold into the loop: start 1000, length 4000 and position 9500 give 8500 % 4000 +
  // 1000 = 1500. A position less than one length before the start comes out unchanged, and the max
  // below keeps the clock from going negative.
  if (length > 0) p = (p - start) % length + start;
  return static_cast<float>(std::max<int64_t>(p, 0));
}

void TImageLib::Update(int32_t /*KindMask*/, int32_t Ms) {
  TImageState& s = state_;
  // The animation's data is fetched while the move and fade are worked out.
  if (s.Shown) animation_->Prefetch();
  // Move.
  s.MoveRemaining = CountDown(s.MoveRemaining, Ms);
  int32_t progress = Progress(s.MoveRemaining, s.MoveDuration);
  const int32_t strength = s.CurveStrength, mode = s.EaseMode;
  s.X = Ease(s.MoveStart[0], s.MoveTarget[0], progress, strength, mode, false);
  s.Y = Ease(s.MoveStart[1], s.MoveTarget[1], progress, strength, mode, false);
  // Depth, zoom and angle never shake; only X and Y take mode 6's shake.
  s.Z = Ease(s.MoveStart[2], s.MoveTarget[2], progress, strength, mode, true);
  s.ZoomX[0] = Ease(s.ZoomX[1], s.ZoomX[2], progress, strength, mode, true);
  s.ZoomY[0] = Ease(s.ZoomY[1], s.ZoomY[2], progress, strength, mode, true);
  s.Angle[0] = Ease(s.Angle[1], s.Angle[2], progress, strength, mode, true);
  // Fade, always linear.
  s.FadeRemaining = CountDown(s.FadeRemaining, Ms);
  progress = Progress(s.FadeRemaining, s.FadeDuration);
  s.Alpha = Ease(s.FadeStart, s.FadeTarget, progress, 100, 1, true);

  if (!s.Shown) return;
  const float scaleX = static_cast<float>(s.ZoomX[0]) / kUnit,
              scaleY = static_cast<float>(s.ZoomY[0]) / kUnit;
  // The animation is placed at the anchored position, without the offset and zoom the caller later
  // gives to Draw.
  const float px = static_cast<float>(s.X) - AnchorX(), py = static_cast<float>(s.Y) - AnchorY();
  const float z = static_cast<float>(s.Z);
  const intptr_t tag = reinterpret_cast<intptr_t>(this);
  // A paused widget advances by 0 ms. A sound-synced one passes the stream clock with the flag
  // set, and any other passes the frame's elapsed time.
  if (s.Paused)
    animation_->Update(0, false, px, py, z, scaleX, scaleY, 0, tag);
  else if (s.SoundSync)
    animation_->Update(ClockFromSound(), true, px, py, z, scaleX, scaleY, 0, tag);
  else
    animation_->Update(static_cast<float>(Ms), false, px, py, z, scaleX, scaleY, 0, tag);

  const auto& c = s.Collision;
  // A collision rectangle of zero width or height registers nothing. Its corners are scaled by the
  // current zoom from the anchored position and listed top-left, top-right, bottom-right,
  // bottom-left.
  if (c[0] != c[2] && c[1] != c[3]) {
    TCollusionRecord record;
    const float left = px + static_cast<float>(c[0]) * scaleX, right = px + static_cast<float>(c[2]) * scaleX;
    const float top = py + static_cast<float>(c[1]) * scaleY, bottom = py + static_cast<float>(c[3]) * scaleY;
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    std::copy(xs, xs + 4, record.X);
    std::copy(ys, ys + 4, record.Y);
    record.Depth = z;
    record.Animation = record.Updater = animation_.get();
    animation_->AddHitArea(record);
  }

  const int32_t current = animation_->CurrentMotion();
  // Fires once per change of the animation's current motion, whatever caused it; hidden widgets
  // return earlier and report nothing.
  if (current != s.ReportedMotion && OnMotionChange) OnMotionChange(this);
  s.ReportedMotion = current;
}

void TImageLib::Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY,
                     float ZoomX, float ZoomY, float Angle) {
  const TImageState& s = state_;
  // Nothing is drawn when the output mask misses the pass, when the widget is hidden, when it has
  // no first file or when it is fully transparent.
  if (!(s.OutputMask & PassMask) || !s.Shown || s.Files[0].empty() || s.Alpha == 0) return;
  const bool hasHover = s.Hover[0] != s.Hover[2] && s.Hover[1] != s.Hover[3];
  // A hover rectangle limits drawing to frames when the pointer is inside it, tested with the pass
  // mask as the input kind.
  if (hasHover && !InHoverRect(PassMask, s.PointerX, s.PointerY)) return;
  // The caller's zoom and rotation act around the screen centre: the position is taken relative to
  // it, scaled, rotated, then moved back.
  const float cx = static_cast<float>(SystemSettings.ScreenWidth / 2);
  const float cy = static_cast<float>(SystemSettings.ScreenHeight / 2);
  float u = (static_cast<float>(s.X) - AnchorX() + OffsetX - cx) * ZoomX;
  float v = (static_cast<float>(s.Y) - AnchorY() + OffsetY - cy) * ZoomY;
  // Angle is in turns (radians = Angle * 2 * pi), so a whole number is a full turn and skips the
  // rotation.
  if (Angle != std::trunc(Angle)) {
    // Sine and cosine are cached for the last angle, so a steady rotation costs no trigonometry
    // per frame.
    if (Angle != cachedAngle_) {
      const double radians = double(Angle) * 2 * 3.14159265;
      cachedSin_ = static_cast<float>(std::sin(radians));
      cachedCos_ = static_cast<float>(std::cos(radians));
      cachedAngle_ = Angle;
    }
    const float ru = u * cachedCos_ - v * cachedSin_, rv = u * cachedSin_ + v * cachedCos_;
    u = ru;
    v = rv;
  }
  const int32_t opacity = std::clamp(s.Alpha, 0, 255);
  // The widget's own zoom is multiplied into the caller's zoom; the opacity is the current alpha
  // held to 0..255.
  animation_->DrawEx(Compositor, opacity, u + cx, v + cy, static_cast<float>(s.Z), -1, 0xFFFFFF, 0,
                     ZoomX * static_cast<float>(s.ZoomX[0]) / kUnit,
                     ZoomY * static_cast<float>(s.ZoomY[0]) / kUnit, Angle, 0);
}

void TImageLib::MouseInput(int32_t KindMask, uint8_t ShiftState, int32_t X, int32_t Y) {
  state_.PointerX = X;
  state_.PointerY = Y;
  // The pointer is recorded even for a disabled widget or an ignored input kind, so later hit and
  // hover tests see where it is.
  if (state_.Enabled && (state_.InputMask & KindMask)) DispatchMouseEvent(ShiftState);
}

// When neither motion exists, the current motion keeps playing.
void TImageLib::PlayFirstOf(std::string_view First, std::string_view Second) {
  if (FindMotion(First) >= 0)
    SetMotionByName(First, false);
  else if (FindMotion(Second) >= 0)
    SetMotionByName(Second, false);
}

void TImageLib::DispatchMouseEvent(uint8_t ShiftState) {
  if (OnGetMousePos) OnGetMousePos(state_.PointerX, state_.PointerY);
  // Every kind bit is passed, so any input kind in the mask lets the hit test run.
  if (HitTest(0xFFFFFF, state_.PointerX, state_.PointerY)) {
    if (ShiftState & kLeftButton)
      PlayFirstOf("*OnMouseDown", "*OnMouse");
    else
      PlayFirstOf("*OnMouse", "*OnMouse");
    return;
  }
  const std::string current = SjisLowerCase(GetMotionName());
  // Leaving the area plays *OffMouse only after a hover look; any other motion keeps playing.
  if (current == "*onmouse" || current == "*onmousedown") PlayFirstOf("*OffMouse", "*OffMouse");
}

void TImageLib::EnableNow() {
  state_.Shown = 1;
  state_.Enabled = 1;
}

void TImageLib::DisableNow() {
  state_.Shown = 0;
  state_.Enabled = 0;
}

void TImageLib::Enable() {
  const bool wasEnabled = state_.Enabled != 0;
  EnableNow();
  // *Enable plays only on a change from disabled, forced so that it restarts even when it is
  // already the current motion.
  if (!wasEnabled) SetMotionByName("*Enable", true);
}

void TImageLib::Disable() {
  if (state_.Enabled) {
    // A shown widget with a *Disable motion stays visible while that motion plays, but stops
    // taking input at once. SetMotion runs before Enabled drops, so it does not hide the widget.
    if (state_.Shown && FindMotion("*Disable") >= 0) {
      SetMotionByName("*Disable", false);
      state_.Enabled = 0;
    } else {
      DisableNow();
    }
  } else if (!state_.Shown) {
    DisableNow();
  }
  // Not enabled but shown: a "*Disable" motion is playing.
}

void TImageLib::StoreMotionState() {
  recordedEnabled_ = state_.Enabled != 0;
  pendingMotion_ = GetMotionName();
}

void TImageLib::Reload() {
  // Taken as copies, so that they stay as recorded whatever LoadImage changes.
  const std::array<std::string, kFileCount> files = state_.Files;
  const std::string pending = pendingMotion_;
  const bool enabled = recordedEnabled_;
  // Pictures held in memory (a frozen scene, a save's thumbnail) are loaded
  // from the copies kept, not opened again: their pseudo-file would now
  // give another picture, or none.
  LoadImage(files, true, true);
  if (enabled)
    Enable();
  else
    DisableNow();
  if (pending.empty()) return;
  // A recorded name made of digits, with at most one leading minus, is a motion number: "12" sets
  // motion 12, while names such as "*OnMouse" are looked up.
  const bool number =
      std::all_of(pending.begin(), pending.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (pending.size() > 1 && pending[0] == '-' &&
       std::all_of(pending.begin() + 1, pending.end(), [](char c) { return c >= '0' && c <= '9'; }));
  // Digit strings longer than 10 characters are looked up as names.
  if (number && pending.size() <= 10)
    SetMotion(static_cast<int32_t>(std::stol(pending)), true);
  else
    SetMotionByName(pending, true);
}

int32_t TImageLib::FindMotion(std::string_view Name) {
  return animation_->FindMotion(std::string(Name));
}

int32_t TImageLib::GetMotion() const {
  return animation_->CurrentMotion();
}

std::string TImageLib::GetMotionName() const {
  return GetMotionNameAt(animation_->CurrentMotion());
}

std::string TImageLib::GetMotionNameAt(int32_t Index) const {
  std::string name;
  animation_->GetMotionName(Index, name);
  return name;
}

void TImageLib::SetMotion(int32_t Index, bool Force) {
  // Negative indexes, such as FindMotion's answer for a missing name, are ignored.
  if (Index < 0) return;
  if (Index == animation_->CurrentMotion() && !Force) return;
  // Setting a motion on a disabled widget also hides it.
  if (!state_.Enabled) DisableNow();
  animation_->SetMotion(Index);
  // The animation's own answer is kept, not Index.
  state_.Motion = animation_->CurrentMotion();
}

void TImageLib::SetMotionByName(std::string_view Name, bool Force) {
  SetMotion(FindMotion(Name), Force);
}

void TImageLib::MoveTo(int32_t X, int32_t Y, int32_t Z, int32_t ZoomXPercent, int32_t ZoomYPercent,
                       int32_t AngleDegrees, int32_t TimeMs) {
  TImageState& s = state_;
  // A move starts from the current eased values, so a new move given in the middle of another goes
  // on from where the widget is.
  s.MoveStart = {s.X, s.Y, s.Z};
  s.MoveTarget = {X, Y, Z};
  s.ZoomX[1] = s.ZoomX[0];
  s.ZoomY[1] = s.ZoomY[0];
  s.Angle[1] = s.Angle[0];
  // Percent and degrees become fractions of kUnit: 150% gives 1.5 kUnit, and 90 degrees a quarter
  // kUnit.
  s.ZoomX[2] = RoundToInt(static_cast<float>(double(ZoomXPercent) / 100 * kUnit));
  s.ZoomY[2] = RoundToInt(static_cast<float>(double(ZoomYPercent) / 100 * kUnit));
  s.Angle[2] = RoundToInt(static_cast<float>(double(AngleDegrees) / 360 * kUnit));
  const int32_t time = std::max(TimeMs, 0);
  // A zero or negative time jumps at once, and Update's Progress then reports 1024 for the zero
  // duration.
  if (time == 0) {
    s.X = X;
    s.Y = Y;
    s.Z = Z;
    s.ZoomX[0] = s.ZoomX[2];
    s.ZoomY[0] = s.ZoomY[2];
    s.Angle[0] = s.Angle[2];
  }
  s.MoveRemaining = s.MoveDuration = time;
}

void TImageLib::FadeTo(int32_t Alpha, int32_t TimeMs) {
  TImageState& s = state_;
  // From the previous target, so that a fade started during another goes on
  // from where that one was heading.
  s.FadeStart = s.FadeTarget;
  s.FadeTarget = Alpha;
  const int32_t time = std::max(TimeMs, 0);
  if (time == 0) s.Alpha = Alpha;
  s.FadeRemaining = s.FadeDuration = time;
}

void TImageLib::SetMoveMode(uint8_t Mode, int32_t Strength) {
  state_.EaseMode = Mode;
  // Strength is a percentage, held within 0..200.
  state_.CurveStrength = std::clamp(Strength, 0, 200);
}

void TImageLib::SetAlign(int32_t Horizontal, int32_t Vertical) {
  state_.AlignX = Horizontal;
  state_.AlignY = Vertical;
}

int32_t TImageLib::GetWidth() const {
  return animation_->Data() ? animation_->Data()->Width : 0;
}

int32_t TImageLib::GetHeight() const {
  return animation_->Data() ? animation_->Data()->Height : 0;
}

namespace {
int32_t Edge(int32_t Target, int32_t Size, int32_t Zoom, int32_t Align, int32_t Which) {
  // Edges come from the move target and target zoom, so they give where the widget ends up, not
  // where it is mid-move. Width 100 at zoom 1.5 kUnit scales to 150; centred at 400, Which 2 gives
  // 400 - 75 + 150 = 475.
  const int64_t scaled = RoundHalfAway(static_cast<float>(double(Size) * Zoom / TImageLib::kUnit));
  return Saturate(int64_t{Target} - AnchorPart(scaled, Align) + AnchorPart(scaled, Which));
}
}  // namespace

int32_t TImageLib::GetEdgeX(int32_t Which) const {
  return Edge(state_.MoveTarget[0], GetWidth(), state_.ZoomX[2], state_.AlignX, Which);
}

int32_t TImageLib::GetEdgeY(int32_t Which) const {
  return Edge(state_.MoveTarget[1], GetHeight(), state_.ZoomY[2], state_.AlignY, Which);
}

void TImageLib::SetClickPoint(int32_t X, int32_t Y) {
  state_.ClickX = X;
  state_.ClickY = Y;
}

void TImageLib::SetHoverRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  state_.Hover = {Left, Top, Right, Bottom};
}

void TImageLib::SetCollisionRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  state_.Collision = {Left, Top, Right, Bottom};
}

bool TImageLib::HitTest(int32_t KindMask, int32_t X, int32_t Y) {
  if (!(state_.InputMask & KindMask)) return false;
  // When OnHitTest is assigned, it replaces the animation's hit areas entirely.
  if (OnHitTest) return OnHitTest(KindMask, X, Y);
  return animation_->HitAreas().AnyHit(static_cast<float>(X), static_cast<float>(Y));
}

bool TImageLib::InHoverRect(int32_t KindMask, int32_t X, int32_t Y) const {
  if (!(state_.InputMask & KindMask)) return false;
  const int64_t ex = GetEdgeX(0), ey = GetEdgeY(0);
  const auto& h = state_.Hover;
  // Hover offsets are relative to the target's top-left edge, with right and bottom exclusive; the
  // 64-bit sums cannot overflow.
  return ex + h[0] <= X && X < ex + h[2] && ey + h[1] <= Y && Y < ey + h[3];
}

void TImageLib::SetVolume(int32_t Volume) {
  state_.Volume = std::clamp(Volume, 0, 255);
  animation_->Volume = state_.Volume;
}

void TImageLib::SetVolumeGroup(int32_t Group) {
  state_.VolumeGroup = Group;
  animation_->VolumeGroup = Group;
}

void TImageLib::SetSoundChannel(int32_t Channel) {
  state_.StreamChannel = Channel;
  animation_->StreamChannel = Channel;
}

void TImageLib::SetEffectChannel(int32_t Channel) {
  state_.EffectChannel = Channel;
  animation_->EffectChannelBase = Channel;
}

void TImageLib::SetLipSyncGain(int32_t Percent) {
  // A negative gain becomes 0, which ApplySoundSettings reads as 100%.
  state_.LipSyncGain = std::max(Percent, 0);
  ApplySoundSettings();
}

void TImageLib::SetSoundSync(bool On, int32_t LoopStart, int32_t LoopLength) {
  state_.SoundSync = On ? 1 : 0;
  state_.SyncLoopStart = LoopStart;
  // Read at the next Update, which passes the stream clock instead of frame time while the flag is
  // set.
  state_.SyncLoopLength = LoopLength;
}

void TImageLib::SetSpeed(int32_t Percent) {
  state_.Speed = Percent;
  animation_->Speed = static_cast<float>(Percent) / 100.0f;
}

void TImageLib::SetFilter(int32_t Index, const std::string& Text) {
  // Out-of-range indexes are ignored; filters reach the images only through ApplyFilters.
  if (Index >= 0 && Index < kFilterCount) filters_[size_t(Index)] = Text;
}

const std::string& TImageLib::Filter(int32_t Index) const {
  // A static empty string lets an out-of-range index still return a reference.
  static const std::string empty;
  return Index >= 0 && Index < kFilterCount ? filters_[size_t(Index)] : empty;
}

void TImageLib::ApplyFilters() {
  auto& entries = animation_->Images().Entries;
  // Filter i goes to image entry i; surplus filters or entries are left alone, and empty entries
  // are skipped.
  for (size_t i = 0; i < filters_.size() && i < entries.size(); ++i)
    if (entries[i]) entries[i]->SetEffect(filters_[i]);
}

void TImageLib::SetUserText(int32_t Index, std::string_view Text) {
  // Out-of-range indexes are ignored; the text is fitted to the record's fixed text length.
  if (InRange(Index)) state_.UserTexts[size_t(Index)] = FitRecordText(Text, TImageState::kUserTextLength);
}

}  // namespace kiv
