// The message window's typing: the text taken token by token, the inline
// tags applied, each character placed, the line and page ends.
//
// Tags understood here are the window's own settings ("p", "s", "c", "pi",
// "f", "spd", "w", the ruby settings "rf", "rc", "rpi", "rs", "rp") and the
// line break "n"; other tags are passed over. A line ends where the next
// character would not fit (spaces never break a line).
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
int32_t Arg(const std::vector<std::string>& Fields, size_t I, int32_t Default) {
  return I < Fields.size() ? TagInteger(Fields[I], Default) : Default;
}

TMessageGlyphs& DefaultGlyphs() {
  static TMessageGlyphs glyphs;
  return glyphs;
}

}  // namespace

void TMessageLib::ParseTag(bool DrawAll) {
  TMessageState& m = ms_;
  const bool runLeft = runPos_ < runText_.size();
  if (!runLeft && size_t(std::max(m.PendingPos, 0)) >= pendingText_.size()) {
    runText_.clear();
    runPos_ = 0;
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
    }
    const std::string& text = fromRun ? runText_ : pendingText_;
    const size_t pos = fromRun ? runPos_ : size_t(std::max(m.PendingPos, 0));
    if (pos >= text.size()) return;  // the next step finds nothing and goes idle
    const std::string_view token = NextMessageToken(text, pos, true);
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
      if (!ApplyTag(token)) {
        advance(pos);
        return;
      }
      continue;
    }
    if (!DrawChar(token)) advance(pos);
    return;
  }
}

bool TMessageLib::ApplyTag(std::string_view Token) {
  TMessageState& m = ms_;
  const std::vector<std::string> f = TagFields(Token);
  const std::string name = SjisLowerCase(f[0]);
  const size_t args = f.size() - 1;
  if (name == "n") {
    NewLine(Arg(f, 1, 0));
  } else if (name == "pi") {
    if (args >= 2)
      StorePitch(Arg(f, 1, 32), Arg(f, 2, 32));
    else
      StorePitch(m.PrevPitch[0], m.PrevPitch[1]);
  } else if (name == "c") {
    StoreColor(args >= 1 ? static_cast<uint32_t>(Arg(f, 1, -1)) : m.PrevColor);
  } else if (name == "s") {
    if (args >= 2)
      StoreCharSize(Arg(f, 1, 32), Arg(f, 2, 32));
    else
      StoreCharSize(m.PrevCharSize[0], m.PrevCharSize[1]);
  } else if (name == "p") {
    if (args >= 2)
      MovePen(std::clamp(Arg(f, 1, 0), 0, AreaWidth()), std::clamp(Arg(f, 2, 0), 0, AreaHeight()));
    else
      MovePen(0, 0);
  } else if (name == "f") {
    if (args >= 1) {
      const int32_t slot = Arg(f, 1, 0);
      if (slot >= 0 && slot <= 7) StoreFont(slot);
    } else {
      StoreFont(m.PrevFontSlot);
    }
  } else if (name == "w") {
    if (!RenderAtOnce) m.WaitRemaining = std::max(Arg(f, 1, 100), 0);
  } else if (name == "spd") {
    m.TextSpeed = Arg(f, 1, -1);
  } else if (name == "rpi") {
    m.RubyPitch =
        args >= 2 ? std::array<int32_t, 2>{Arg(f, 1, 0), Arg(f, 2, 0)} : std::array<int32_t, 2>{0, 0};
  } else if (name == "rs") {
    m.RubySize =
        args >= 2 ? std::array<int32_t, 2>{Arg(f, 1, 32), Arg(f, 2, 32)} : std::array<int32_t, 2>{12, 12};
  } else if (name == "rp") {
    m.RubyOffset =
        args >= 2 ? std::array<int32_t, 2>{Arg(f, 1, 0), Arg(f, 2, 0)} : std::array<int32_t, 2>{0, -12};
  } else if (name == "rf") {
    m.RubyFont = args >= 1 ? Arg(f, 1, 0) : 7;
  } else if (name == "rc") {
    m.PrevRubyColor = m.RubyColor;
    m.RubyColor = args >= 1 ? static_cast<uint32_t>(Arg(f, 1, -1)) : 0xFFFFFFFF;
  }
  return true;
}

void TMessageLib::StorePitch(int32_t Character, int32_t Line) {
  ms_.PrevPitch = ms_.Pitch;
  ms_.Pitch = {Character, Line};
  if (!ms_.Vertical && ms_.PenY < Line) ms_.PenY = Line;
}

void TMessageLib::StoreCharSize(int32_t Width, int32_t Height) {
  ms_.PrevCharSize = ms_.CharSize;
  ms_.CharSize = {Width, Height};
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
}

void TMessageLib::NewLine(int32_t Advance) {
  TMessageState& m = ms_;
  int64_t advance = Advance;
  if (advance <= 0) advance = int64_t{std::max(tallest_, m.CharSize[1])} + m.Pitch[1];
  if (m.Vertical) {
    m.PenX = Saturate(int64_t{m.PenX} - advance);
    m.PenY = m.LineStart;
  } else {
    m.PenX = m.LineStart;
    m.PenY = Saturate(int64_t{m.PenY} + advance);
  }
  lineChars_ = 0;
  tallest_ = 0;
  hangCount_ = 0;
}

bool TMessageLib::CheckLineBreak(std::string_view Char) {
  if (AreaEmpty()) return false;
  // A line that holds nothing yet takes the character, however wide: a
  // character wider than the area is drawn clipped rather than pushing new
  // lines for ever.
  if (lineChars_ == 0) return false;
  if (Char == " " || Char == "\x81\x40") return false;  // spaces never break a line
  const TMessageState& m = ms_;
  const double cell = double(m.CharSize[0]) + m.Pitch[0];
  const double end = std::nearbyint(double(Char.size() + 2) * cell * 0.5) + (m.Vertical ? m.PenY : m.PenX);
  const double length = m.Vertical ? AreaHeight() : AreaWidth();
  if (length > end) return false;
  NewLine(0);
  return true;
}

bool TMessageLib::CheckPageFull() {
  TMessageState& m = ms_;
  if (!PageWaits || AreaEmpty()) return false;
  const bool full = m.Vertical ? m.PenX < 0 : int64_t{m.PenY} + m.CharSize[1] > AreaHeight();
  if (!full) return false;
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
    if (m.PenY < 0)
      dy = column;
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
  if (CheckLineBreak(Char) || CheckPageFull()) return false;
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
  const int64_t advance = int64_t{vertical ? extent.Y : extent.X} + m.Pitch[0];
  if (vertical)
    m.PenY = Saturate(m.PenY + advance);
  else
    m.PenX = Saturate(m.PenX + advance);
  widthUsed_ = Saturate(widthUsed_ + advance);
  tallest_ = std::max(tallest_, m.CharSize[1]);
  if (m.AutoModeWait) RaiseAutoWait(std::max(SystemSettings.AutoPlayWaitTime, SystemSettings.MessageSpeed));
  return true;
}

}  // namespace kiv
