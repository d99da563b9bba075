// The message window's typing: the text taken token by token, the inline
// tags applied, each character placed, ruby drawn over its base text, and
// the Japanese line-breaking rules (characters that may hang past the line
// end, characters that must not end a line, the hanging indent).
//
// Every scan steps over whole characters: the trail byte of a two-byte
// character may equal "[", "]", "," or an ASCII letter.
#include <algorithm>
#include <cmath>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/widgets/MessageLib.h"
#include "objects/widgets/MessageTokens.h"

namespace kiv {

namespace {

int32_t Saturate(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// Argument I of a tag (fields[0] is its name), Default when it is missing
// or not a number.
int32_t Arg(const TTagFieldViews& Fields, size_t I, int32_t Default) {
  return I < Fields.Count ? TagInteger(Fields[I], Default) : Default;
}

// Value x Percent / 100, kept in 32 bits.
int32_t Percent(int64_t Value, int32_t Percent) {
  return Saturate(Value * Percent / 100);
}

// Character and ruby sizes are kept within what a glyph can be: a negative
// size means nothing, and a huge one only costs arithmetic room.
constexpr int32_t kMaxCharSide = 65535;
int32_t CharSide(int32_t V) {
  return std::clamp(V, 0, kMaxCharSide);
}

// Texts queued into the run text before it empties again: nested "pc",
// "pr" and "rb" tags deeper than this are dropped (each level copies the
// rest of the run text).
constexpr int32_t kMaxRunQueued = 64;

bool IsSpace(std::string_view Char) {
  return Char == " " || Char == "\x81\x40";
}

TMessageGlyphs& DefaultGlyphs() {
  static TMessageGlyphs glyphs;
  return glyphs;
}

constexpr int32_t kTagN = TagCodeOf("n"), kTagNp = TagCodeOf("np"), kTagNn = TagCodeOf("nn"),
                  kTagNnp = TagCodeOf("nnp"), kTagPi = TagCodeOf("pi"), kTagPip = TagCodeOf("pip"),
                  kTagC = TagCodeOf("c"), kTagS = TagCodeOf("s"), kTagSp = TagCodeOf("sp"),
                  kTagP = TagCodeOf("p"), kTagPp = TagCodeOf("pp"), kTagF = TagCodeOf("f"),
                  kTagW = TagCodeOf("w"), kTagSpd = TagCodeOf("spd"), kTagRpi = TagCodeOf("rpi"),
                  kTagRs = TagCodeOf("rs"), kTagRb = TagCodeOf("rb"), kTagRp = TagCodeOf("rp"),
                  kTagRf = TagCodeOf("rf"), kTagRc = TagCodeOf("rc"), kTagI = TagCodeOf("i"),
                  kTagIp = TagCodeOf("ip"), kTagPc = TagCodeOf("pc"), kTagPr = TagCodeOf("pr"),
                  kTagLim = TagCodeOf("lim");

}  // namespace

void TMessageLib::ParseTag(bool DrawAll) {
  TMessageState& m = ms_;
  const bool runLeft = runPos_ < runText_.size();
  if (!runLeft && size_t(std::max(m.PendingPos, 0)) >= pendingText_.size()) {
    runText_.clear();
    runPos_ = 0;
    runQueued_ = 0;
    runFits_ = false;
    m.State = msIdle;
    return;
  }
  m.State = msTyping;
  if (m.WaitRemaining > 0) {
    if (!DrawAll) return;
    m.WaitRemaining = 0;
  }
  for (;;) {
    const bool fromRun = runPos_ < runText_.size();
    if (!fromRun && !runText_.empty()) {
      runText_.clear();
      runPos_ = 0;
      runQueued_ = 0;
      runFits_ = false;
    }
    const size_t pos = fromRun ? runPos_ : size_t(std::max(m.PendingPos, 0));
    if (pos >= (fromRun ? runText_ : pendingText_).size()) return;  // the next step goes idle
    const std::string_view token = fromRun ? NextRunToken() : NextToken();
    const size_t next = pos + token.size();
    // Pending positions are kept in 32 bits (the saved record's field).
    auto advance = [&](size_t to) {
      if (fromRun)
        runPos_ = to;
      else
        m.PendingPos = Saturate(int64_t(to));
    };
    advance(next);
    if (IsTagToken(token)) {
      // A tag of the run text is copied: applying it may replace the run
      // text it lies in. The pending text stays as it is while tags apply
      // and characters draw, so its tags and characters are used where
      // they lie.
      if (!(fromRun ? ApplyTag(std::string(token)) : ApplyTag(token))) {
        advance(pos);
        return;
      }
      continue;
    }
    if (lineChars_ == 0) HangIndentChar(token);
    drawingRun_ = fromRun;
    const bool drawn = DrawChar(token);
    drawingRun_ = false;
    if (!drawn) advance(pos);
    return;
  }
}

bool TMessageLib::ApplyTag(std::string_view Token) {
  TMessageState& m = ms_;
  const TTagFieldViews f = TagFieldViews(Token);
  const size_t args = f.Count - 1;
  const bool vertical = m.Vertical != 0;
  const int32_t lineHeight = Saturate(int64_t{m.CharSize[1]} + m.Pitch[1]);
  const int32_t cell = Saturate(int64_t{m.CharSize[0]} + m.Pitch[0]);
  const int32_t code = TagCode(f[0]);
  switch (code) {
    case kTagN:
      NewLine(Arg(f, 1, 0));
      break;
    case kTagNp:
      NewLine(args >= 1 ? Percent(lineHeight, Arg(f, 1, 100)) : 0);
      break;
    case kTagNn:
      NewLineToZero(Arg(f, 1, 0));
      break;
    case kTagNnp:
      NewLineToZero(args >= 1 ? Percent(lineHeight, Arg(f, 1, 100)) : 0);
      break;
    case kTagPi:
      if (args >= 2)
        StorePitch(Arg(f, 1, 32), Arg(f, 2, 32));
      else
        StorePitch(m.PrevPitch[0], m.PrevPitch[1]);
      break;
    case kTagPip:
      if (args >= 2)
        StorePitch(Percent(m.Pitch[0], Arg(f, 1, 32)), Percent(m.Pitch[1], Arg(f, 2, 32)));
      else
        StorePitch(m.PrevPitch[0], m.PrevPitch[1]);
      break;
    case kTagC:
      StoreColor(args >= 1 ? static_cast<uint32_t>(Arg(f, 1, -1)) : m.PrevColor);
      break;
    case kTagS:
      if (args >= 2)
        StoreCharSize(Arg(f, 1, 32), Arg(f, 2, 32));
      else
        StoreCharSize(m.PrevCharSize[0], m.PrevCharSize[1]);
      break;
    case kTagSp:
      if (args >= 2)
        StoreCharSize(Percent(m.CharSize[0], Arg(f, 1, 100)), Percent(m.CharSize[1], Arg(f, 2, 100)));
      else
        StoreCharSize(m.PrevCharSize[0], m.PrevCharSize[1]);
      break;
    case kTagP:
      if (args >= 2)
        MovePen(std::clamp(Arg(f, 1, 0), 0, AreaWidth()), std::clamp(Arg(f, 2, 0), 0, AreaHeight()));
      else
        MovePen(0, 0);
      break;
    case kTagPp:
      // Kept inside the area like "p" (a percentage beyond 100 would put
      // the pen outside the canvas).
      if (args >= 2)
        MovePen(std::clamp(Percent(AreaWidth(), Arg(f, 1, 0)), 0, AreaWidth()),
                std::clamp(Percent(AreaHeight(), Arg(f, 2, 0)), 0, AreaHeight()));
      else
        MovePen(0, 0);
      break;
    case kTagF:
      if (args >= 1) {
        const int32_t slot = Arg(f, 1, 0);
        if (slot >= 0 && slot <= 7) StoreFont(slot);
      } else {
        StoreFont(m.PrevFontSlot);
      }
      break;
    case kTagW:
      if (!RenderAtOnce) m.WaitRemaining = std::max(Arg(f, 1, 100), 0);
      break;
    case kTagSpd:
      m.TextSpeed = Arg(f, 1, -1);
      break;
    case kTagRpi:
      m.RubyPitch =
          args >= 2 ? std::array<int32_t, 2>{Arg(f, 1, 0), Arg(f, 2, 0)} : std::array<int32_t, 2>{0, 0};
      break;
    case kTagRs:
      m.RubySize = args >= 2 ? std::array<int32_t, 2>{CharSide(Arg(f, 1, 32)), CharSide(Arg(f, 2, 32))}
                             : std::array<int32_t, 2>{12, 12};
      break;
    case kTagRb:
      if (f.Count >= 3) return DrawRuby(f[1], f[2]);
      break;
    case kTagRp:
      m.RubyOffset =
          args >= 2 ? std::array<int32_t, 2>{Arg(f, 1, 0), Arg(f, 2, 0)} : std::array<int32_t, 2>{0, -12};
      break;
    case kTagRf:
      m.RubyFont = args >= 1 ? Arg(f, 1, 0) : 7;
      break;
    case kTagRc:
      m.PrevRubyColor = m.RubyColor;
      m.RubyColor = args >= 1 ? static_cast<uint32_t>(Arg(f, 1, -1)) : 0xFFFFFFFF;
      break;
    case kTagI:
    case kTagIp:
      if (args >= 1 || code == kTagIp) {
        const int32_t by = code == kTagI ? Arg(f, 1, 0) : Percent(cell, Arg(f, 1, 100));
        int32_t x = m.PenX, y = m.PenY;
        if (vertical)
          y = Saturate(int64_t{y} + by);
        else
          x = Saturate(int64_t{x} + by);
        MovePen(std::max(x, 0), std::max(y, 0));
      }
      break;
    case kTagPc:
    case kTagPr:
      if (args >= 1 && !f[1].empty() && !AreaEmpty()) {
        const int64_t length = vertical ? AreaHeight() : AreaWidth();
        const int64_t width = MeasureText(f[1]);
        const int64_t start = code == kTagPc ? (length - width) / 2 : length - width - m.CharSize[0];
        const int32_t along = Saturate(std::clamp<int64_t>(start, 0, length));
        if (vertical)
          MovePen(m.PenX, along);
        else
          MovePen(along, m.PenY);
        // Placed to fit, the text is not broken again at the line's end.
        QueueRunText(f[1], along + width <= length);
      }
      break;
    case kTagLim:
      if (args >= 1) {
        widthLimit_ = Arg(f, 1, 0);
        widthUsed_ = 0;
      }
      break;
    default:
      break;  // unknown tags are passed over
  }
  return true;
}

void TMessageLib::QueueRunText(std::string_view Text, bool Fits) {
  if (runQueued_ >= kMaxRunQueued) return;
  ++runQueued_;
  runFits_ = (runQueued_ == 1 || runFits_) && Fits;
  std::string run(Text);
  if (runPos_ < runText_.size()) run.append(runText_, runPos_, std::string::npos);
  runText_ = std::move(run);
  runPos_ = 0;
}

int32_t TMessageLib::MeasureText(std::string_view Text) const {
  const TMessageState& m = ms_;
  int64_t width = 0;
  for (size_t pos = 0; pos < Text.size();) {
    const std::string_view token = NextMessageToken(Text, pos, true);
    pos += token.size();
    if (IsTagToken(token)) continue;
    width += (token.size() == 2 ? int64_t{m.CharSize[0]} : m.CharSize[0] / 2) + m.Pitch[0];
  }
  return Saturate(width);
}

int32_t TMessageLib::MeasureRun(std::string_view Text, int32_t Width, int32_t Height, int32_t FontSlot,
                                int32_t Spacing) {
  const bool vertical = ms_.Vertical != 0;
  TMessageGlyphs& glyphs = glyphs_ ? *glyphs_ : DefaultGlyphs();
  int64_t width = 0;
  for (size_t pos = 0; pos < Text.size();) {
    const std::string_view token = NextMessageToken(Text, pos, true);
    pos += token.size();
    if (IsTagToken(token)) continue;
    TCharExtent extent;
    glyphs.Extent(token, vertical ? Height : Width, vertical ? Width : Height, FontSlot, vertical, extent);
    width += int64_t{vertical ? extent.Y : extent.X} + Spacing;
  }
  return Saturate(width);
}

void TMessageLib::StorePitch(int32_t Character, int32_t Line) {
  TMessageState& m = ms_;
  m.PrevPitch = m.Pitch;
  m.Pitch = {Character, Line};
  if (!m.Vertical) {
    if (m.PenY < Line) m.PenY = Line;
  } else {
    // The first column keeps the line spacing as its margin from the
    // area's right edge, as the first line keeps it from the top.
    const int64_t first = int64_t{AreaWidth()} - m.CharSize[1] - Line;
    if (m.PenX > first) m.PenX = Saturate(std::max<int64_t>(first, 0));
  }
}

void TMessageLib::StoreCharSize(int32_t Width, int32_t Height) {
  ms_.PrevCharSize = ms_.CharSize;
  ms_.CharSize = {CharSide(Width), CharSide(Height)};
}

void TMessageLib::StoreColor(uint32_t Color) {
  ms_.PrevColor = ms_.Color;
  ms_.Color = Color;
}

void TMessageLib::StoreFont(int32_t Slot) {
  ms_.PrevFontSlot = ms_.FontSlot;
  ms_.FontSlot = Slot;
}

void TMessageLib::MovePen(int32_t X, int32_t Y) {
  ms_.PenX = X;
  ms_.PenY = Y;
  hangCount_ = 0;
  brokeBefore_ = false;  // the pen left the line just begun
}

void TMessageLib::NewLine(int32_t Advance) {
  TMessageState& m = ms_;
  int64_t advance = Advance;
  if (advance <= 0) advance = int64_t{std::max(tallest_, m.CharSize[1])} + m.Pitch[1];
  // A line always moves on (a negative line spacing or a size of 0 would
  // otherwise write every line over the last).
  advance = std::max<int64_t>(advance, 1);
  if (m.Vertical) {
    m.PenX = Saturate(int64_t{m.PenX} - advance);
    m.PenY = m.LineStart;
  } else {
    m.PenX = m.LineStart;
    m.PenY = Saturate(int64_t{m.PenY} + advance);
  }
  lineChars_ = 0;
  lineDrawn_ = 0;
  tallest_ = 0;
  hangCount_ = 0;
}

void TMessageLib::NewLineToZero(int32_t Advance) {
  NewLine(Advance);
  if (ms_.Vertical)
    ms_.PenY = 0;
  else
    ms_.PenX = 0;
}

void TMessageLib::HangIndentChar(std::string_view Char) {
  TMessageState& m = ms_;
  if (lineChars_ != 0 || !SjisCharInSet(m.HangIndentSet, Char)) return;
  int32_t& along = m.Vertical ? m.PenY : m.PenX;
  along = Saturate(std::max<int64_t>(int64_t{along} - m.LineStart, 0));
  ++lineChars_;
  ++pageChars_;
}

// The room a text needs from the pen: a character its own cell and one
// more (a one-byte character half a cell and one), a ruby base its width
// and one cell.
bool TMessageLib::CheckLineBreak(std::string_view Char) {
  if (AreaEmpty()) return false;
  const TMessageState& m = ms_;
  const int64_t along = m.Vertical ? m.PenY : m.PenX;
  const int64_t length = m.Vertical ? AreaHeight() : AreaWidth();
  const int64_t cell = int64_t{m.CharSize[0]} + m.Pitch[0];
  // The test end: half of (bytes + 2) cells, rounded half to even, past
  // the pen. In whole numbers: a half of an odd number goes to the even
  // one of its two neighbours.
  const int64_t cells = int64_t(Char.size() + 2) * cell;
  int64_t half = cells >> 1;  // rounded down, negative numbers too
  if (cells & 1) half += half & 1;
  const int64_t end = half + along;
  // Most characters fit: nothing below changes anything until a break.
  // A pen already at the line's end breaks whatever the spacing (a
  // negative one would put the test end back inside).
  if (length > end && along < length) return false;
  // A line that holds nothing yet takes the character, however wide, and
  // so does the line just begun for it: a character that can never fit is
  // drawn (clipped) after at most one new line, never retried for ever.
  if (brokeBefore_ || (lineDrawn_ == 0 && along <= std::max(m.LineStart, 0))) return false;
  if (IsSpace(Char)) return false;  // spaces never break a line
  // Text placed to fit is not broken again while its characters fit (a
  // tag inside it may have made them larger than it was measured).
  if (drawingRun_ && runFits_ && along + std::max<int64_t>(cell, 1) <= length) return false;
  const bool rules = !m.RulesOff;
  // Only a character that starts inside the line may hang past its end.
  if (rules && along < length && !noLineEndSet_.Contains(NoLineEndChars, Char) && hangCount_ == 0 &&
      hangingSet_.Contains(HangingChars, Char)) {
    ++hangCount_;  // hangs past the edge, once a line
    return false;
  }
  NewLine(0);
  brokeBefore_ = true;
  return true;
}

bool TMessageLib::CheckPageFull() {
  TMessageState& m = ms_;
  if (!PageWaits || AreaEmpty() || !PenPastPage()) return false;
  if (RenderAtOnce || m.AutoPage) {
    ScrollText();
  } else {
    m.State = msWaitingFull;
    if (m.AutoModeWait) RaiseAutoWait(SystemSettings.AutoPlayClickTime);
  }
  return true;
}

void TMessageLib::ScrollText() {
  TMessageState& m = ms_;
  const int64_t column = int64_t{m.CharSize[1]} + m.Pitch[1];
  int64_t dx = 0, dy = 0;
  if (m.Vertical) {
    if (m.PenX < 0)
      dx = std::max<int64_t>(-int64_t{m.PenX}, 0);
    else if (m.PenX > int64_t{AreaWidth()} - m.CharSize[1])
      dx = int64_t{AreaWidth()} - m.CharSize[1] - m.PenX;
    m.PenY = m.LineStart;
  } else {
    // Down by a line, and at least far enough to bring the pen back into
    // the area (a negative line spacing makes the line negative).
    if (m.PenY < 0)
      dy = std::max(column, -int64_t{m.PenY});
    else if (m.PenY > int64_t{AreaHeight()} - m.CharSize[1])
      dy = int64_t{AreaHeight()} - m.CharSize[1] - m.PenY;
    m.PenX = m.LineStart;
  }
  const int32_t sx = Saturate(dx), sy = Saturate(dy);
  if (sx != 0 || sy != 0) {
    canvas_->Scroll(sx, sy, kBackground);
    canvas_->Changed();
  }
  m.PenX = Saturate(int64_t{m.PenX} + sx);
  m.PenY = Saturate(int64_t{m.PenY} + sy);
  if (dirty_[0] < dirty_[2] && dirty_[1] < dirty_[3]) {
    const int32_t w = AreaWidth(), h = AreaHeight();
    dirty_ = {std::clamp(Saturate(int64_t{dirty_[0]} + sx), 0, w),
              std::clamp(Saturate(int64_t{dirty_[1]} + sy), 0, h),
              std::clamp(Saturate(int64_t{dirty_[2]} + sx), 0, w),
              std::clamp(Saturate(int64_t{dirty_[3]} + sy), 0, h)};
  }
  hangCount_ = 0;
  m.State = msTyping;
}

bool TMessageLib::DrawChar(std::string_view Char) {
  TMessageState& m = ms_;
  if (AreaEmpty()) return true;
  if (widthLimit_ > 0 && double(widthUsed_) + 1.5 * (double(m.CharSize[0]) + m.Pitch[0]) > widthLimit_)
    return true;
  if (m.WaitRemaining > 0) return false;
  if (CheckLineBreak(Char) || (PenPastPage() && CheckPageFull())) return false;
  const bool vertical = m.Vertical != 0;
  const int32_t w = vertical ? m.CharSize[1] : m.CharSize[0];
  const int32_t h = vertical ? m.CharSize[0] : m.CharSize[1];
  TMessageGlyphs& glyphs = glyphs_ ? *glyphs_ : DefaultGlyphs();
  TCharExtent extent;
  glyphs.Extent(Char, w, h, m.FontSlot, vertical, extent);
  glyphs.Draw(*canvas_, m.PenX, m.PenY, Char, w, h, m.Color, m.FontSlot, vertical);
  canvas_->Changed();

  const int32_t aw = AreaWidth(), ah = AreaHeight();
  dirty_[0] = std::min(dirty_[0], std::clamp(m.PenX, 0, aw));
  dirty_[1] = std::min(dirty_[1], std::clamp(m.PenY, 0, ah));
  dirty_[2] = std::max(dirty_[2], std::clamp(Saturate(int64_t{m.PenX} + extent.X + 2), 0, aw));
  dirty_[3] = std::max(dirty_[3], std::clamp(Saturate(int64_t{m.PenY} + extent.Y + 2), 0, ah));
  ++pageChars_;
  ++lineChars_;
  ++lineDrawn_;
  brokeBefore_ = false;
  // A negative spacing may pull characters together, never the pen out of
  // the area's start.
  const int64_t advance = int64_t{vertical ? extent.Y : extent.X} + m.Pitch[0];
  if (vertical)
    m.PenY = Saturate(std::max<int64_t>(int64_t{m.PenY} + advance, 0));
  else
    m.PenX = Saturate(std::max<int64_t>(int64_t{m.PenX} + advance, 0));
  widthUsed_ = Saturate(widthUsed_ + advance);
  tallest_ = std::max(tallest_, m.CharSize[1]);
  if (m.AutoModeWait) RaiseAutoWait(std::max(SystemSettings.AutoPlayWaitTime, SystemSettings.MessageSpeed));
  return true;
}

bool TMessageLib::DrawRuby(std::string_view Base, std::string_view Ruby) {
  TMessageState& m = ms_;
  if (Base.empty() || Ruby.empty() || AreaEmpty()) return true;
  if (widthLimit_ > 0 && int64_t{widthUsed_} + m.CharSize[0] > widthLimit_) return true;
  if (m.WaitRemaining > 0) return false;

  // The base must fit whole on the line the ruby is drawn over.
  const bool vertical = m.Vertical != 0;
  const int64_t along = vertical ? m.PenY : m.PenX;
  const int64_t length = vertical ? AreaHeight() : AreaWidth();
  const int64_t cell = int64_t{m.CharSize[0]} + m.Pitch[0];
  if (!brokeBefore_ && !(lineDrawn_ == 0 && along <= std::max(m.LineStart, 0)) &&
      length <= along + MeasureText(Base) + cell) {
    NewLine(0);
    brokeBefore_ = true;
    return false;
  }
  if (CheckPageFull()) return false;

  const std::string padded = " " + std::string(Ruby) + " ";
  const int64_t rubyWidth = MeasureRun(padded, m.RubySize[0], m.RubySize[1], m.RubyFont, m.RubyPitch[0]);
  const int64_t baseWidth = MeasureRun(Base, m.CharSize[0], m.CharSize[1], m.FontSlot, m.Pitch[0]);
  const int64_t charWidth = m.CharSize[0], rubyCharWidth = m.RubySize[0];
  const int64_t x0 = along + m.RubyOffset[0];

  // The ruby's characters and where each starts along the line.
  std::vector<std::string_view> chars;
  chars.reserve(padded.size());  // no more characters than bytes
  auto split = [&chars](std::string_view Text) {
    chars.clear();
    for (size_t pos = 0; pos < Text.size();) {
      const std::string_view token = NextMessageToken(Text, pos, true);
      pos += token.size();
      if (!IsTagToken(token)) chars.push_back(token);
    }
  };
  split(Base);
  const size_t baseCount = chars.size();
  split(Ruby);
  const bool sameCount = chars.size() == baseCount;
  if (!sameCount) split(padded);
  std::vector<int64_t> starts;
  starts.reserve(chars.size());
  int64_t left, right;
  TMessageGlyphs& glyphs = glyphs_ ? *glyphs_ : DefaultGlyphs();
  const int32_t rw = vertical ? m.RubySize[1] : m.RubySize[0];
  const int32_t rh = vertical ? m.RubySize[0] : m.RubySize[1];
  if (!sameCount && rubyWidth > baseWidth) {
    // Wider than its base: laid left to right, centred over it.
    left = x0 - (rubyWidth - baseWidth) / 2;
    int64_t pen = left;
    for (std::string_view c : chars) {
      starts.push_back(pen);
      TCharExtent extent;
      glyphs.Extent(c, rw, rh, m.RubyFont, vertical, extent);
      pen += int64_t{vertical ? extent.Y : extent.X} + m.RubyPitch[0] + 1;
    }
    right = pen;
  } else {
    // Spread evenly: over the base characters' centres when the counts
    // match, else over the whole base.
    const bool perChar = sameCount;
    left = perChar ? x0 + charWidth / 2 : x0;
    right = perChar ? x0 + baseWidth - charWidth / 2 : x0 + baseWidth;
    const int64_t n = int64_t(chars.size());
    for (int64_t i = 0; i < n; ++i) {
      const int64_t centre = n == 1 ? left + (right - left) / 2 : left + (right - left) * i / (n - 1);
      starts.push_back(centre - (chars[size_t(i)].size() == 2 ? rubyCharWidth / 2 : rubyCharWidth / 4));
    }
  }
  // Kept inside the area: moved left by what passes the right edge, then
  // right by what passes the left.
  int64_t shift = 0;
  if (right > length - rubyCharWidth) shift = length - rubyCharWidth - right;
  if (left + shift < 0) shift = -left;

  const int64_t across = vertical ? int64_t{m.PenX} + m.CharSize[1] - m.RubyOffset[1] - m.RubyPitch[1] - m.RubySize[1]
                                  : int64_t{m.PenY} + m.RubyOffset[1] + m.RubyPitch[1];
  const int32_t aw = AreaWidth(), ah = AreaHeight();
  for (size_t i = 0; i < chars.size(); ++i) {
    if (IsSpace(chars[i])) continue;
    const int32_t a = Saturate(starts[i] + shift), c = Saturate(across);
    const int32_t x = vertical ? c : a, y = vertical ? a : c;
    glyphs.Draw(*canvas_, x, y, chars[i], rw, rh, m.RubyColor, m.RubyFont, vertical);
    TCharExtent extent;
    glyphs.Extent(chars[i], rw, rh, m.RubyFont, vertical, extent);
    dirty_[0] = std::min(dirty_[0], std::clamp(x, 0, aw));
    dirty_[1] = std::min(dirty_[1], std::clamp(y, 0, ah));
    dirty_[2] = std::max(dirty_[2], std::clamp(Saturate(int64_t{x} + extent.X + 2), 0, aw));
    dirty_[3] = std::max(dirty_[3], std::clamp(Saturate(int64_t{y} + extent.Y + 2), 0, ah));
  }
  canvas_->Changed();
  QueueRunText(Base, along + MeasureText(Base) <= length);
  return true;
}

}  // namespace kiv
