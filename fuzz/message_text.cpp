// Message text with inline tags typed to the end in a window of arbitrary
// size, character size, spacing, line start and writing direction: the
// window finishes within a bounded number of steps per byte, and every
// character but a space is drawn with its pen inside the text area along
// the line (or at the start of a line) and across it (or on a new page;
// a line is as tall as its tallest character, whatever its colour or
// font).
//
// Input: 12 bytes of window set-up, then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "objects/widgets/MessageLib.h"
#include "objects/widgets/MessageLibFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  if (size < 12) return 0;
  const int32_t width = 1 + data[0] * 4, height = 1 + data[1] * 4;
  const int32_t charW = data[2] % 80, charH = data[3] % 80;
  const int32_t pitchX = int8_t(data[4]), pitchY = int8_t(data[5]);
  const int32_t lineStart = std::min<int32_t>(data[6], std::min(width, height));
  const bool vertical = data[7] & 1, rulesOff = data[7] & 2, autoPage = data[7] & 4;
  const int32_t rubyW = data[8] % 40, rubyH = data[9] % 40;
  const int32_t rubyOffX = int8_t(data[10]), rubyOffY = int8_t(data[11]);
  const std::string text(reinterpret_cast<const char*>(data) + 12, size - 12);

  test::TRecordingGlyphs glyphs;
  TMessageLib window;
  window.SetGlyphs(&glyphs);
  window.SetTextAreaSize(width, height);
  window.SetVertical(vertical);
  window.SetRulesOff(rulesOff);
  window.SetAutoPage(autoPage);
  window.SetLineStart(lineStart);
  window.SetCharSize(charW, charH);
  window.SetPitch(pitchX, pitchY);
  window.SetRubySize(rubyW, rubyH);
  window.SetRubyOffset(rubyOffX, rubyOffY);
  window.EnableNow();
  window.FlushText();
  glyphs.Draws.clear();
  window.AddText(text);

  // Each click draws up to 4097 steps; a byte needs a handful at most (a
  // character, a new line before it, a page, and so on).
  const size_t clicks = 8 + 8 * text.size() / 4096;
  for (size_t i = 0; i < clicks && window.GetState() != msIdle; ++i) {
    window.Update(0xFFFF, 16);
    window.Click(0xFFFF);
  }
  Check(window.GetState() == msIdle);

  const int32_t length = vertical ? height : width;
  // A line as tall as its tallest character: in an area lower than a line,
  // the line ends at the area's foot and its characters hang from its top.
  int32_t tallest = charH;
  for (const auto& d : glyphs.Draws) tallest = std::max(tallest, d.Height);
  for (const auto& d : glyphs.Draws) {
    // Ruby is placed around its base text, in its own size.
    if (d.Color != 0xFFFFFFFFu || d.Slot != 0) continue;
    const bool base = vertical ? d.Width == charH && d.Height == charW : d.Width == charW && d.Height == charH;
    if (!base) continue;
    const int32_t along = vertical ? d.Y : d.X;
    Check(along >= 0);
    // Spaces never break a line: they may stand past its end, unseen.
    const bool space = d.Char == " " || d.Char == "\x81\x40";
    Check(along < length || along <= lineStart || space);
    if (vertical) {
      Check(d.X >= 0 && d.X <= width);
    } else {
      Check(d.Y <= height && d.Y >= std::min(0, height - tallest));
    }
  }
  ClearErrorLog();
  ErrorPending = false;
  return 0;
}
