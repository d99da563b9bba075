// The message window's saved state from arbitrary bytes (the image widget's
// record, the window's 668-byte record, the pending and log texts and the
// line-breaking sets), then frames of it: typing, clicks and drawing work
// from any state it holds, and a window saved after a load loads back with
// the same texts and state.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "ScreenFuzz.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/MessageLib.h"
#include "objects/widgets/MessageLibFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  fuzz::KeepMessageCanvasesSmall();
  test::TRecordingGlyphs glyphs;
  TKivLogData log;
  TMemoryStream input(data, size);
  TMessageLib window(nullptr, &log);
  window.SetGlyphs(&glyphs);
  window.LoadFromStream(&input);
  Check(window.GetState() >= msIdle && window.GetState() <= msWaitingFull);

  TMemoryStream first;
  window.SaveToStream(&first);
  first.Rewind();
  TMessageLib again(nullptr, &log);
  again.SetGlyphs(&glyphs);
  again.LoadFromStream(&first);
  Check(again.PendingText() == window.PendingText());
  Check(again.LogText() == window.LogText());
  Check(again.GetState() == window.GetState());

  TARGB8888CellDraw out;
  out.SetSize(96, 64);
  for (int32_t ms : {0, 16, 1000, INT32_MAX}) {
    window.Update(0xFFFF, ms);
    window.Click(0xFFFF);
    out.ResetQueue();
    window.Draw(&out, 0xFFFF, 3.0f, -2.0f, 1.5f, 0.5f, 0.125f);
    out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
  }
  window.CommitToLog();
  window.ClearPage();
  window.AddText("x");
  window.Click(0xFFFF);
  ClearErrorLog();
  ErrorPending = false;
  return 0;
}
