// The screen transition layer of a script thread: it owns the thread's
// compositor and presents its frames, or a transition picture in their place.
// So far it keeps only the background colour: it has no compositor and no
// transitions, so it renders and presents nothing until they are built.
#pragma once
#include <cstdint>
#include <functional>

namespace kiv {

class TARGB8888CellDraw;
class TDDDD7;

class TKivGraphic {
 public:
  virtual ~TKivGraphic() = default;
  // The thread's compositor; nullptr until the layer owns one.
  virtual TARGB8888CellDraw* Compositor() { return nullptr; }
  // Ends any transition; background black.
  virtual void Reset() { backgroundColor_ = 0xFF000000; }
  // Moves a transition on by ms milliseconds; does nothing until
  // transitions are built.
  virtual void Advance(int32_t /*ms*/) {}
  // Renders the queued scene up to depth maxZ into the compositor's frame,
  // with the transition over it; does nothing until the layer owns a
  // compositor.
  virtual void Render(bool /*interlace*/, int32_t /*maxZ*/, float /*cameraX*/, float /*cameraY*/,
                      float /*zoomX*/, float /*zoomY*/) {}
  // The colour behind the scene, 0xFFRRGGBB.
  uint32_t BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(uint32_t rgb) { backgroundColor_ = rgb | 0xFF000000; }
  // Draws the owning thread's scene into the compositor up to a depth,
  // without presenting (installed by the thread): (interlaced, wait icons,
  // depth limit).
  std::function<void(bool, bool, int32_t)> OnDraw;

  // Presents the frame at (x, y) of the display; does nothing until the
  // layer owns a compositor (the display keeps showing its last frame).
  virtual void Present(TDDDD7& /*target*/, int32_t /*x*/, int32_t /*y*/, bool /*interlace*/, bool /*whole*/) {
  }

 private:
  uint32_t backgroundColor_ = 0xFF000000;
};

}  // namespace kiv
