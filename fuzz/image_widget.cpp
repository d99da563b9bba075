// The image widget's saved state from arbitrary bytes (the 4776-byte record,
// the filter texts and the memory images), then a few frames of it: loading
// never fails hard, the widget stays usable, a widget saved after a load
// loads back into the same state, and updating, pointer input and drawing
// work from any state it holds.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/widgets/ImageLib.h"

namespace {

// The state as a second round gives it, the animation's speed aside (a
// percentage goes through a single-precision factor on the way).
kiv::TImageState Comparable(const kiv::TImageLib& Widget) {
  kiv::TImageState state = Widget.State();
  state.Speed = 0;
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  TMemoryStream input(data, size);
  TImageLib widget;
  widget.LoadFromStream(&input);

  TMemoryStream first;
  widget.SaveToStream(&first);
  Check(first.Size() >= 4776);
  first.Rewind();
  TImageLib again;
  again.LoadFromStream(&first);
  TMemoryStream second;
  again.SaveToStream(&second);
  second.Rewind();
  TImageLib third;
  third.LoadFromStream(&second);
  Check(Comparable(third) == Comparable(again));

  TARGB8888CellDraw out;
  out.SetSize(96, 64);
  for (int32_t ms : {0, 16, 1000, INT32_MAX}) {
    widget.Update(0, ms);
    widget.MouseInput(0xFFFF, 8, 10, 10);
    out.ResetQueue();
    widget.Draw(&out, 0xFFFF, 3.0f, -2.0f, 1.5f, 0.5f, 0.125f);
    out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
  }
  widget.Enable();
  widget.Disable();
  widget.Reload();
  Check(widget.LoadImage("rect,0,0,8,8,$FF00FF00", true));
  ClearErrorLog();
  ErrorPending = false;
  return 0;
}
