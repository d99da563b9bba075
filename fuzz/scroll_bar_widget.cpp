// The scroll bar's saved state from arbitrary bytes (the 706-byte record,
// then the thumb's and the track's image states), then drags, frames and
// drawing: loading never fails hard, the value always lies within the
// range (0 for a bar without one), the thumb's travel is never empty, and a
// bar saved after a load loads back into the same state.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/widgets/ScrollBarLib.h"

namespace {

void CheckInvariants(const kiv::TImageScrollBar& Bar) {
  using kiv::fuzz::Check;
  const kiv::TScrollBarState& s = Bar.State();
  if (s.Maximum >= 1)
    Check(s.Value >= 0 && s.Value <= s.Maximum);
  else
    Check(s.Value == 0);
  Check(Bar.Measured().TrackEnd > Bar.Measured().TrackStart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  TMemoryStream input(data, size);
  TImageScrollBar bar;
  bar.LoadFromStream(&input);
  CheckInvariants(bar);

  TMemoryStream first;
  Check(bar.SaveToStream(&first));
  Check(first.Size() >= int64_t(TImageScrollBar::kRecordSize));
  first.Rewind();
  TImageScrollBar again;
  Check(again.LoadFromStream(&first));
  Check(again.State() == bar.State());

  TARGB8888CellDraw out;
  out.SetSize(96, 64);
  for (int32_t ms : {0, 16, 1000, INT32_MAX}) {
    bar.Update(0xFFFF, ms);
    for (int32_t x : {INT32_MIN, -5, 0, 10, 50, INT32_MAX}) bar.MouseInput(0xFFFF, 8, x, x / 2);
    CheckInvariants(bar);
    out.ResetQueue();
    bar.Draw(&out, 0xFFFF, 3.0f, -2.0f, 1.5f, 0.5f, 0.125f);
    out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
  }
  bar.SetMaximum(INT32_MAX);
  bar.SetValue(INT32_MAX);
  bar.SetValueQuiet(INT32_MIN);
  CheckInvariants(bar);
  bar.Enable();
  bar.Disable();
  bar.Reload();
  CheckInvariants(bar);
  ClearErrorLog();
  ErrorPending = false;
  return 0;
}
