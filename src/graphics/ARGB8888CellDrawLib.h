// The frame compositor: renders the queued draw commands of a frame into the
// DirectDraw back buffer strip by strip and presents it. Only its interface
// is here so far: it draws and presents nothing until it is built.
#pragma once
#include <cstdint>

namespace kiv {

class TDDDD7;

class TARGB8888CellDraw {
 public:
  virtual ~TARGB8888CellDraw() = default;
  // The next render redraws every strip; does nothing until the compositor
  // keeps strips.
  virtual void InvalidateAll() {}
  // Shows the rendered frame at (x, y) of the display, every other row when
  // interlaced; does nothing until the compositor renders frames.
  virtual void PresentToDirectDraw(TDDDD7& /*target*/, int32_t /*x*/, int32_t /*y*/, bool /*interlace*/,
                                   bool /*whole*/) {}
};

}  // namespace kiv
