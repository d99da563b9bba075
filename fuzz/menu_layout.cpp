// The menu screen opened from a layout file of arbitrary bytes, on a host
// that allows everything, with pictures for every file the layout names:
// it opens with at most its cap of widgets, then takes frames of pointer
// moves, clicks and cancels and draws them. A frame answers 0 or a known
// result code, and a code once answered stays until the menu opens again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "ScreenFuzz.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/uInputDevice.h"
#include "screens/KivMenuLib.h"
#include "screens/support/FakeScreenHost.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using fuzz::Check;
  using fuzz::TFuzzInput;
  using fuzz::TinyBmp;
  static const std::vector<uint8_t> picture = TinyBmp();
  const fuzz::TInputStateDropped dropped;
  SystemSettings.ScreenWidth = kWidth;
  SystemSettings.ScreenHeight = kHeight;
  const std::string layout(reinterpret_cast<const char*>(data), size);
  DataFileExistsHook = [](const std::string&) { return true; };
  DataFileOpenHook = [&layout](const std::string& name) {
    const bool isLayout = name.size() >= 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
    return isLayout ? std::make_unique<TMemoryStream>(layout.data(), layout.size())
                    : std::make_unique<TMemoryStream>(picture.data(), picture.size());
  };

  TFuzzInput input;
  test::TFakeScreenHost host(kWidth, kHeight);
  host.input = &input;
  host.variables = {{"a", 1}, {"flag", 0}};
  host.saveFiles = {"QuickSaveData.svd", "SelectSaveData.svd"};
  {
    TKivMenu menu(&host);
    // Sixteen widgets of each kind show what hundreds would: the cap, its
    // logged error and every widget's drawing and clicks run the same, while
    // building and freeing 256 buttons and 256 pictures took most of a run.
    menu.WidgetLimit = 16;
    Check(menu.LayoutExists());
    for (int opening = 0; opening < 2; ++opening) {
      menu.Open();
      Check(menu.ButtonCount() <= menu.WidgetLimit && menu.ImageCount() <= menu.WidgetLimit);
      Check(menu.Background().Width() == kWidth && menu.Background().Height() == kHeight);
      int32_t answered = 0;
      for (size_t frame = 0; frame < 12; ++frame) {
        const uint8_t b = size ? data[(frame * 7 + size_t(opening)) % size] : 0;
        input.bits = b & 0x1F;
        input.CursorX = (b * 13) % (kWidth + 20) - 10;
        input.CursorY = (b * 29) % (kHeight + 20) - 10;
        host.systemKey = (b & 0xE0) == 0xE0 ? 4 : 0;
        const int32_t result = menu.Update(frame % 3 == 2 ? 500 : 16);
        Check(result >= 0 && result <= mrSceneSkipNoLoad);
        Check(answered == 0 || result == answered);
        if (result != 0) answered = result;
        if (result == 0) menu.Draw();
      }
      for (int32_t i = 0; i < menu.ButtonCount(); ++i) Check(menu.Action(i).size() <= 63);
    }
    menu.Reset();
    Check(!menu.IsOpen() && menu.ButtonCount() == 0);
  }
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
  return 0;
}
