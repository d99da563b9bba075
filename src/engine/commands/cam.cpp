// Commands of the "cam" object: the target thread's camera. "p" places its
// top-left corner; "p2" and "p3" name the screen centre instead, with
// zooms in percent and (for "p3") an angle in degrees. The queries report
// the target of the current move, where the camera comes to rest.
//
// Sums and products with script values are taken in 64 bits, so that a
// coordinate near the ends of the integer range neither wraps nor turns
// sign; a result beyond 32 bits is held at the nearest end.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/thread/KivObjectCommands.h"
#include "foundation/SystemConfigLib.h"
#include "objects/KivCameraLib.h"

namespace kiv {

namespace cam_commands {
namespace {

TCamera* Camera(TCommandContext& context) {
  return CameraOf(TargetThread(context));
}

int64_t HalfWidth() {
  return SystemSettings.ScreenWidth / 2;
}

int64_t HalfHeight() {
  return SystemSettings.ScreenHeight / 2;
}

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void Easing(TCommandContext& context) {
  const int32_t mode = IntArgument(context, 1);
  if (TCamera* camera = Camera(context)) camera->SetEasing(static_cast<uint8_t>(mode));
}

void QueryEasing(TCommandContext& context) {
  BeginQuery(context);
  const TCamera* camera = Camera(context);
  SetResultInt(context, 0, camera ? camera->Easing : int32_t{TCamera::kEaseLinear});
}

void Reset(TCommandContext& context) {
  if (TCamera* camera = Camera(context)) camera->Reset();
}

void Place(TCommandContext& context) {
  const int32_t x = IntArgument(context, 1);
  const int32_t y = IntArgument(context, 2);
  const int32_t duration = IntArgument(context, 3);
  if (TCamera* camera = Camera(context))
    camera->MoveTo(duration, static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f, 0);
}

// The camera's corner for a screen centre at (x, y).
void MoveCentre(TCommandContext& context, int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, int32_t angle,
                int32_t duration) {
  TCamera* camera = Camera(context);
  if (!camera) return;
  const double left = static_cast<double>(int64_t{x} - HalfWidth());
  const double top = static_cast<double>(int64_t{y} - HalfHeight());
  camera->MoveTo(duration, static_cast<float>(left), static_cast<float>(top),
                 static_cast<float>(zoomX / 100.0), static_cast<float>(zoomY / 100.0),
                 static_cast<float>(angle / 360.0));
}

void PlaceCentre(TCommandContext& context) {
  const int32_t x = IntArgument(context, 1);
  const int32_t y = IntArgument(context, 2);
  const int32_t zoomX = IntArgument(context, 3);
  const int32_t zoomY = IntArgument(context, 4);
  const int32_t duration = IntArgument(context, 5);
  MoveCentre(context, x, y, zoomX, zoomY, 0, duration);
}

void PlaceCentreTurned(TCommandContext& context) {
  const int32_t x = IntArgument(context, 1);
  const int32_t y = IntArgument(context, 2);
  const int32_t zoomX = IntArgument(context, 3);
  const int32_t zoomY = IntArgument(context, 4);
  const int32_t angle = IntArgument(context, 5);
  const int32_t duration = IntArgument(context, 6);
  MoveCentre(context, x, y, zoomX, zoomY, angle, duration);
}

void QueryPlace(TCommandContext& context) {
  BeginQuery(context);
  const TCamera* camera = Camera(context);
  SetResultInt(context, 0, camera ? camera->TargetX : 0);
  SetResultInt(context, 1, camera ? camera->TargetY : 0);
}

// The centre, the zooms in percent and the angle in degrees.
void QueryCentre(TCommandContext& context) {
  BeginQuery(context);
  TCamera rest;
  const TCamera* camera = Camera(context);
  if (!camera) camera = &rest;
  SetResultInt(context, 0, Saturate(int64_t{camera->TargetX} + HalfWidth()));
  SetResultInt(context, 1, Saturate(int64_t{camera->TargetY} + HalfHeight()));
  SetResultInt(context, 2, Saturate(int64_t{camera->TargetZoomX} * 100 / 1000));
  SetResultInt(context, 3, Saturate(int64_t{camera->TargetZoomY} * 100 / 1000));
  SetResultInt(context, 4, Saturate(int64_t{camera->TargetAngle} * 360 / 1000));
}

constexpr TCommandRow kRows[] = {
    {"mm", Easing},     {"?mm", QueryEasing}, {"i", Reset},
    {"p", Place},       {"p2", PlaceCentre},  {"p3", PlaceCentreTurned},
    {"?p", QueryPlace}, {"?p2", QueryCentre}, {"?p3", QueryCentre},
};

}  // namespace
}  // namespace cam_commands

extern constinit const TCommandTable kCameraCommands = CommandTable<cam_commands::kRows>();

}  // namespace kiv
