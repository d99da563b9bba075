// The button widget's saved state from arbitrary bytes (the image widget's
// state, then the 132-byte button record), then pointer events, clicks,
// state changes and frames: loading never fails hard, a button saved after
// a load writes the same button record again, and the button stays usable
// from any state it holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/widgets/ButtonLib.h"

namespace {

std::vector<uint8_t> ButtonRecord(kiv::TButtonLib& Button) {
  kiv::TMemoryStream saved;
  Button.SaveToStream(&saved);
  const std::vector<uint8_t>& bytes = saved.Bytes();
  kiv::fuzz::Check(bytes.size() >= kiv::TButtonLib::kRecordSize);
  return std::vector<uint8_t>(bytes.end() - kiv::TButtonLib::kRecordSize, bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  TMemoryStream input(data, size);
  TButtonLib button;
  button.LoadFromStream(&input);

  TMemoryStream first;
  button.SaveToStream(&first);
  first.Rewind();
  TButtonLib again;
  again.LoadFromStream(&first);
  Check(again.IsChecked() == button.IsChecked());
  Check(again.IsLocked() == button.IsLocked());
  Check(again.ClickMarker() == button.ClickMarker());
  Check(ButtonRecord(again) == ButtonRecord(button));

  int clicks = 0;
  button.OnClick = [&clicks](TButtonLib*) { ++clicks; };
  TARGB8888CellDraw out;
  out.SetSize(96, 64);
  const uint8_t flags[] = {0, 1, 2, 0};
  for (int32_t round = 0; round < 4; ++round) {
    const int32_t ms = round == 3 ? INT32_MAX : round * 16;
    button.Update(0xFFFF, ms);
    for (uint8_t shift : {0, 8}) button.MouseInput(0xFFFF, shift, 10 + round, 10);
    const bool taken = button.Click(0xFFFF, 10, 10);
    Check(!taken || (button.IsEnabled() && !button.IsLocked() && button.ClickMarker() == 4));
    button.SetChecked(flags[round]);
    button.SetLocked(flags[3 - round]);
    out.ResetQueue();
    button.Draw(&out, 0xFFFF, 3.0f, -2.0f, 1.5f, 0.5f, 0.125f);
    out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
  }
  Check(clicks <= 4);
  button.Enable();
  button.Disable();
  button.Reload();
  button.ResetButton();
  Check(!button.IsChecked() && !button.IsLocked() && button.ClickMarker() == 0);
  ClearErrorLog();
  ErrorPending = false;
  return 0;
}
