// The message window widget: an image widget whose first picture is the
// window's frame and which types text into a canvas of its own, one
// character per interval. Text carries inline tags in square brackets. A
// full text area waits for a click (or scrolls on by itself), a click while
// typing completes the page, the speaker's voice plays through the streamed
// channels, the text fades in and out with the window, and each finished
// page goes to the message log.
//
// The canvas is shown through the animation's message layers when the
// window has a picture, and drawn by the window itself when it has none.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "objects/widgets/ImageLib.h"
#include "objects/widgets/MessageLib_Record.h"
#include "objects/widgets/MessageTokens.h"

namespace kiv {

class TARGB8888;
class TKivLogData;
struct TCharExtent;

// Milliseconds that automatic advance still waits: message windows raise
// it while they type and at click waits; the running script thread counts
// it down by frame time and auto mode advances a click wait only at 0.
extern int32_t AutoPlayWaitCounter;
// The largest side of a message window's text canvas, however large its
// text area: a damaged save or layout may give any area. The fuzz targets
// lower it to keep each input's canvases small; ResetObjectsState puts it
// back.
inline constexpr int32_t kMessageCanvasSideCap = 4096;
extern int32_t MessageCanvasSideLimit;
// The auto-play wait allowance a script sets and reads back: milliseconds
// that click waits without a time of their own give the auto mode.
extern int32_t AutoPlayWaitAllowance;

// Message window states.
enum TMessageStatus : int32_t {
  msIdle = 0,
  msTyping = 1,
  msWaitingFull = 2,  // the text area is full and waits for a click
};

// How a window measures and draws one character (one or two bytes). The
// window uses the font slots unless it is given another source.
class TMessageGlyphs {
 public:
  virtual ~TMessageGlyphs() = default;
  // The font slots' extent. Each character is measured once per size, slot
  // and direction while the fonts stay as they are (the lookup was the
  // largest part of laying text out); later calls answer from a small table.
  virtual void Extent(std::string_view Char, int32_t Width, int32_t Height, int32_t FontSlot, bool Vertical,
                      TCharExtent& Result);
  // Draws with the slot that measured the character when its extent is
  // known, else through the canvas's text drawing (which measures it).
  virtual void Draw(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t Width,
                    int32_t Height, uint32_t Color, int32_t FontSlot, bool Vertical);

 private:
  // What extents are measured for: a size, a slot and a direction, while
  // the fonts are those of FontChangeSerial.
  struct TExtentContext {
    int32_t Width, Height, FontSlot;
    bool Vertical;
    bool Is(int32_t W, int32_t H, int32_t Slot, bool V) const {
      return Width == W && Height == H && FontSlot == Slot && Vertical == V;
    }
  };
  // One measured extent, 8 bytes so that a page's characters share few
  // cache lines. Context 0 is an empty entry.
  struct TKnownExtent {
    uint16_t Code;  // the byte, or lead byte x 256 + trail byte
    uint8_t Context;  // contexts_ index + 1
    uint8_t Slot;  // the font slot that measured it, and draws it
    int16_t X, Y;
    uint32_t Key() const { return Code | uint32_t(Context) << 16; }
  };
  // The table's place for Char in its context: where it is kept, else one
  // to keep it in (the caller compares the code and context); null when
  // Char is not kept (Create false: also when its context is not known yet).
  TKnownExtent* Place(std::string_view Char, int32_t Width, int32_t Height, int32_t FontSlot, bool Vertical,
                      bool Create, uint32_t& Code, size_t& Context);
  static constexpr int kKnownBits = 9;
  // The code of a character of one or two bytes (the byte, or lead byte x
  // 256 + trail byte); 0 for one that is not kept: longer, empty, a zero
  // byte, or a zero lead byte, which would stand for another character.
  static uint32_t CharCode(std::string_view Char) {
    if (Char.size() == 1) return uint8_t(Char[0]);
    if (Char.size() != 2 || Char[0] == 0) return 0;
    return uint32_t(uint8_t(Char[0])) << 8 | uint8_t(Char[1]);
  }
  // A character and context may be kept in any of the kWays places of its
  // bucket (half a cache line), so that the characters of a page seldom
  // push each other out: KnownBucket is the first of them.
  static constexpr size_t kWays = 4;
  static size_t KnownBucket(uint32_t Code, size_t Context) {
    return (((Code * 0x9E3779B1u ^ uint32_t(Context) * 0x85EBCA77u) * 0xC2B2AE3Du) >> (32 - kKnownBits)) &
           ~(kWays - 1);
  }
  static constexpr size_t kMaxContexts = 8;
  // Forgets every extent (the fonts changed, or a context is needed and
  // all are taken).
  void ForgetExtents();
  // Extent's own work when the character is not answered at once: the
  // table's place found or made, the character measured and kept. Kept out
  // of line so that the answer at once needs no frame of its own.
  [[gnu::noinline]] void MeasureExtent(std::string_view Char, int32_t Width, int32_t Height, int32_t FontSlot,
                                       bool Vertical, TCharExtent& Result);
  alignas(64) std::array<TKnownExtent, size_t{1} << kKnownBits> known_{};
  uint8_t nextWay_ = 0;  // the place a full bucket gives up next, in turn
  std::array<TExtentContext, kMaxContexts> contexts_{};
  size_t contextCount_ = 0;
  size_t lastContext_ = 0;  // the context last asked for
  uint32_t serial_ = 0;
};

class TMessageLib : public TImageLib {
 public:
  // The canvas's colour where nothing is drawn.
  static constexpr uint32_t kBackground = 0x00888888;
  // Most characters one update or one flush draws.
  static constexpr int32_t kMaxStepsPerUpdate = 4096;
  // The longest pending or log text a save keeps (a WordString's limit).
  static constexpr size_t kMaxSavedText = 65535;

  // Sound: the sound front the voice plays on; LogData: where pages are
  // committed (null: no log, as buttons and screens). Neither is owned.
  explicit TMessageLib(TSound* Sound = nullptr, TKivLogData* LogData = nullptr);
  ~TMessageLib() override;

  // The image widget's operations the window extends.
  void Reset() override { ResetText(); }
  void Update(int32_t KindMask, int32_t Ms) override;
  // The image's part, no text left to type and no fade of the text under
  // way.
  bool AtRest() const override;
  void Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY, float ZoomX,
            float ZoomY, float Angle) override;
  void EnableNow() override;
  void DisableNow() override;
  void Enable() override;
  void Disable() override;

  // Back to a new window: page cleared, image widget reset, defaults.
  void ResetText();

  // Text. AddText appends text and tags to what is still to be typed (a
  // carriage return and the byte after it become "[n]"); ApplyTagText
  // appends one tag.
  void AddText(std::string_view Text);
  void ApplyTagText(std::string_view Tag);
  void SetPenPosition(int32_t X, int32_t Y);
  void SetCharSize(int32_t Width, int32_t Height);
  void SetTextColor(uint32_t Color);
  void SetPitch(int32_t Character, int32_t Line);
  void SetFont(int32_t Slot);
  void SetRubyColor(uint32_t Color);
  void SetRubyFont(int32_t Slot);
  void SetRubyPitch(int32_t X, int32_t Y);
  void SetRubySize(int32_t Width, int32_t Height);
  void SetRubyOffset(int32_t X, int32_t Y);
  void SetTextSpeed(int32_t Ms);
  void Wait(int32_t Ms);

  // Draws everything pending at once; an empty page, the window's
  // settings drawn again; a click (complete the page, or page on).
  void FlushText();
  void ClearPage();
  void Click(int32_t KindMask);
  // The page again as it was with Text typed up to Position.
  void RestoreText(const std::string& Text, int32_t Position);
  // Hands the page to the log when it shows anything; the log text empties.
  void CommitToLog();

  void SetTextArea(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void SetTextAreaSize(int32_t Width, int32_t Height) { SetTextArea(0, 0, Width, Height); }
  void SetVertical(bool Vertical);
  void SetLineStart(int32_t N) { ms_.LineStart = N; }
  // The line-breaking switch (the hanging and no-line-end rules) and the
  // hanging-indent set (up to 127 bytes, cut at a character boundary).
  void SetRulesOff(bool Off) { ms_.RulesOff = Off ? 1 : 0; }
  bool RulesOff() const { return ms_.RulesOff != 0; }
  void SetHangIndentSet(std::string_view Chars);
  const std::string& HangIndentSet() const { return ms_.HangIndentSet; }
  void SetAutoPage(bool On) { ms_.AutoPage = On ? 1 : 0; }
  void SetAutoModeWait(bool On) { ms_.AutoModeWait = On ? 1 : 0; }
  void SetFadeTime(int32_t Ms);

  // The voice that goes with the text.
  void SetSpeakerName(std::string_view Name);
  // Plays File (when Play, the speaker's group not muted and not skipping)
  // on the window's streamed channel; false when it was not played. An
  // empty name only forgets the voice (true).
  bool SetVoice(std::string_view File, bool Play);
  void SetVoiceVolume(int32_t Volume) { ms_.VoiceVolume = Volume; }
  void SetVoiceSeek(int32_t Ms) { ms_.VoiceSeek = Ms; }
  void SetVoiceSilence(int32_t Level) { ms_.VoiceSilence = Level; }
  void SetVoiceAgc(int32_t Level) { ms_.VoiceAgc = Level; }

  // Queries.
  virtual int32_t GetState() { return ms_.State; }
  int32_t GetCharInterval() const;
  bool HasLogText() const { return !logText_.empty(); }
  bool HasPendingText() const { return !pendingText_.empty(); }
  bool HasRunText() const { return !runText_.empty(); }

  // The image widget's state, then the window's record, the pending and
  // log texts and the line-breaking sets; false when a text is over 65535
  // bytes (it is not cut).
  bool SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;

  const TMessageState& MessageState() const { return ms_; }
  const std::string& PendingText() const { return pendingText_; }
  const std::string& LogText() const { return logText_; }
  const TARGB8888& Canvas() const { return *canvas_; }
  // Left, top, right, bottom; empty is (1000, 1000, 0, 0).
  const std::array<int32_t, 4>& DirtyRect() const { return dirty_; }
  // Null: the font slots. Not owned.
  void SetGlyphs(TMessageGlyphs* Glyphs) { glyphs_ = Glyphs; }

  // Settings of the window kind (buttons: -1, 0, 1 and false).
  int32_t DefaultInterval = 50;
  uint8_t PageWaits = 1;
  uint8_t RenderAtOnce = 0;
  // Script message objects take the player's message speed.
  bool UsesConfiguredSpeed = false;

  // Line-breaking sets: characters that may hang past the line end, and
  // characters that must not end a line.
  std::string HangingChars;
  std::string NoLineEndChars;
  static std::string DefaultHangingChars();
  static std::string DefaultNoLineEndChars();

 protected:
  // The typing steps and the layout primitives the inline tags use
  // (MessageLib_Text.cpp holds the tags themselves).
  // One step: tags up to the next character, which is drawn.
  void ParseTag(bool DrawAll);
  // Applies one tag token; false when it must be taken again next step.
  bool ApplyTag(std::string_view Token);
  // Before each character: a new line when it would pass the line's end;
  // true when it acted.
  bool CheckLineBreak(std::string_view Char);
  // Draws Char at the pen; false when it must be taken again next step.
  bool DrawChar(std::string_view Char);
  bool CheckPageFull();
  // The pen has passed the page's end: the next character needs a new page.
  bool PenPastPage() const {
    return ms_.Vertical ? ms_.PenX < 0 : int64_t{ms_.PenY} + ms_.CharSize[1] > AreaHeight();
  }
  void ScrollText();
  void NewLine(int32_t Advance);
  // A new line that starts at 0 rather than at the line start.
  void NewLineToZero(int32_t Advance);
  // Before a character that starts a line: one of the hanging-indent set
  // is pulled back by the line start.
  void HangIndentChar(std::string_view Char);
  // Widths along the line: MeasureText counts cells (a one-byte character
  // half a width) in the text's size; MeasureRun asks the glyphs for each
  // character's extent in the given size and font and adds the spacing.
  int32_t MeasureText(std::string_view Text) const;
  int32_t MeasureRun(std::string_view Text, int32_t Width, int32_t Height, int32_t FontSlot,
                     int32_t Spacing);
  // The "rb" tag: draws the ruby over where Base will go and queues Base;
  // false when a new line or page must come first.
  bool DrawRuby(std::string_view Base, std::string_view Ruby);
  // Text drawn before the pending text goes on (queued by "pc", "pr", "rb").
  // Fits: the text was placed so that it ends inside the line.
  void QueueRunText(std::string_view Text, bool Fits);
  // The token at the position in the pending text, and in the run text.
  std::string_view NextToken() const {
    return NextMessageToken(pendingText_, size_t(std::max(ms_.PendingPos, 0)), true);
  }
  std::string_view NextRunToken() const { return NextMessageToken(runText_, runPos_, true); }
  void StorePitch(int32_t Character, int32_t Line);
  void StoreCharSize(int32_t Width, int32_t Height);
  void StoreColor(uint32_t Color);
  void StoreFont(int32_t Slot);
  void MovePen(int32_t X, int32_t Y);
  // The text area, asked for several times a character.
  bool AreaEmpty() const { return ms_.Area[0] == ms_.Area[2] || ms_.Area[1] == ms_.Area[3]; }
  int32_t AreaWidth() const { return AreaSide(ms_.Area[0], ms_.Area[2]); }
  int32_t AreaHeight() const { return AreaSide(ms_.Area[1], ms_.Area[3]); }
  static int32_t AreaSide(int32_t A, int32_t B) {
    const int64_t side = B >= A ? int64_t{B} - A : int64_t{A} - B;
    return side > INT32_MAX ? INT32_MAX : int32_t(side);
  }
  void RaiseAutoWait(int64_t Ms);

  TMessageState ms_;
  // The state a loaded window types on in (the record's copy of it).
  std::string pendingText_, logText_, runText_;
  size_t runPos_ = 0;
  std::array<int32_t, 4> dirty_{1000, 1000, 0, 0};
  int32_t accumulator_ = 0;
  int32_t pageChars_ = 0, lineChars_ = 0, hangCount_ = 0;
  int32_t widthLimit_ = 0, widthUsed_ = 0, tallest_ = 0;
  // Characters drawn on the line (the hanging indent does not count here),
  // and whether the line was just broken before the character to come: a
  // character that cannot fit is drawn after one new line, never retried
  // for ever.
  int32_t lineDrawn_ = 0;
  bool brokeBefore_ = false;
  // How many texts were queued into the run text since it was last empty
  // (bounds nested "pc", "pr" and "rb" tags).
  int32_t runQueued_ = 0;
  // The run text was placed to fit its line; the character being drawn
  // comes from the run text.
  bool runFits_ = false, drawingRun_ = false;
  bool restoring_ = false;
  uint8_t lastState_ = 0;
  // HangingChars and NoLineEndChars as tables (built again when they change).
  TSjisCharSet hangingSet_, noLineEndSet_;

 private:
  void StartTyping(std::string_view Text);
  void FillCanvas();
  // The end of clearing a page: nothing drawn on it yet, the speaker's
  // voice fading out, the text's fade starting afresh.
  void StartNewPage();
  // The window's own part of a reset, after the page is cleared: the
  // canvas shown by the animation, the text settings' defaults, nothing to
  // type, hidden.
  void ResetWindowState();

  std::unique_ptr<TARGB8888> canvas_;
  TKivLogData* logData_;
  TMessageGlyphs* glyphs_ = nullptr;
};

}  // namespace kiv
