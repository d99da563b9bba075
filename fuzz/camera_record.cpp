// The camera's 161-byte saved record from arbitrary bytes, then moved on:
// a short record is refused, a loaded one has no zoom of 0, saves again to
// a record that reads back the same, and advances from any state it holds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/uMisc_Stream.h"
#include "objects/KivCameraLib.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TMemoryStream input(data, size);
  TCamera camera;
  if (!camera.LoadFromStream(input)) {
    Check(size < TCamera::kRecordSize);
    Check(camera.X == 0 && camera.ZoomX == 1000 && camera.Duration == 0);
    return 0;
  }
  Check(camera.ZoomX != 0 && camera.ZoomY != 0 && camera.StartZoomX != 0 && camera.StartZoomY != 0 &&
        camera.TargetZoomX != 0 && camera.TargetZoomY != 0);

  TMemoryStream first;
  Check(camera.SaveToStream(first));
  Check(first.Size() == static_cast<int64_t>(TCamera::kRecordSize));
  first.Rewind();
  TCamera again;
  Check(again.LoadFromStream(first));
  TMemoryStream second;
  Check(again.SaveToStream(second));
  Check(std::memcmp(first.Memory(), second.Memory(), TCamera::kRecordSize) == 0);

  // Moving on stays between start and target (a shake aside).
  for (int32_t ms : {0, 16, 1000, INT32_MAX}) camera.Advance(ms);
  if (camera.Easing != TCamera::kEaseShake && camera.Duration >= 1) {
    Check(camera.X == camera.TargetX && camera.Y == camera.TargetY);
    Check(camera.ZoomX == camera.TargetZoomX && camera.Angle == camera.TargetAngle);
  }
  camera.MoveTo(camera.Duration, static_cast<float>(camera.X), 1e30f, -1.0f, 0.0f, 1e-30f);
  camera.Advance(camera.Duration / 2);
  Check(camera.ZoomX >= 1 || camera.StartZoomX < 1);
  return 0;
}
