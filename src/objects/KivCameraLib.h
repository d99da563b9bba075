// The camera of a script thread: a position, two zooms and an angle that
// the thread hands to its object manager every frame (zooms and angle kept
// x 1000). Moving it with easing arrives with the camera; until then it
// rests where a reset puts it.
#pragma once
#include <cstdint>

namespace kiv {

class TCamera {
 public:
  void Reset() {
    X = 0;
    Y = 0;
    ZoomX = 1000;
    ZoomY = 1000;
    Angle = 0;
  }
  // Moves the camera on by ms milliseconds; does nothing until camera moves
  // with easing are built.
  void Advance(int32_t /*ms*/) {}

  int32_t X = 0;
  int32_t Y = 0;
  int32_t ZoomX = 1000;
  int32_t ZoomY = 1000;
  int32_t Angle = 0;
};

}  // namespace kiv
