// The message window of the message-log screen: the log's entries typed at
// once, one after another, each ending a "line" (an entry and its wrapped
// rows) whose top and bottom the window records, with the log entry it
// shows and the voice that entry had. Lines can carry a background colour,
// the line under the pointer is highlighted, and a click marks the line it
// hits so that the screen replays its voice.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "objects/widgets/MessageLib.h"

namespace kiv {

class TMessageSelect : public TMessageLib {
 public:
  static constexpr int32_t kMaxLines = 128;

  // Inline tags an entry's text may not apply in the log, by group. The
  // pen, wait, speed and width-limit tags are always held back: they would
  // move text over earlier lines or stall the log. The other groups follow
  // the layout's Lock flags.
  enum : uint32_t {
    kLockPitch = 0x0004,      // "pi", "pip"
    kLockColor = 0x0008,      // "c"
    kLockSize = 0x0010,       // "s", "sp"
    kLockPen = 0x0020,        // "p", "pp"
    kLockFont = 0x0040,       // "f"
    kLockWait = 0x0080,       // "w"
    kLockSpeed = 0x0100,      // "spd"
    kLockRubyPitch = 0x0200,  // "rpi"
    kLockRubySize = 0x0400,   // "rs"
    kLockLimit = 0x1000,      // "lim"
    kLockRubyFont = 0x2000,   // "rf"
    kLockRubyColor = 0x4000,  // "rc"
    kLockAlways = kLockPen | kLockWait | kLockSpeed | kLockLimit,
  };

  // A caption-like window: no sound front and no log, text drawn at once,
  // no fade.
  TMessageSelect();

  // Adds one line for what was typed since the last one: the pen goes to a
  // new row and the row becomes the line's end. Nothing (false) once
  // kMaxLines lines exist or when the pen has left the text canvas.
  bool AddLine(uint32_t Color);
  // Forgets every line and clears the page; line 0 starts at the pen.
  void ClearLines();
  // The entry and the voice of the line being typed (the next AddLine).
  void SetLineEntry(int32_t Entry);
  void SetLineVoice(std::string_view Voice);
  void SetSelectColor(uint32_t Color) { selectColor_ = Color; }
  uint32_t SelectColor() const { return selectColor_; }

  // The colour and size the next text starts in, as the colour and size
  // tags would set them (the ruby takes the colour too).
  void SetEntryStyle(uint32_t Color, int32_t Width, int32_t Height);
  // Moves the pen down (extra space after an entry).
  void AdvancePen(int32_t Pixels);
  // Appends Text with the tags TagLocks holds back left out.
  void AddEntryText(std::string_view Text);
  uint32_t TagLocks = kLockAlways;

  // The window, then the line colours over the text (depth + 8) and the
  // highlight of the line under the pointer (depth + 9).
  void Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY, float ZoomX,
            float ZoomY, float Angle) override;
  // Toggles the mark of the line under the pointer, when the kind meets the
  // input mask and the pointer hits the window.
  virtual void ToggleLineAt(int32_t KindMask);

  int32_t LineCount() const { return lineCount_; }
  // Line K spans LineStartY(K) .. LineStartY(K + 1), K + 1 <= LineCount,
  // relative to the text origin.
  int32_t LineStartY(int32_t K) const { return lineStartY_[size_t(K)]; }
  uint32_t LineColor(int32_t K) const { return lineColor_[size_t(K)]; }
  const std::string& LineVoice(int32_t K) const { return lineVoice_[size_t(K)]; }
  int32_t LineEntry(int32_t K) const { return lineEntry_[size_t(K)]; }
  bool LineMark(int32_t K) const { return lineMark_[size_t(K)] != 0; }
  void ClearLineMark(int32_t K) { lineMark_[size_t(K)] = 0; }
  int32_t PenY() const { return ms_.PenY; }
  // The line under a point in game pixels; -1 when none.
  int32_t LineAt(int32_t X, int32_t Y) const;

 private:
  // Left, right and top of the lines in game pixels.
  int32_t LinesLeft() const;
  int32_t LinesRight() const;
  int32_t LinesTop() const;

  int32_t lineCount_ = 0;
  std::array<int32_t, kMaxLines + 1> lineStartX_{}, lineStartY_{};
  std::array<uint32_t, kMaxLines> lineColor_{};
  std::array<std::string, kMaxLines> lineVoice_;
  std::array<int32_t, kMaxLines> lineEntry_{};
  std::array<uint8_t, kMaxLines> lineMark_{};
  uint32_t selectColor_ = 0;
};

}  // namespace kiv
