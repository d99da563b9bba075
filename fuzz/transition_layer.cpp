// The transition layer's saved state from arbitrary bytes (the 2209-byte
// state, the image widget's state and the two JPEG pictures), then a few
// frames of it: loading never fails hard, the mode is one the layer knows,
// and advancing, rendering, presenting the screen picture, saving and
// loading again work from any state it holds.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/KivGraphicLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  // The layer is made at the screen's size: a small one, so that its
  // canvases are not made large first and then shrunk.
  SystemSettings.ScreenWidth = 96;
  SystemSettings.ScreenHeight = 64;
  TKivGraphic graphic;
  graphic.SetSize(96, 64);
  graphic.OnDraw = [&graphic](bool Interlaced, bool, int32_t Limit) {
    graphic.Compositor()->AddSolidRect(255, 0, 8, 8, 40, 40, 10, 0, 0x336699, 1);
    graphic.Compositor()->AddSolidRect(255, 0, 30, 30, 90, 60, 2000, 0, 0x996633, 1);
    graphic.Render(Interlaced, Limit, 0, 0, 1.0f, 1.0f);
  };
  TMemoryStream input(data, size);
  graphic.LoadFromStream(&input);
  const uint8_t mode = graphic.State().Mode;
  Check(mode <= gmRuleFadeOut || mode == gmColorFade || mode == gmAnimation);
  Check(graphic.State().RuleType >= 0 && graphic.State().RuleType <= 7);

  for (int32_t ms : {0, 16, 1000, INT32_MAX}) {
    graphic.Advance(ms);
    graphic.OnDraw(ms == 16, true, 65535);
    Check(graphic.GetScreenImage() != nullptr);
  }
  TMemoryStream bitmap;
  Check(graphic.WriteScreenBitmap(&bitmap));

  TMemoryStream saved;
  graphic.SaveToStream(&saved);
  saved.Rewind();
  TKivGraphic again;
  again.SetSize(96, 64);
  ClearErrorLog();
  again.LoadFromStream(&saved);
  Check(ErrorLogLines().empty());
  Check(again.State() == graphic.State());

  graphic.Capture(1000);
  graphic.FadeIn(100, 65535, 9, "none.bmp");
  graphic.Advance(50);
  graphic.OnDraw(false, true, 65535);
  graphic.Stop();
  ClearErrorLog();
  ErrorPending = false;
  return 0;
}
