#include "screens/KivMessageSelect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/widgets/MessageTokens.h"

namespace kiv {

namespace {

// The lock group of a tag; 0 for tags the log always applies.
uint32_t TagLockOf(std::string_view Token) {
  struct TEntry {
    int32_t Code;
    uint32_t Lock;
  };
  static constexpr TEntry kTable[] = {
      {TagCodeOf("pi"), TMessageSelect::kLockPitch},     {TagCodeOf("pip"), TMessageSelect::kLockPitch},
      {TagCodeOf("c"), TMessageSelect::kLockColor},      {TagCodeOf("s"), TMessageSelect::kLockSize},
      {TagCodeOf("sp"), TMessageSelect::kLockSize},      {TagCodeOf("p"), TMessageSelect::kLockPen},
      {TagCodeOf("pp"), TMessageSelect::kLockPen},       {TagCodeOf("f"), TMessageSelect::kLockFont},
      {TagCodeOf("w"), TMessageSelect::kLockWait},       {TagCodeOf("spd"), TMessageSelect::kLockSpeed},
      {TagCodeOf("rpi"), TMessageSelect::kLockRubyPitch}, {TagCodeOf("rs"), TMessageSelect::kLockRubySize},
      {TagCodeOf("lim"), TMessageSelect::kLockLimit},    {TagCodeOf("rf"), TMessageSelect::kLockRubyFont},
      {TagCodeOf("rc"), TMessageSelect::kLockRubyColor},
  };
  // An unknown tag gives 0 and is therefore never filtered out by AddEntryText.
  const int32_t code = TagCode(TagFields(Token)[0]);
  for (const TEntry& e : kTable)
    if (e.Code == code) return e.Lock;
  return 0;
}

}  // namespace

TMessageSelect::TMessageSelect() : TMessageLib(nullptr, nullptr) {
  DefaultInterval = -1;
  PageWaits = 0;
  RenderAtOnce = 1;
  SetFadeTime(0);
  Reset();
}

bool TMessageSelect::AddLine(uint32_t Color) {
  // The pen test happens before the text is flushed, so a page already past the canvas adds no
  // line.
  if (lineCount_ >= kMaxLines || Canvas().Height() < ms_.PenY) return false;
  // Pending text is flushed first so that the new row and the recorded end include everything
  // typed for this line.
  FlushText();
  NewLine(0);
  const auto k = size_t(lineCount_);
  lineColor_[k] = Color;
  lineStartX_[k + 1] = ms_.PenX;
  lineStartY_[k + 1] = ms_.PenY;
  ++lineCount_;
  return true;
}

void TMessageSelect::ClearLines() {
  lineCount_ = 0;
  lineColor_.fill(0);
  for (std::string& voice : lineVoice_) voice.clear();
  lineEntry_.fill(0);
  lineMark_.fill(0);
  ClearPage();
  lineStartX_.fill(0);
  lineStartY_.fill(0);
  lineStartX_[0] = ms_.PenX;
  lineStartY_[0] = ms_.PenY;
}

void TMessageSelect::SetLineEntry(int32_t Entry) {
  // The line being typed has index lineCount_; once kMaxLines lines exist, the value is dropped.
  if (lineCount_ < kMaxLines) lineEntry_[size_t(lineCount_)] = Entry;
}

void TMessageSelect::SetLineVoice(std::string_view Voice) {
  if (lineCount_ < kMaxLines) lineVoice_[size_t(lineCount_)] = Voice;
}

void TMessageSelect::SetEntryStyle(uint32_t Color, int32_t Width, int32_t Height) {
  // Flushing first keeps already buffered text in the style it was typed with.
  FlushText();
  StoreColor(Color);
  ms_.PrevRubyColor = ms_.RubyColor;
  ms_.RubyColor = Color;
  StoreCharSize(Width, Height);
}

void TMessageSelect::AdvancePen(int32_t Pixels) {
  FlushText();
  // The sum is clamped in 64 bits, so PenY of INT32_MAX - 5 plus 10 stays at INT32_MAX instead of
  // wrapping.
  ms_.PenY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{ms_.PenY} + Pixels, INT32_MIN, INT32_MAX));
}

void TMessageSelect::AddEntryText(std::string_view Text) {
  std::string kept;
  kept.reserve(Text.size());
  for (size_t pos = 0; pos < Text.size();) {
    const std::string_view token = NextMessageToken(Text, pos, true);
    // An empty token would not advance pos, so it ends the scan.
    if (token.empty()) break;
    pos += token.size();
    // A tag is dropped when its lock group is set in TagLocks; with the default kLockAlways, a "w"
    // tag is left out while a "c" tag is kept.
    if (IsTagToken(token) && (TagLockOf(token) & TagLocks)) continue;
    kept += token;
  }
  AddText(kept);
}

int32_t TMessageSelect::LinesLeft() const {
  // The window position plus the text area offset, widened and clamped so that extreme values
  // saturate.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{State().X} + ms_.Area[0], INT32_MIN, INT32_MAX));
}
int32_t TMessageSelect::LinesRight() const {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{State().X} + ms_.Area[2], INT32_MIN, INT32_MAX));
}
int32_t TMessageSelect::LinesTop() const {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{State().Y} + ms_.Area[1], INT32_MIN, INT32_MAX));
}

int32_t TMessageSelect::LineAt(int32_t X, int32_t Y) const {
  const int64_t left = LinesLeft(), right = LinesRight(), top = LinesTop();
  // The bounds are strict, so a point exactly on the left or right edge hits no line.
  if (!(left < X && X < right)) return -1;
  for (int32_t k = 0; k < lineCount_; ++k)
    if (top + lineStartY_[size_t(k)] < Y && Y < top + lineStartY_[size_t(k) + 1]) return k;
  return -1;
}

void TMessageSelect::ToggleLineAt(int32_t KindMask) {
  const TImageState& s = State();
  if (!(s.InputMask & KindMask) || !HitTest(KindMask, s.PointerX, s.PointerY)) return;
  const int32_t k = LineAt(s.PointerX, s.PointerY);
  // XOR makes a second click on the same line clear its mark.
  if (k >= 0) lineMark_[size_t(k)] ^= 1;
}

void TMessageSelect::Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY,
                          float ZoomX, float ZoomY, float Angle) {
  TMessageLib::Draw(Compositor, PassMask, OffsetX, OffsetY, ZoomX, ZoomY, Angle);
  const TImageState& s = State();
  if (!Compositor || !(s.OutputMask & PassMask)) return;
  // Offsets are rounded so the rectangles land on whole pixels.
  const float dx = std::round(OffsetX), dy = std::round(OffsetY);
  const float left = static_cast<float>(LinesLeft()) + dx, right = static_cast<float>(LinesRight()) + dx;
  const float top = static_cast<float>(LinesTop()) + dy;
  const float z = static_cast<float>(s.Z);
  auto lineRect = [&](int32_t k, uint32_t color, float depth) {
    Compositor->AddFillRect(color, 2, left, top + static_cast<float>(lineStartY_[size_t(k)]), right,
                            top + static_cast<float>(lineStartY_[size_t(k) + 1] - 1), depth, 0);
  };
  for (int32_t k = 0; k < lineCount_; ++k)
    if (lineColor_[size_t(k)] != 0) lineRect(k, lineColor_[size_t(k)], z + 8);
  if (selectColor_ == 0 || !HitTest(0xFFFFFF, s.PointerX, s.PointerY)) return;
  const int32_t k = LineAt(s.PointerX, s.PointerY);
  // The highlight is drawn one depth above the line colours, so it covers them.
  if (k >= 0) lineRect(k, selectColor_, z + 9);
}

}  // namespace kiv
