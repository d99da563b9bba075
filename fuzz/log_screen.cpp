// The message-log screen opened from a layout file of arbitrary bytes over a
// log of a few entries (names, tags, voices), then frames of it with the
// pointer moving and the view scrolled: it never types more than its line
// limit, and its lines name entries the log has.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "ScreenFuzz.h"
#include "foundation/SystemConfigLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/MessageLibFixture.h"
#include "objects/widgets/ScrollBarLib.h"
#include "screens/KivLogLib.h"
#include "screens/KivMessageSelect.h"
#include "screens/support/LogScreenFakes.h"
#include "sound/support/SoundChannelFixtures.h"
#include "sound/uSoundLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using fuzz::Check;
  const fuzz::TInputStateDropped dropped;
  fuzz::KeepMessageCanvasesSmall();
  SystemSettings.ScreenWidth = 160;
  SystemSettings.ScreenHeight = 120;
  test::TMemoryDataFiles files;
  files.Add("System\\Log\\Layout.dat", std::vector<uint8_t>(data, data + size));
  files.Add("voice\\a.ogg", {'O', 'g', 'g', 'S'});

  TKivLogData log;
  log.Add("first[n]line", "Alice", "voice\\a.ogg", 10, 1, 255, 0);
  log.Add("[c,$FFFF0000]red[p,0,0]x[rb,\x8a\xbf,\x82\xa9]", "", "", 0, 0, 128, 0);
  log.Add("\x82\xa0\x82\xa2[s,8,8]small[w,100]", "a/b/c", "missing.ogg", 0, 0, 255, 0);
  log.Add("last", "Bob", "voice\\a.ogg", 0, 0, 300, 5);

  TKivGraphic graphic;
  TInput input;
  TSound sound;
  test::TLogScreenHost host;
  host.graphic = &graphic;
  host.input = &input;
  host.sound = &sound;
  host.log = &log;
  test::TRecordingGlyphs glyphs;

  TKivLog screen(&host);
  Check(screen.LayoutExists());
  screen.Open();
  Check(screen.IsOpen() && screen.Lines() && screen.ScrollBar());
  screen.Lines()->SetGlyphs(&glyphs);
  for (int frame = 0; frame < 4; ++frame) {
    input.CursorX = 10 * frame;
    input.CursorY = 20 * frame;
    (void)screen.Update(frame == 0 ? 0 : 16);
    const TMessageSelect& lines = *screen.Lines();
    Check(lines.LineCount() >= 0 && lines.LineCount() <= TMessageSelect::kMaxLines);
    Check(screen.LastFillSteps() <= TMessageSelect::kMaxLines);
    for (int32_t k = 0; k < lines.LineCount(); ++k) {
      Check(lines.LineEntry(k) >= 0 && lines.LineEntry(k) < std::max(log.Count(), 1));
    }
    screen.Draw();
    if (frame == 1) screen.ScrollBar()->SetValue(0);
  }
  screen.Close();
  Check(!screen.IsOpen());
  return 0;
}
