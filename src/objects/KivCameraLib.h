// The camera of a script thread: a position, two zooms and an angle that move
// from where they are to a target over a time with an easing mode. The
// thread advances it once a frame and hands its current values to the
// object manager; the "cam" commands move it; its state is saved with a
// game. Everything is kept as integers: positions in pixels, zooms and the
// angle x 1000.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kiv {

class TStream;

// What the object manager draws and hit-tests camera-bound objects
// through: zooms 1.0 = 100 %, the angle in the unit MoveTo was given.
struct TCameraTransform {
  float X = 0;
  float Y = 0;
  float ZoomX = 1.0f;
  float ZoomY = 1.0f;
  float Angle = 0;
};

class TCamera {
 public:
  // The saved state: a fixed record, written and read field by field.
  static constexpr size_t kRecordSize = 161;
  // Byte offsets of the fields in the record (i32 unless noted).
  static constexpr size_t kXOffset = 0;
  static constexpr size_t kYOffset = 4;
  static constexpr size_t kStartXOffset = 8;
  static constexpr size_t kStartYOffset = 12;
  static constexpr size_t kTargetXOffset = 16;
  static constexpr size_t kTargetYOffset = 20;
  static constexpr size_t kElapsedOffset = 24;
  static constexpr size_t kDurationOffset = 28;
  static constexpr size_t kEasingOffset = 32;  // u8
  static constexpr size_t kZoomXOffset = 33;
  static constexpr size_t kZoomYOffset = 37;
  static constexpr size_t kStartZoomXOffset = 41;
  static constexpr size_t kStartZoomYOffset = 45;
  static constexpr size_t kTargetZoomXOffset = 49;
  static constexpr size_t kTargetZoomYOffset = 53;
  static constexpr size_t kAngleOffset = 57;
  static constexpr size_t kStartAngleOffset = 61;
  static constexpr size_t kTargetAngleOffset = 65;
  static constexpr size_t kReservedOffset = 69;  // 92 zero bytes

  // Easing modes; every other value moves linearly.
  enum : uint8_t {
    kEaseJump = 0,  // the start until the end, then the target
    kEaseLinear = 1,
    kEaseOut = 3,
    kEaseIn = 4,
    kEaseShake = 6,  // ease out with a shake that dies away (positions only)
  };

  TCamera() { Reset(); }
  virtual ~TCamera() = default;
  // A camera is its values: a copy takes them all (a load hands the running
  // camera those of the one that read the saved record).
  TCamera(const TCamera&) = default;
  TCamera& operator=(const TCamera&) = default;

  // At rest at 0, 0 with zooms 1000 and angle 0; linear easing.
  void Reset();
  // Starts a move to the new values over `duration` ms; 0 (or less) puts
  // the camera there at once. Positions are rounded to whole pixels, zooms
  // and the angle x 1000 (halves to even); a zoom below 0.001 becomes
  // 0.001.
  void MoveTo(int32_t duration, float x, float y, float zoomX, float zoomY, float angle);
  // Applies to the next Advance calls, also of a move under way.
  void SetEasing(uint8_t mode) { Easing = mode; }
  // Moves on by ms milliseconds.
  void Advance(int32_t ms);
  // The current values as the object manager takes them.
  TCameraTransform Transform() const;

  // The 161-byte record.
  bool SaveToStream(TStream& stream) const;
  // Reads the 161 bytes; a zoom field of 0 (an older or damaged state)
  // becomes 1000. False, leaving the camera as it was, when the stream
  // ends early.
  bool LoadFromStream(TStream& stream);

  // The value of one coordinate between a and b at progress t of 0..1024.
  static int32_t Ease(int32_t a, int32_t b, uint8_t mode, int32_t t);

  int32_t X = 0, Y = 0;
  int32_t StartX = 0, StartY = 0;
  int32_t TargetX = 0, TargetY = 0;
  int32_t Elapsed = 0;
  int32_t Duration = 0;
  uint8_t Easing = kEaseLinear;
  int32_t ZoomX = 1000, ZoomY = 1000;
  int32_t StartZoomX = 1000, StartZoomY = 1000;
  int32_t TargetZoomX = 1000, TargetZoomY = 1000;
  int32_t Angle = 0;
  int32_t StartAngle = 0;
  int32_t TargetAngle = 0;
};

}  // namespace kiv
