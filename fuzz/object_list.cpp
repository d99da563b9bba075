// A saved list of script objects from arbitrary bytes: each object's kind
// from a byte, then its state loaded from the bytes that follow, the
// objects put into an object manager; then frames, drawing, the pointer,
// clicks, hit queries and navigation on them. Nothing fails hard, and the
// manager's answers stay within its objects.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataFile.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/types/KivObjectDataStringList.h"

namespace {

std::unique_ptr<kiv::TKivObjectDataCustom> Make(uint8_t kind, const std::string& name) {
  using namespace kiv;
  switch (kind % 7) {
    case 0: return std::make_unique<TKivObjectDataImage>(name);
    case 1: return std::make_unique<TKivObjectDataSysImage>(name);
    case 2: return std::make_unique<TKivObjectDataMessage>(name);
    case 3: return std::make_unique<TKivObjectDataButton>(name);
    case 4: return std::make_unique<TKivObjectDataScrollBar>(name, nullptr);
    case 5: return std::make_unique<TKivObjectDataStringList>(name);
    default: return std::make_unique<TKivObjectDataFile>(name);
  }
}

bool Holds(const kiv::TKivObjectManager& manager, const kiv::TKivObjectDataCustom* object) {
  for (int32_t i = 0; i < manager.Count(); ++i)
    if (manager.Item(i) == object) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  // The objects log what they refuse; the log is dropped with the input.
  const fuzz::TInputStateDropped dropped;
  SystemSettings.ScreenWidth = 320;
  SystemSettings.ScreenHeight = 240;
  TMemoryStream input(data, size);
  TKivObjectManager manager(nullptr, nullptr);
  uint8_t kind = 0;
  for (int i = 0; i < 12 && input.ReadU8(kind); ++i) {
    auto object = Make(kind, "o" + std::to_string(i));
    object->Initialize();
    object->LoadFromStream(input);
    object->GetStateText();
    Check(manager.Add(std::move(object)));
  }
  Check(manager.FindByName("O0") == (manager.Count() > 0 ? manager.Item(0) : nullptr));

  TARGB8888CellDraw out;
  out.SetSize(64, 48);
  manager.SetCamera(3, -2, 0.5f, 2.0f, 0.125f);
  for (int32_t ms : {0, 16, 1000}) {
    manager.UpdateAll(-1, ms, 0xFFFF);
    out.ResetQueue();
    manager.Draw(&out, -1, true, kLayersScene);
    out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
    for (int32_t x : {-5, 0, 10, 100, 319}) {
      manager.DispatchMouse(-1, 8, x, x / 2, 0xFFFF);
      Check(!manager.ClickAt(-1, x, x / 2, 0xFFFF) || Holds(manager, manager.ClickAt(-1, x, x / 2, 0xFFFF)));
      for (TKivObjectDataCustom* hit : manager.GetObjectsAt(-1, x, x / 2, 0xFFFF)) Check(Holds(manager, hit));
    }
  }
  int32_t px = 0, py = 0;
  manager.NavigatePad(10, 10, 1, 0, 320, 240, -1, px, py);
  manager.NavigateTab(10, 10, 100, 320, 240, -1, px, py);
  manager.NavigateTab(px, py, -1, 320, 240, -1, px, py);
  manager.ReloadAll();
  Check(static_cast<int32_t>(manager.UpdateOrder().size()) == manager.Count());
  return 0;
}
