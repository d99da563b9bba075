// The screen transition layer of a script thread: it owns the thread's
// compositor and presents its frames, or a transition picture in their place.
#pragma once
#include <cstdint>

namespace kiv {

class TARGB8888CellDraw;
class TDDDD7;

class TKivGraphic {
 public:
  virtual ~TKivGraphic() = default;
  // The thread's compositor; nullptr when none.
  virtual TARGB8888CellDraw* Compositor() { return nullptr; }
  // Presents the frame at (x, y) of the display.
  virtual void Present(TDDDD7& /*target*/, int32_t /*x*/, int32_t /*y*/, bool /*interlace*/,
                                   bool /*whole*/) {}
};

}  // namespace kiv
