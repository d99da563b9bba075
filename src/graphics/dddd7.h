// The DirectDraw component of the main window: the game screen's size, the
// display it is shown on, and the back buffer every frame is composed into
// before it is presented whole.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/ARGB8888SurfaceCopy.h"

namespace kiv {

namespace platform {
class TDisplay;
}

// A surface of the component: its description and a lock for one copy.
// The back surface of the main window is a 32-bit memory buffer.
class TDDDDGenSurface {
 public:
  TDDDDGenSurface(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Pitch);
  // Fills Desc with the surface's address, pitch and pixel format; false
  // when the surface has no memory.
  bool Lock(TSurfaceDesc& Desc);
  void Unlock() { locked_ = false; }
  bool Locked() const { return locked_; }
  const TSurfaceDesc& SurfaceDesc() const { return desc_; }

 private:
  TSurfaceDesc desc_;
  bool locked_ = false;
};

class TDDDD7 {
 public:
  // The display is not owned; nullptr for none (nothing is shown).
  explicit TDDDD7(platform::TDisplay* display = nullptr);
  virtual ~TDDDD7();
  TDDDD7(const TDDDD7&) = delete;
  TDDDD7& operator=(const TDDDD7&) = delete;

  // The game screen (`ScreenWidth` x `ScreenHeight`).
  int32_t GameWidth = 0;
  int32_t GameHeight = 0;
  // Full screen (on the desktop's mode) or a window.
  bool FullScreen = false;
  // Where surfaces live (0 video memory, 2 system memory); kept for the
  // settings, every surface is in system memory here.
  int32_t SurfaceLocation = 0;
  int32_t WindowBackBufferLocation = 0;
  // The frame being composed, GameWidth x GameHeight pixels 0xAARRGGBB.
  std::vector<uint32_t> BackBuffer;
  // The back buffer as a surface to lock and copy into (null before the
  // display mode is set).
  std::unique_ptr<TDDDDGenSurface> BackSurface;

  // Sets the display mode and makes the back buffer; false when the display
  // cannot show the game screen.
  virtual bool TryInitialize();
  bool Initialized() const { return initialized_; }
  // Shows the back buffer.
  virtual bool Flip();
  // The area the game screen is centred on. The display scales the game
  // screen to the desktop itself in full screen, so this is the game size.
  virtual int32_t DisplayWidth() const { return GameWidth; }
  virtual int32_t DisplayHeight() const { return GameHeight; }

 private:
  platform::TDisplay* display_;
  bool initialized_ = false;
};

}  // namespace kiv
