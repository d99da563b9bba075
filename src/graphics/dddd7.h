// The DirectDraw component of the main window: the game screen's size, the
// display it is shown on, and the back buffer every frame is composed into
// before it is presented whole.
#pragma once
#include <cstdint>
#include <vector>

namespace kiv {

class TDDDD7 {
 public:
  TDDDD7();
  virtual ~TDDDD7();
  TDDDD7(const TDDDD7&) = delete;
  TDDDD7& operator=(const TDDDD7&) = delete;

  // The game screen (`ScreenWidth` x `ScreenHeight`).
  int32_t GameWidth = 0;
  int32_t GameHeight = 0;
  // Where surfaces live (0 video memory, 2 system memory); kept for the
  // settings, every surface is in system memory here.
  int32_t SurfaceLocation = 0;
  int32_t WindowBackBufferLocation = 0;

  // The display area the game screen is centred on (the game size in a
  // window, the desktop size in full screen).
  virtual int32_t DisplayWidth() const { return GameWidth; }
  virtual int32_t DisplayHeight() const { return GameHeight; }
};

}  // namespace kiv
