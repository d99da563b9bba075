// The screen transition layer of a script thread: it owns the thread's
// compositor and presents its frames, or a transition picture in their place.
// It keeps the background colour and renders and presents the scene
// through its compositor; it holds no transition of its own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace kiv {

class TARGB8888CellDraw;
class TDDDD7;

class TKivGraphic {
 public:
  // A compositor of the game screen's size (the settings' screen size).
  TKivGraphic();
  virtual ~TKivGraphic();
  TKivGraphic(const TKivGraphic&) = delete;
  TKivGraphic& operator=(const TKivGraphic&) = delete;

  // The thread's compositor.
  virtual TARGB8888CellDraw* Compositor();
  // A compositor of the new size; nothing when the size is unchanged.
  void SetSize(int32_t Width, int32_t Height);
  // Ends any transition; background black; the whole compositor redrawn and
  // the next present sent whole.
  virtual void Reset();
  // Moves a transition on by ms milliseconds; does nothing until
  // transitions are built.
  virtual void Advance(int32_t /*ms*/) {}
  // Renders the queued scene up to depth maxZ into the compositor's frame
  // over the background colour; the camera zoom applies below depth 1000.
  virtual void Render(bool interlace, int32_t maxZ, float cameraX, float cameraY, float zoomX, float zoomY);
  // The colour behind the scene, 0xFFRRGGBB.
  uint32_t BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(uint32_t rgb) { backgroundColor_ = rgb | 0xFF000000; }
  // Draws the owning thread's scene into the compositor up to a depth,
  // without presenting (installed by the thread): (interlaced, wait icons,
  // depth limit).
  std::function<void(bool, bool, int32_t)> OnDraw;

  // Presents the frame at (x, y) of the display: the strips drawn by the
  // last render, or the whole frame when asked or after a reset.
  virtual void Present(TDDDD7& target, int32_t x, int32_t y, bool interlace, bool whole);

 private:
  std::unique_ptr<TARGB8888CellDraw> compositor_;
  uint32_t backgroundColor_ = 0xFF000000;
  // The next present sends the whole frame.
  bool changed_ = true;
};

}  // namespace kiv
