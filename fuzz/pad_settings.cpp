// The gamepad settings file on arbitrary bytes: what the form shows stays
// within its controls, one pad button serves at most one mouse function,
// and what the form writes reads back as the same choices.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "foundation/uSettingsText.h"
#include "screens/PadMenuLib.h"

using kiv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static TPadMenu pad;
  pad.ShowSettings(TSettingsText(bytes));
  std::set<int32_t> used;
  for (int32_t i = 0; i < TPadMenu::kMouseFunctions; ++i) {
    const int32_t button = pad.Combos[size_t(i)].Index;
    Check(button >= 0 && button <= TPadMenu::kPadButtons);
    if (button > 0) Check(used.insert(button).second);
  }
  Check(pad.Speed.Position >= pad.Speed.Min && pad.Speed.Position <= pad.Speed.Max);
  Check(pad.DeadZone.Position >= pad.DeadZone.Min && pad.DeadZone.Position <= pad.DeadZone.Max);

  TSettingsText file(bytes);
  pad.StoreSettings(file);
  TPadMenu back = pad;
  back.ShowSettings(TSettingsText(file.Text()));
  for (int32_t i = 0; i < TPadMenu::kComboCount; ++i)
    Check(back.Combos[size_t(i)].Index == pad.Combos[size_t(i)].Index);
  Check(back.Speed.Position == pad.Speed.Position);
  Check(back.DeadZone.Position == pad.DeadZone.Position);
  return 0;
}
