// The camera: easing moves at their sample points, jumps, the zoom floor,
// positions and times large enough to need 64-bit products, and the
// 161-byte saved record.
#include "objects/KivCameraLib.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

TEST(Camera, EasesAMoveAtItsSamplePoints) {
  // A move of x from 0 to 100 over 1000 ms: half-way is t = 512.
  struct {
    uint8_t mode;
    int32_t half;
  } cases[] = {
      {TCamera::kEaseLinear, 50}, {2, 50}, {TCamera::kEaseOut, 81}, {TCamera::kEaseIn, 18},
      {TCamera::kEaseJump, 0},
  };
  for (const auto& c : cases) {
    TCamera camera;
    camera.SetEasing(c.mode);
    camera.MoveTo(1000, 100, 0, 1.0f, 1.0f, 0);
    // At 500 ms, linear and mode 2 give 50, ease-out is ahead at 81, ease-in is behind at 18, and
    // the jump is still at its start.
    camera.Advance(500);
    EXPECT_EQ(camera.X, c.half) << "mode " << int(c.mode);
    camera.Advance(499);
    if (c.mode == TCamera::kEaseJump) {
      EXPECT_EQ(camera.X, 0) << "the jump waits for the end";
    }
    // At exactly the duration every mode lands on the target, and advancing further does not go
    // past it.
    camera.Advance(1);
    EXPECT_EQ(camera.X, 100) << "mode " << int(c.mode) << " at the end";
    camera.Advance(1000);
    EXPECT_EQ(camera.X, 100) << "mode " << int(c.mode) << " after the end";
  }
}

TEST(Camera, ZoomsAndAngleMoveWithThePosition) {
  TCamera camera;
  camera.MoveTo(1000, 0, 0, 2.0f, 3.0f, 0.5f);
  camera.Advance(500);
  // Zooms and angle are kept in thousandths and start from zoom 1 and angle 0: half way, 1 to 2
  // gives 1500, 1 to 3 gives 2000 and 0 to 0.5 gives 250; Transform divides by 1000 again.
  EXPECT_EQ(camera.ZoomX, 1500);
  EXPECT_EQ(camera.ZoomY, 2000);
  EXPECT_EQ(camera.Angle, 250);
  const TCameraTransform transform = camera.Transform();
  EXPECT_FLOAT_EQ(transform.ZoomX, 1.5f);
  EXPECT_FLOAT_EQ(transform.ZoomY, 2.0f);
  EXPECT_FLOAT_EQ(transform.Angle, 0.25f);
}

TEST(Camera, AShakeDiesAwayAndLeavesZoomsLinear) {
  InitRandomTable();
  TCamera camera;
  camera.SetEasing(TCamera::kEaseShake);
  camera.MoveTo(1000, 100, 100, 2.0f, 2.0f, 0);
  camera.Advance(500);
  // The ease-out value 81 plus (1024 - 512) x r div 1024, r in -20..19.
  EXPECT_GE(camera.X, 81 - 10);
  EXPECT_LE(camera.X, 81 + 9);
  // The shake moves only the position; the zoom stays on the linear 1500.
  EXPECT_EQ(camera.ZoomX, 1500);
  camera.Advance(500);
  EXPECT_EQ(camera.X, 100);
  EXPECT_EQ(camera.Y, 100);
}

// With a duration of 0, MoveTo sets every value at once, and a later Advance changes nothing.
TEST(Camera, ADurationOfZeroJumpsAndStays) {
  TCamera camera;
  camera.MoveTo(0, 30, -40, 0.5f, 0.5f, 2.0f);
  EXPECT_EQ(camera.X, 30);
  EXPECT_EQ(camera.Y, -40);
  EXPECT_EQ(camera.ZoomX, 500);
  EXPECT_EQ(camera.Angle, 2000);
  camera.Advance(16);
  EXPECT_EQ(camera.X, 30);
  EXPECT_EQ(camera.ZoomY, 500);
}

TEST(Camera, RoundsHalvesToEvenAndKeepsZoomsAboveZero) {
  TCamera camera;
  camera.MoveTo(0, 2.5f, 3.5f, 0.0004f, -2.0f, 0);
  // 2.5 rounds to 2 and 3.5 to 4. The zoom 0.0004 is 0.4 thousandths, which rounds to 0, and -2 is
  // negative; both are raised to the floor of 1.
  EXPECT_EQ(camera.X, 2);
  EXPECT_EQ(camera.Y, 4);
  EXPECT_EQ(camera.ZoomX, 1);
  EXPECT_EQ(camera.ZoomY, 1);
  // Numbers beyond the 32-bit range stop at its ends.
  camera.MoveTo(0, 1e20f, -1e20f, 1e20f, 1.0f, 0);
  EXPECT_EQ(camera.X, INT32_MAX);
  EXPECT_EQ(camera.Y, INT32_MIN);
  EXPECT_EQ(camera.ZoomX, INT32_MAX);
}

// Moving from -2e9 to 2e9 spans 4e9, and multiplied by times near INT32_MAX that needs 64-bit
// products. At 1073741824 ms, half the duration, X is 0; going past the end stops at 2e9.
TEST(Camera, LargePositionsAndTimesDoNotWrap) {
  TCamera camera;
  camera.MoveTo(0, -2000000000.0f, 0, 1.0f, 1.0f, 0);
  camera.MoveTo(INT32_MAX, 2000000000.0f, 0, 1.0f, 1.0f, 0);
  camera.Advance(INT32_MAX / 2 + 1);
  EXPECT_EQ(camera.X, 0);
  camera.Advance(INT32_MAX);
  EXPECT_EQ(camera.X, 2000000000);
}

TEST(Camera, SavesItsRecordAtTheStatedOffsets) {
  TCamera camera;
  camera.SetEasing(TCamera::kEaseIn);
  camera.MoveTo(0, 7, 8, 1.25f, 1.5f, 0.75f);
  camera.MoveTo(400, -5, 6, 2.0f, 3.0f, 1.0f);
  camera.Advance(100);
  TMemoryStream stream;
  ASSERT_TRUE(camera.SaveToStream(stream));
  ASSERT_EQ(stream.Size(), 161);
  const uint8_t* p = stream.Memory();
  auto i32 = [&](size_t offset) { return static_cast<int32_t>(GetU32(p + offset)); };
  // The start 7 comes from the first move, a jump, and the second move then ran for 100 of its 400
  // ms.
  EXPECT_EQ(i32(TCamera::kStartXOffset), 7);
  EXPECT_EQ(i32(TCamera::kTargetXOffset), -5);
  EXPECT_EQ(i32(TCamera::kTargetYOffset), 6);
  EXPECT_EQ(i32(TCamera::kElapsedOffset), 100);
  EXPECT_EQ(i32(TCamera::kDurationOffset), 400);
  EXPECT_EQ(p[TCamera::kEasingOffset], TCamera::kEaseIn);
  EXPECT_EQ(i32(TCamera::kXOffset), camera.X);
  EXPECT_EQ(i32(TCamera::kStartZoomXOffset), 1250);
  EXPECT_EQ(i32(TCamera::kStartZoomYOffset), 1500);
  EXPECT_EQ(i32(TCamera::kTargetZoomXOffset), 2000);
  EXPECT_EQ(i32(TCamera::kTargetZoomYOffset), 3000);
  EXPECT_EQ(i32(TCamera::kZoomYOffset), camera.ZoomY);
  EXPECT_EQ(i32(TCamera::kStartAngleOffset), 750);
  EXPECT_EQ(i32(TCamera::kTargetAngleOffset), 1000);
  EXPECT_EQ(i32(TCamera::kAngleOffset), camera.Angle);
  // The 92 reserved bytes up to byte 161 are all zero.
  EXPECT_EQ(std::vector<uint8_t>(p + TCamera::kReservedOffset, p + 161), std::vector<uint8_t>(92, 0));

  stream.Rewind();
  TCamera loaded;
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  // After 300 more ms both cameras reach the end of the 400 ms move, so the loaded one must match
  // the original.
  loaded.Advance(300);
  camera.Advance(300);
  EXPECT_EQ(loaded.X, -5);
  EXPECT_EQ(loaded.Transform().ZoomY, camera.Transform().ZoomY);
  EXPECT_EQ(loaded.Angle, 1000);
}

TEST(Camera, LoadsZeroZoomsAsOneAndRefusesAShortRecord) {
  TMemoryStream stream;
  TCamera().SaveToStream(stream);
  for (size_t offset : {TCamera::kZoomXOffset, TCamera::kZoomYOffset, TCamera::kStartZoomXOffset,
                        TCamera::kStartZoomYOffset, TCamera::kTargetZoomXOffset, TCamera::kTargetZoomYOffset})
    PutU32(stream.Memory() + offset, 0);
  stream.Rewind();
  TCamera camera;
  ASSERT_TRUE(camera.LoadFromStream(stream));
  // A zero zoom read from the record becomes 1000, a zoom of 1, so it never divides or scales by
  // zero.
  EXPECT_EQ(camera.ZoomX, 1000);
  EXPECT_EQ(camera.StartZoomY, 1000);
  EXPECT_EQ(camera.TargetZoomX, 1000);
  camera.Advance(10);
  EXPECT_EQ(camera.ZoomY, 1000);

  camera.MoveTo(0, 9, 9, 1.0f, 1.0f, 0);
  TMemoryStream shortStream(stream.Memory(), 160);
  // A record one byte short is refused, and the camera keeps its state: X stays 9.
  EXPECT_FALSE(camera.LoadFromStream(shortStream));
  EXPECT_EQ(camera.X, 9);
}

}  // namespace
}  // namespace kiv
