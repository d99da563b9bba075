#include "objects/KivCameraLib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

constexpr size_t kReservedSize = TCamera::kRecordSize - TCamera::kReservedOffset;

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// To the nearest integer, halves to even; NaN gives 0 and values beyond the
// 32-bit range stop at its ends (a script may hand any number).
int32_t RoundEven(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (rounded >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

int32_t RoundZoom(float zoom) {
  return std::max(RoundEven(static_cast<double>(zoom) * 1000), 1);
}

// The weight 0..1024 of the target at progress t: 1024^2.4 = 16777216, so
// a power divided by 16384 runs from 0 to 1024.
int64_t EaseInWeight(int32_t t) {
  return RoundEven(std::pow(static_cast<double>(t), 2.4) / 16384);
}

int64_t Blend(int64_t a, int64_t b, int64_t w) {
  // Both products can pass 32 bits: a position of two billion pixels
  // times a weight of 1024.
  return ((1024 - w) * a + w * b) / 1024;
}

bool ReadZoom(TStream& stream, int32_t& zoom) {
  if (!stream.ReadI32(zoom)) return false;
  if (zoom == 0) zoom = 1000;
  return true;
}

}  // namespace

void TCamera::Reset() {
  X = Y = StartX = StartY = TargetX = TargetY = 0;
  Elapsed = Duration = 0;
  ZoomX = ZoomY = StartZoomX = StartZoomY = TargetZoomX = TargetZoomY = 0;
  Angle = StartAngle = TargetAngle = 0;
  Easing = kEaseLinear;
  MoveTo(0, 0, 0, 1.0f, 1.0f, 0);
}

void TCamera::MoveTo(int32_t duration, float x, float y, float zoomX, float zoomY, float angle) {
  const int32_t newX = RoundEven(x);
  const int32_t newY = RoundEven(y);
  const int32_t newZoomX = RoundZoom(zoomX);
  const int32_t newZoomY = RoundZoom(zoomY);
  const int32_t newAngle = RoundEven(static_cast<double>(angle) * 1000);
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
  return stream.WriteI32(X) && stream.WriteI32(Y) && stream.WriteI32(StartX) && stream.WriteI32(StartY) &&
         stream.WriteI32(TargetX) && stream.WriteI32(TargetY) && stream.WriteI32(Elapsed) &&
         stream.WriteI32(Duration) && stream.WriteU8(Easing) && stream.WriteI32(ZoomX) &&
         stream.WriteI32(ZoomY) && stream.WriteI32(StartZoomX) && stream.WriteI32(StartZoomY) &&
         stream.WriteI32(TargetZoomX) && stream.WriteI32(TargetZoomY) && stream.WriteI32(Angle) &&
         stream.WriteI32(StartAngle) && stream.WriteI32(TargetAngle) &&
         stream.WriteBytes(std::string(kReservedSize, '\0'));
}

bool TCamera::LoadFromStream(TStream& stream) {
  TCamera read;
  std::string reserved;
  if (!(stream.ReadI32(read.X) && stream.ReadI32(read.Y) && stream.ReadI32(read.StartX) &&
        stream.ReadI32(read.StartY) && stream.ReadI32(read.TargetX) && stream.ReadI32(read.TargetY) &&
        stream.ReadI32(read.Elapsed) && stream.ReadI32(read.Duration) && stream.ReadU8(read.Easing) &&
        ReadZoom(stream, read.ZoomX) && ReadZoom(stream, read.ZoomY) && ReadZoom(stream, read.StartZoomX) &&
        ReadZoom(stream, read.StartZoomY) && ReadZoom(stream, read.TargetZoomX) &&
        ReadZoom(stream, read.TargetZoomY) && stream.ReadI32(read.Angle) && stream.ReadI32(read.StartAngle) &&
        stream.ReadI32(read.TargetAngle) && stream.ReadBytes(reserved, kReservedSize)))
    return false;
  *this = read;
  return true;
}

}  // namespace kiv
