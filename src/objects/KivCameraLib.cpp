/*
 * Moves the camera's position, zooms and angle as integers. MoveTo rounds the requested floats
 * into targets and takes the current values as the start. Advance turns the elapsed time into a
 * progress of 0..1024 and passes every value through Ease, which blends with 1024-step weights in
 * 64-bit arithmetic and saturates to int32. Transform turns the integers back into floats for
 * drawing. The saved record is described once by the offset constants and field bindings, and
 * SaveToStream and LoadFromStream both hand that description to TFixedRecord.
 */
#include "objects/KivCameraLib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/uMisc_FixedRecord.h"
#include "foundation/uMisc_Math.h"

namespace kiv {

namespace {

using C = TCamera;

// The saved record's layout.
constexpr TRecordI32 kX{C::kXOffset};
constexpr TRecordI32 kY{C::kYOffset};
constexpr TRecordI32 kStartX{C::kStartXOffset};
constexpr TRecordI32 kStartY{C::kStartYOffset};
constexpr TRecordI32 kTargetX{C::kTargetXOffset};
constexpr TRecordI32 kTargetY{C::kTargetYOffset};
constexpr TRecordI32 kElapsed{C::kElapsedOffset};
constexpr TRecordI32 kDuration{C::kDurationOffset};
constexpr TRecordU8 kEasing{C::kEasingOffset};
constexpr TRecordI32 kZoomX{C::kZoomXOffset};
constexpr TRecordI32 kZoomY{C::kZoomYOffset};
constexpr TRecordI32 kStartZoomX{C::kStartZoomXOffset};
constexpr TRecordI32 kStartZoomY{C::kStartZoomYOffset};
constexpr TRecordI32 kTargetZoomX{C::kTargetZoomXOffset};
constexpr TRecordI32 kTargetZoomY{C::kTargetZoomYOffset};
constexpr TRecordI32 kAngle{C::kAngleOffset};
constexpr TRecordI32 kStartAngle{C::kStartAngleOffset};
constexpr TRecordI32 kTargetAngle{C::kTargetAngleOffset};
constexpr TRecordZero kReserved{C::kReservedOffset, C::kRecordSize - C::kReservedOffset};
static_assert(RecordLayoutTiles(C::kRecordSize,
                                {kX, kY, kStartX, kStartY, kTargetX, kTargetY, kElapsed, kDuration, kEasing,
                                 kZoomX, kZoomY, kStartZoomX, kStartZoomY, kTargetZoomX, kTargetZoomY, kAngle,
                                 kStartAngle, kTargetAngle, kReserved}));

// Pins a 64-bit result to the int32 range; Ease passes every result through it, because the shake
// term can carry a blend past a or b.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// To the nearest integer, halves to even; NaN gives 0 and values beyond the
// 32-bit range stop at its ends (a script may hand any number).
int32_t RoundEven(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  // Both limits are exact in a double, so an infinity or a value such as 3e9 ends here rather than
  // in an out-of-range cast.
  if (rounded <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (rounded >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

int32_t RoundZoom(float zoom) {
  // Multiplied by 1000, then at least 1: 1.5 gives 1500, while 0.0004 rounds to 0 and a negative
  // zoom goes below 1, and both of these become 1.
  return std::max(RoundEven(static_cast<double>(zoom) * 1000), 1);
}

// The weight 0..1024 of the target at progress t: 1024^2.4 = 16777216, so
// a power divided by 16384 runs from 0 to 1024.
int64_t EaseInWeight(int32_t t) {
  // At t = 512, 512^2.4 is about 3178694, and dividing by 16384 gives a weight of 194, so an
  // ease-in has covered about a fifth of the way at half time.
  return RoundEven(std::pow(static_cast<double>(t), 2.4) / 16384);
}

// A weight of 0..1024 runs from a to b, and the division truncates toward zero: a = 0, b = 1000, w
// = 194 gives 189.
int64_t Blend(int64_t a, int64_t b, int64_t w) {
  // Both products can pass 32 bits: a position of two billion pixels
  // times a weight of 1024.
  return ((1024 - w) * a + w * b) / 1024;
}

// A stored zoom of 0 (an older or damaged state) is 1000.
int32_t ZoomOrOne(int32_t zoom) {
  return zoom == 0 ? 1000 : zoom;
}

// Each field with the member that holds its value.
constexpr auto kCameraFields = RecordFields(
    BindField(kX, &C::X), BindField(kY, &C::Y), BindField(kStartX, &C::StartX),
    BindField(kStartY, &C::StartY), BindField(kTargetX, &C::TargetX), BindField(kTargetY, &C::TargetY),
    BindField(kElapsed, &C::Elapsed), BindField(kDuration, &C::Duration), BindField(kEasing, &C::Easing),
    BindField(kZoomX, &C::ZoomX, ZoomOrOne), BindField(kZoomY, &C::ZoomY, ZoomOrOne),
    BindField(kStartZoomX, &C::StartZoomX, ZoomOrOne), BindField(kStartZoomY, &C::StartZoomY, ZoomOrOne),
    BindField(kTargetZoomX, &C::TargetZoomX, ZoomOrOne), BindField(kTargetZoomY, &C::TargetZoomY, ZoomOrOne),
    BindField(kAngle, &C::Angle), BindField(kStartAngle, &C::StartAngle),
    BindField(kTargetAngle, &C::TargetAngle));

}  // namespace

void TCamera::Reset() {
  X = Y = StartX = StartY = TargetX = TargetY = 0;
  Elapsed = Duration = 0;
  ZoomX = ZoomY = StartZoomX = StartZoomY = TargetZoomX = TargetZoomY = 0;
  Angle = StartAngle = TargetAngle = 0;
  Easing = kEaseLinear;
  // A duration of 0 makes MoveTo write the current values as well. The zeroes above then become
  // zooms of 1000, the starts and targets equal the current values, and Elapsed and Duration are
  // 0.
  MoveTo(0, 0, 0, 1.0f, 1.0f, 0);
}

void TCamera::MoveTo(int32_t duration, float x, float y, float zoomX, float zoomY, float angle) {
  const int32_t newX = RoundEven(x);
  const int32_t newY = RoundEven(y);
  const int32_t newZoomX = RoundZoom(zoomX);
  const int32_t newZoomY = RoundZoom(zoomY);
  const int32_t newAngle = RoundEven(static_cast<double>(angle) * 1000);
  // Only an immediate move writes the current values. Otherwise they stay as they are and become
  // the start below, so a move begun during another one starts from where the camera is now, not
  // from the old target.
  if (duration == 0) {
    X = newX;
    Y = newY;
    ZoomX = newZoomX;
    ZoomY = newZoomY;
    Angle = newAngle;
  }
  StartX = X;
  StartY = Y;
  StartZoomX = ZoomX;
  StartZoomY = ZoomY;
  StartAngle = Angle;
  TargetX = newX;
  TargetY = newY;
  TargetZoomX = newZoomX;
  TargetZoomY = newZoomY;
  TargetAngle = newAngle;
  Elapsed = 0;
  Duration = duration;
}

void TCamera::Advance(int32_t ms) {
  // A loaded state may hold any elapsed time: it stays within the move.
  Elapsed = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(int64_t{Elapsed} + ms, 0), Duration));
  // Progress is counted in 1024ths: 250 ms of 1000 gives 256. With no duration the progress is
  // 1024, so Advance after an immediate move gives exactly the target.
  const int32_t t = Duration >= 1 ? static_cast<int32_t>(int64_t{Elapsed} * 1024 / Duration) : 1024;
  X = Ease(StartX, TargetX, Easing, t);
  Y = Ease(StartY, TargetY, Easing, t);
  // Zooms and the angle never shake.
  const uint8_t mode = Easing == kEaseShake ? uint8_t{kEaseLinear} : Easing;
  ZoomX = Ease(StartZoomX, TargetZoomX, mode, t);
  ZoomY = Ease(StartZoomY, TargetZoomY, mode, t);
  Angle = Ease(StartAngle, TargetAngle, mode, t);
}

int32_t TCamera::Ease(int32_t a, int32_t b, uint8_t mode, int32_t t) {
  t = std::clamp(t, 0, 1024);
  switch (mode) {
    case kEaseJump:
      return t >= 1024 ? b : a;
    case kEaseOut:
      return Saturate(Blend(a, b, 1024 - EaseInWeight(1024 - t)));
    case kEaseIn:
      return Saturate(Blend(a, b, EaseInWeight(t)));
    case kEaseShake: {
      // Whatever TableRandom(-40) returns is scaled by (1024 - t) / 1024: in full at t = 0, half
      // at t = 512, and nothing at t = 1024.
      const int64_t shake = int64_t{1024 - t} * TableRandom(-40) / 1024;
      return Saturate(Blend(a, b, 1024 - EaseInWeight(1024 - t)) + shake);
    }
    default:
      return Saturate(Blend(a, b, t));
  }
}

TCameraTransform TCamera::Transform() const {
  return {static_cast<float>(X), static_cast<float>(Y), static_cast<float>(ZoomX) / 1000,
          static_cast<float>(ZoomY) / 1000, static_cast<float>(Angle) / 1000};
}

bool TCamera::SaveToStream(TStream& stream) const {
  TFixedRecord record(kRecordSize);
  record.PutFields(*this, kCameraFields);
  return record.WriteTo(stream);
}

bool TCamera::LoadFromStream(TStream& stream) {
  TFixedRecord record(kRecordSize);
  // A short read returns before GetFields, so no member changes.
  if (!record.ReadFrom(stream)) return false;
  record.GetFields(*this, kCameraFields);
  return true;
}

}  // namespace kiv
