#include "objects/widgets/MessageLib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/ObjectsTexts.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/MessageTokens.h"
#include "sound/OggData.h"
#include "sound/uSoundLib.h"

namespace kiv {

int32_t AutoPlayWaitCounter = 0;
int32_t MessageCanvasSideLimit = kMessageCanvasSideCap;
int32_t AutoPlayWaitAllowance = 0;

namespace {

// The text's fade rate, in fade levels (1024 the whole fade) per second:
// the whole fade in one millisecond, the fastest a fade time gives.
constexpr int32_t kFastestFadeRate = 1024000;

int32_t Saturate(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// A canvas side: the area's extent, at least 4 and at most the limit
// (4096 pixels unless lowered), so that a script cannot make the window
// allocate without bound.
int32_t CanvasSide(int32_t A, int32_t B) {
  const int64_t extent = std::llabs(int64_t{B} - A);
  const int64_t limit = std::clamp(MessageCanvasSideLimit, 4, kMessageCanvasSideCap);
  return static_cast<int32_t>(std::clamp<int64_t>(extent, 4, limit));
}

std::string Format(const char* Pattern, int32_t A) {
  char text[64];
  std::snprintf(text, sizeof text, Pattern, A);
  return text;
}
std::string Format(const char* Pattern, int32_t A, int32_t B) {
  char text[64];
  std::snprintf(text, sizeof text, Pattern, A, B);
  return text;
}
// Colours are written with eight digits, zeros in front ("c,$00ff0000").
std::string FormatColor(const char* Name, uint32_t Color) {
  char text[64];
  std::snprintf(text, sizeof text, "%s,$%08x", Name, Color);
  return text;
}

// A text as a save keeps it, whole: one longer than a WordString carries
// refuses the save rather than come back cut.
bool WriteSavedText(TStream* Stream, const std::string& Text) {
  return Text.size() <= TMessageLib::kMaxSavedText && WriteWordStringToStream(Stream, Text);
}

}  // namespace

void TMessageGlyphs::ForgetExtents() {
  known_.fill({});
  contextCount_ = 0;
  lastContext_ = 0;
  serial_ = FontChangeSerial;
}

TMessageGlyphs::TKnownExtent* TMessageGlyphs::Place(std::string_view Char, int32_t Width, int32_t Height,
                                                     int32_t FontSlot, bool Vertical, bool Create,
                                                     uint32_t& Code, size_t& Context) {
  Code = CharCode(Char);
  if (Code == 0) return nullptr;
  if (serial_ != FontChangeSerial) {
    if (!Create) return nullptr;
    ForgetExtents();
  }
  // A page mostly stays in one context: the last one is tried first.
  auto same = [&](const TExtentContext& C) { return C.Is(Width, Height, FontSlot, Vertical); };
  size_t context = lastContext_;
  if (context >= contextCount_ || !same(contexts_[context])) {
    context = 0;
    while (context < contextCount_ && !same(contexts_[context])) ++context;
    if (context == contextCount_) {
      if (!Create) return nullptr;
      if (contextCount_ == kMaxContexts) ForgetExtents();
      context = contextCount_++;
      contexts_[context] = {Width, Height, FontSlot, Vertical};
    }
    lastContext_ = context;
  }
  Context = context;
  TKnownExtent* bucket = &known_[KnownBucket(Code, context)];
  TKnownExtent* empty = nullptr;
  for (size_t way = 0; way < kWays; ++way) {
    TKnownExtent& k = bucket[way];
    if (k.Code == Code && k.Context == context + 1) return &k;
    if (k.Context == 0 && !empty) empty = &k;
  }
  // Not kept: a free place for it, else the places of a full bucket in
  // turn (no pattern of a page's characters keeps pushing out the one it
  // needs next).
  if (empty) return empty;
  nextWay_ = uint8_t((nextWay_ + 1) % kWays);
  return &bucket[nextWay_];
}

void TMessageGlyphs::Extent(std::string_view Char, int32_t Width, int32_t Height, int32_t FontSlot,
                            bool Vertical, TCharExtent& Result) {
  // Most questions are of a character measured before in the context asked
  // for last, the fonts unchanged: answered before any other work.
  if (const uint32_t c = CharCode(Char);
      c != 0 && serial_ == FontChangeSerial && lastContext_ < contextCount_ &&
      contexts_[lastContext_].Is(Width, Height, FontSlot, Vertical)) {
    // Every place of the bucket is compared, with no branch on which one
    // holds it: that varies from one character to the next.
    const TKnownExtent* bucket = &known_[KnownBucket(c, lastContext_)];
    const uint32_t key = c | uint32_t(lastContext_ + 1) << 16;
    const TKnownExtent* hit = nullptr;
    for (size_t way = 0; way < kWays; ++way) hit = bucket[way].Key() == key ? &bucket[way] : hit;
    if (hit) {
      Result.X = hit->X;
      Result.Y = hit->Y;
      return;
    }
  }
  MeasureExtent(Char, Width, Height, FontSlot, Vertical, Result);
}

void TMessageGlyphs::MeasureExtent(std::string_view Char, int32_t Width, int32_t Height, int32_t FontSlot,
                                   bool Vertical, TCharExtent& Result) {
  uint32_t code;
  size_t context;
  TKnownExtent* known = Place(Char, Width, Height, FontSlot, Vertical, true, code, context);
  if (!known) {
    MeasureCharInSlots(Char, Width, Height, FontSlot, Vertical, Result);
    return;
  }
  if (known->Code == code && known->Context == context + 1) {
    Result.X = known->X;
    Result.Y = known->Y;
    return;
  }
  const int32_t slot = MeasureCharInSlots(Char, Width, Height, FontSlot, Vertical, Result);
  // Extents beyond 16 bits are measured every time.
  if (Result.X >= INT16_MIN && Result.X <= INT16_MAX && Result.Y >= INT16_MIN && Result.Y <= INT16_MAX)
    *known = {uint16_t(code), uint8_t(context + 1), uint8_t(slot), int16_t(Result.X), int16_t(Result.Y)};
}

void TMessageGlyphs::Draw(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t Width,
                          int32_t Height, uint32_t Color, int32_t FontSlot, bool Vertical) {
  uint32_t code;
  size_t context;
  const TKnownExtent* known = Place(Char, Width, Height, FontSlot, Vertical, false, code, context);
  if (known && known->Code == code && known->Context == context + 1 &&
      DrawMeasuredChar(Canvas, X, Y, Char, Width, Height, Color, known->Slot, Vertical))
    return;
  Canvas.DrawText(X, Y, Char, Width, Height, Color, FontSlot, Vertical);
}

std::string TMessageLib::DefaultHangingChars() {
  return " " + std::string(message_texts::kHangingChars);
}

std::string TMessageLib::DefaultNoLineEndChars() {
  return std::string(message_texts::kNoLineEndChars);
}

TMessageLib::TMessageLib(TSound* Sound, TKivLogData* LogData)
    : TImageLib(Sound), canvas_(std::make_unique<TARGB8888>()), logData_(LogData) {
  canvas_->SetSize(8, 8);
  ms_.FadeRate = kFastestFadeRate;  // no fade until a fade time is set
  // The image widget's constructor has just reset the image's part: a
  // second reset of it would only build the same animation data again for
  // every window made. The page of a new window holds nothing, so of
  // clearing it only the canvas's fill and the page's start are left to do:
  // the settings' tags a clear writes would only be typed and then dropped
  // by the reset of the window's state.
  FillCanvas();
  StartNewPage();
  ResetWindowState();
}

TMessageLib::~TMessageLib() = default;

void TMessageLib::ResetText() {
  ClearPage();
  InitState();
  ResetWindowState();
}

void TMessageLib::ResetWindowState() {
  Animation().SetMessageSurface(canvas_.get());
  Animation().MessageSurfaceEnabled = true;
  TMessageState& m = ms_;
  m.State = msTyping;
  m.Vertical = 0;
  m.PenX = m.PenY = 0;
  m.Pitch = m.PrevPitch = {0, 0};
  m.CharSize = m.PrevCharSize = {32, 32};
  m.Color = m.PrevColor = 0xFFFFFFFF;
  m.FontSlot = m.PrevFontSlot = 0;
  m.WaitRemaining = 0;
  m.SpeakerName.clear();
  m.VoiceFile.clear();
  m.VoiceVolume = 255;
  m.VoiceSilence = 0;
  m.VoiceSeek = 0;
  m.AutoPage = 0;
  m.FadeLevel = 0;
  m.LineStart = 0;
  m.HangIndentSet = message_texts::kHangIndentChars;
  m.RubySize = {12, 12};
  m.RubyColor = m.PrevRubyColor = 0xFFFFFFFF;
  m.RubyFont = 7;
  m.RubyPitch = {0, 0};
  m.RubyOffset = {0, -8};
  m.TextSpeed = -1;
  m.RulesOff = 0;
  HangingChars = DefaultHangingChars();
  NoLineEndChars = DefaultNoLineEndChars();
  pendingText_.clear();
  logText_.clear();
  runText_.clear();
  runPos_ = 0;
  runQueued_ = 0;
  runFits_ = false;
  m.PendingPos = 0;
  SetCollisionSize(0, 0);
  m.Area = {0, 0, 0, 0};
  DisableNow();
}

int32_t TMessageLib::GetCharInterval() const {
  int32_t interval = ms_.TextSpeed;
  if (interval < 0) interval = UsesConfiguredSpeed ? SystemSettings.MessageSpeed : DefaultInterval;
  return std::max(interval, 0);
}

void TMessageLib::RaiseAutoWait(int64_t Ms) {
  AutoPlayWaitCounter = Saturate(std::clamp<int64_t>(int64_t{AutoPlayWaitCounter} + Ms, 0, INT32_MAX));
}

void TMessageLib::StartTyping(std::string_view Text) {
  pendingText_ += Text;
  logText_ += Text;
  ms_.State = msTyping;
}

void TMessageLib::AddText(std::string_view Text) {
  if (IsEnabled()) Enable();
  // A carriage return is never the second byte of a character (those are
  // 0x40 and above), so the text is copied in runs between them.
  size_t cr = Text.find('\r');
  if (cr == std::string_view::npos) {
    StartTyping(Text);
  } else {
    std::string text;
    text.reserve(Text.size() + 8);
    size_t from = 0;
    for (; cr != std::string_view::npos; cr = Text.find('\r', from)) {
      text.append(Text, from, cr - from);
      text += "[n]";
      from = std::min(cr + 2, Text.size());  // the line feed after it goes too
    }
    text.append(Text, from, std::string_view::npos);
    StartTyping(text);
  }
  if (GetCharInterval() == 0) FlushText();
}

void TMessageLib::ApplyTagText(std::string_view Tag) {
  StartTyping("[" + SjisLowerCase(Tag) + "]");
}

void TMessageLib::SetPenPosition(int32_t X, int32_t Y) {
  ApplyTagText(Format("p,%d,%d", X, Y));
}
void TMessageLib::SetCharSize(int32_t Width, int32_t Height) {
  ApplyTagText(Format("s,%d,%d", Width, Height));
}
void TMessageLib::SetTextColor(uint32_t Color) {
  ApplyTagText(FormatColor("c", Color));
}
void TMessageLib::SetPitch(int32_t Character, int32_t Line) {
  ApplyTagText(Format("pi,%d,%d", Character, Line));
}
void TMessageLib::SetFont(int32_t Slot) {
  ApplyTagText(Format("f,%d", Slot));
}
void TMessageLib::SetRubyColor(uint32_t Color) {
  ApplyTagText(FormatColor("rc", Color));
}
void TMessageLib::SetRubyFont(int32_t Slot) {
  ApplyTagText(Format("rf,%d", Slot));
}
void TMessageLib::SetRubyPitch(int32_t X, int32_t Y) {
  ApplyTagText(Format("rpi,%d,%d", X, Y));
}
void TMessageLib::SetRubySize(int32_t Width, int32_t Height) {
  ApplyTagText(Format("rs,%d,%d", Width, Height));
}
void TMessageLib::SetRubyOffset(int32_t X, int32_t Y) {
  ApplyTagText(Format("rp,%d,%d", X, Y));
}
void TMessageLib::SetTextSpeed(int32_t Ms) {
  ApplyTagText(Format("spd,%d", Ms));
}
void TMessageLib::Wait(int32_t Ms) {
  if (!RenderAtOnce) ApplyTagText(Format("w,%d", Ms));
}

void TMessageLib::Update(int32_t KindMask, int32_t Ms) {
  TImageLib::Update(KindMask, Ms);
  TMessageState& m = ms_;
  const int64_t step = int64_t{std::min(Ms, 1000)} * m.FadeSpeed / 1000;
  m.FadeLevel = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m.FadeLevel} + step, 0, 1024));

  if (m.State == msIdle) {
    ParseTag(false);
  } else if (m.State == msTyping) {
    if (m.WaitRemaining > 0) {
      m.WaitRemaining = Saturate(std::max<int64_t>(int64_t{m.WaitRemaining} - std::max(Ms, 0), 0));
    } else {
      const int32_t interval = GetCharInterval();
      accumulator_ = Saturate(int64_t{accumulator_} + std::max(Ms, 0));
      for (int32_t i = 0; i < kMaxStepsPerUpdate && accumulator_ >= interval; ++i) {
        accumulator_ -= interval;
        ParseTag(false);
        if (m.State != msTyping) {
          accumulator_ = 0;
          break;
        }
        // A wait starts the clock afresh: time left over from this frame
        // must not type a burst of characters once the wait is over.
        if (m.WaitRemaining > 0) {
          accumulator_ = 0;
          break;
        }
      }
    }
  }

  if (m.State == msWaitingFull) {
    SetMotionByName("*OnScroll", false);
  } else {
    const int32_t scroll = FindMotion("*OnScroll");
    if (scroll >= 0 && scroll == GetMotion()) SetMotionByName("*OffScroll", true);
  }
  lastState_ = m.State;
}

void TMessageLib::FlushText() {
  const uint8_t saved = RenderAtOnce;
  RenderAtOnce = 1;
  for (int32_t i = 0; i <= kMaxStepsPerUpdate && ms_.State != msIdle; ++i) {
    ms_.WaitRemaining = 0;
    ParseTag(true);
  }
  RenderAtOnce = saved;
  accumulator_ = 0;
}

void TMessageLib::FillCanvas() {
  canvas_->FillRect(0, 0, canvas_->Width(), canvas_->Height(), kBackground);
  canvas_->Changed();
}

void TMessageLib::ClearPage() {
  TMessageState& m = ms_;
  FlushText();
  FillCanvas();
  pendingText_.clear();
  logText_.clear();
  runText_.clear();
  runPos_ = 0;
  runQueued_ = 0;
  runFits_ = false;
  m.PendingPos = 0;
  widthLimit_ = widthUsed_ = 0;
  // A page starts with no tallest character: the line spacing of its first
  // line never depends on the page before.
  tallest_ = 0;
  m.VoiceFile.clear();

  // The window's settings again, as tags drawn at once: the tags the
  // setters (SetPenPosition, SetTextSpeed, ... SetRubyOffset) would add one
  // by one, written as one text (they hold no capitals to lower): a page is
  // cleared for every caption a screen's button shows.
  const uint8_t saved = RenderAtOnce;
  RenderAtOnce = 1;
  const bool vertical = m.Vertical != 0;
  const int32_t penX = vertical ? Saturate(int64_t{AreaWidth()} - m.CharSize[1] - m.Pitch[1]) : m.LineStart;
  const int32_t penY = vertical ? m.LineStart : std::max(0, m.Pitch[1]);
  char tags[400];
  std::snprintf(tags, sizeof tags,
                "[p,%d,%d][spd,%d][f,%d][c,$%08x][pi,%d,%d][s,%d,%d][rf,%d][rc,$%08x][rpi,%d,%d][rs,%d,%d]"
                "[rp,%d,%d]",
                penX, penY, m.TextSpeed, m.FontSlot, m.Color, m.Pitch[0], m.Pitch[1], m.CharSize[0],
                m.CharSize[1], m.RubyFont, m.RubyColor, m.RubyPitch[0], m.RubyPitch[1], m.RubySize[0],
                m.RubySize[1], m.RubyOffset[0], m.RubyOffset[1]);
  StartTyping(tags);
  FlushText();
  RenderAtOnce = saved;
  StartNewPage();
}

void TMessageLib::StartNewPage() {
  TMessageState& m = ms_;
  dirty_ = {1000, 1000, 0, 0};
  pageChars_ = lineChars_ = lineDrawn_ = hangCount_ = 0;
  brokeBefore_ = false;

  // The speaker's voice fades out with the page; other groups' go on.
  TSSound* streams = Sound() ? Sound()->Streams() : nullptr;
  if (!restoring_ && streams) {
    const int32_t group = FindVoiceGroup(m.SpeakerName);
    for (int32_t c = 0; c < streams->ChannelCount(); ++c)
      if (streams->GetState(c) == kChannelPlaying && streams->GetType(c) == kSoundTypeVoice &&
          streams->Record(c).Value == group)
        streams->SetVolume(c, 0, 500);
  }
  m.FadeLevel = 0;
  m.FadeSpeed = -m.FadeRate;
}

void TMessageLib::Click(int32_t KindMask) {
  if (!(State().InputMask & KindMask)) return;
  if (ms_.State == msTyping) {
    FlushText();
    ms_.FadeSpeed = ms_.FadeRate;
    ms_.FadeLevel = 1024;
  } else if (ms_.State == msWaitingFull) {
    ScrollText();
  }
}

void TMessageLib::RestoreText(const std::string& Text, int32_t Position) {
  ClearPage();
  const uint8_t saved = RenderAtOnce;
  RenderAtOnce = 1;
  pendingText_ = Text;
  ms_.PendingPos = 0;
  ms_.State = msTyping;
  const size_t end = static_cast<size_t>(std::clamp<int64_t>(Position, 0, int64_t(Text.size())));
  // Each step takes a character or scrolls or breaks the line before one.
  const size_t limit = 4 * Text.size() + 16;
  for (size_t i = 0; i < limit && (size_t(ms_.PendingPos) < end || runPos_ < runText_.size()); ++i) {
    ms_.WaitRemaining = 0;
    ParseTag(true);
    if (ms_.State == msIdle) break;
  }
  RenderAtOnce = saved;
  accumulator_ = 0;
}

void TMessageLib::CommitToLog() {
  bool visible = false;
  for (size_t pos = 0; pos < logText_.size() && !visible;) {
    const std::string_view token = NextMessageToken(logText_, pos, true);
    pos += token.size();
    visible = !IsTagToken(token);
  }
  if (visible && logData_)
    logData_->Add(logText_, ms_.SpeakerName, ms_.VoiceFile, ms_.VoiceSeek, ms_.VoiceSilence, ms_.VoiceVolume,
                  ms_.VoiceAgc);
  logText_.clear();
}

void TMessageLib::SetTextArea(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (ms_.Area == std::array<int32_t, 4>{Left, Top, Right, Bottom}) return;
  // The canvas takes its new size first, so that clearing the page fills it
  // once: filling the old canvas too would be thrown away. The page is
  // cleared before the area changes, so a vertical pen starts from the old
  // area's edge as before.
  canvas_->SetSize(CanvasSide(Left, Right), CanvasSide(Top, Bottom));
  ClearPage();
  ms_.Area = {Left, Top, Right, Bottom};
}

void TMessageLib::SetVertical(bool Vertical) {
  ms_.Vertical = Vertical ? 1 : 0;
  ClearPage();
}

void TMessageLib::SetHangIndentSet(std::string_view Chars) {
  ms_.HangIndentSet = FitRecordText(Chars, TMessageState::kTextLength);
}

void TMessageLib::SetFadeTime(int32_t Ms) {
  ms_.FadeRate = Ms >= 1 ? kFastestFadeRate / Ms : kFastestFadeRate;
}

void TMessageLib::SetSpeakerName(std::string_view Name) {
  ms_.SpeakerName = FitRecordText(Name, TMessageState::kTextLength);
}

bool TMessageLib::SetVoice(std::string_view File, bool Play) {
  TMessageState& m = ms_;
  if (File.empty()) {
    m.VoiceFile.clear();
    return true;
  }
  const std::string resolved = ResolveDataFileName(File);
  m.VoiceFile =
      FitRecordText(resolved.empty() ? File : std::string_view(resolved), TMessageState::kTextLength);
  if (resolved.empty()) return false;
  const int32_t group = FindVoiceGroup(m.SpeakerName);
  TSSound* streams = Sound() ? Sound()->Streams() : nullptr;
  const int32_t channel = State().StreamChannel;
  if (streams) streams->Stop(channel);
  const auto g = size_t(group);
  if (SystemSettings.ActorMute[g] == 1 || !Play || SystemSettings.SkipActive) return false;
  if (streams) {
    try {
      if (streams->Open(channel, m.VoiceFile, kSoundTypeVoice, true, group)) {
        streams->SetVolume(channel, Saturate(int64_t{SystemSettings.ActorVolume[g]} * m.VoiceVolume / 255),
                           0);
        if (m.VoiceSilence > 0) streams->SetSilenceSkip(channel, m.VoiceSilence);
        if (m.VoiceSeek > 0) streams->Seek(channel, m.VoiceSeek);
        streams->SetAGCLevel(channel, m.VoiceAgc);
        streams->Play(channel, false);
      }
    } catch (const EOggError& error) {
      LogError(error.what());
    }
  }
  return true;
}

// The text fades with the window: in at once or over the fade time.
void TMessageLib::EnableNow() {
  TImageLib::EnableNow();
  ms_.FadeSpeed = ms_.FadeRate;
  ms_.FadeLevel = 1024;
}

void TMessageLib::DisableNow() {
  TImageLib::DisableNow();
  ms_.FadeSpeed = -ms_.FadeRate;
  ms_.FadeLevel = 0;
}

// The image widget's Enable and Disable show or hide the window through
// EnableNow and DisableNow; the text's fade level is kept across them so
// that it fades rather than jumps.
void TMessageLib::Enable() {
  const int32_t level = ms_.FadeLevel;
  TImageLib::Enable();
  ms_.FadeSpeed = ms_.FadeRate;
  ms_.FadeLevel = Saturate(std::clamp<int64_t>(int64_t{level} + ms_.FadeRate / 1000, 0, 1024));
}

void TMessageLib::Disable() {
  const int32_t level = ms_.FadeLevel;
  TImageLib::Disable();
  ms_.FadeSpeed = -ms_.FadeRate;
  ms_.FadeLevel = Saturate(std::clamp<int64_t>(int64_t{level} - ms_.FadeRate / 1000, 0, 1024));
}

void TMessageLib::Draw(TARGB8888CellDraw* Compositor, int32_t PassMask, float OffsetX, float OffsetY,
                       float ZoomX, float ZoomY, float Angle) {
  TImageLib::Draw(Compositor, PassMask, OffsetX, OffsetY, ZoomX, ZoomY, Angle);
  const TImageState& s = State();
  if (!Compositor || !(s.OutputMask & PassMask) || !s.Files[0].empty() || ms_.FadeLevel <= 0 ||
      dirty_[0] >= dirty_[2] || dirty_[1] >= dirty_[3])
    return;
  const float cx = static_cast<float>(SystemSettings.ScreenWidth / 2);
  const float cy = static_cast<float>(SystemSettings.ScreenHeight / 2);
  const float left = static_cast<float>(s.X) + static_cast<float>(ms_.Area[0]);
  const float top = static_cast<float>(s.Y) + static_cast<float>(ms_.Area[1]);
  const float w = static_cast<float>(canvas_->Width()), h = static_cast<float>(canvas_->Height());
  const float xs[4] = {left, left + w, left + w, left}, ys[4] = {top, top, top + h, top + h};
  const float us[4] = {0, w, w, 0}, vs[4] = {0, 0, h, h};
  const bool turns = Angle != std::trunc(Angle);
  const double radians = double(Angle) * 2 * 3.14159265;
  const float sn = turns ? static_cast<float>(std::sin(radians)) : 0.0f;
  const float cs = turns ? static_cast<float>(std::cos(radians)) : 1.0f;
  TQuad quad{};
  for (int i = 0; i < 4; ++i) {
    const float u = (xs[i] + OffsetX - cx) * ZoomX, v = (ys[i] + OffsetY - cy) * ZoomY;
    quad.X[i] = (turns ? u * cs - v * sn : u) + cx;
    quad.Y[i] = (turns ? u * sn + v * cs : v) + cy;
    quad.U1[i] = quad.U2[i] = us[i];
    quad.V1[i] = quad.V2[i] = vs[i];
  }
  const int32_t opacity = ms_.FadeLevel * 255 / 1024;
  Compositor->AddQuad(quad, canvas_.get(), static_cast<float>(s.Z), 0, opacity, 0, 0xFFFFFF, 2);
}

bool TMessageLib::SaveToStream(TStream* Stream) {
  if (!Stream || !TImageLib::SaveToStream(Stream)) return false;
  TMessageState copy = ms_;
  copy.HasBreakSets = 1;
  TFixedRecord record(message_record::kSize);
  EncodeMessageState(copy, record.Bytes());
  return record.WriteTo(*Stream) && WriteSavedText(Stream, pendingText_) &&
         WriteSavedText(Stream, logText_) && WriteSavedText(Stream, HangingChars) &&
         WriteSavedText(Stream, NoLineEndChars);
}

void TMessageLib::LoadFromStream(TStream* Stream) {
  if (!Stream) return;
  restoring_ = true;
  logText_.clear();
  pendingText_.clear();
  TImageLib::LoadFromStream(Stream);
  TFixedRecord record(message_record::kSize);
  if (!record.ReadFrom(*Stream)) {
    LogError(std::string(message_texts::kDamagedState));
    restoring_ = false;
    return;
  }
  TMessageState loaded;
  DecodeMessageState(record.Bytes(), loaded);
  std::string pending, log;
  bool damaged = !ReadWordStringFromStream(Stream, pending) || !ReadWordStringFromStream(Stream, log);
  HangingChars = DefaultHangingChars();
  NoLineEndChars = DefaultNoLineEndChars();
  if (loaded.HasBreakSets && !damaged) {
    std::string hanging, noLineEnd;
    damaged = !ReadWordStringFromStream(Stream, hanging) || !ReadWordStringFromStream(Stream, noLineEnd);
    if (!damaged) {
      HangingChars = std::move(hanging);
      NoLineEndChars = std::move(noLineEnd);
    }
  }
  if (damaged) {
    LogError(std::string(message_texts::kDamagedState));
    pending.clear();
    log.clear();
  }

  TMessageState& m = ms_;
  SetTextArea(loaded.Area[0], loaded.Area[1], loaded.Area[2], loaded.Area[3]);
  m.LineStart = loaded.LineStart;
  m.Vertical = loaded.Vertical ? 1 : 0;
  m.SpeakerName = loaded.SpeakerName;
  m.VoiceFile = loaded.VoiceFile;
  m.VoiceVolume = loaded.VoiceVolume;
  m.VoiceSilence = loaded.VoiceSilence;
  m.VoiceSeek = loaded.VoiceSeek;
  m.AutoPage = loaded.AutoPage;
  m.RulesOff = loaded.RulesOff;
  const std::string voice = m.VoiceFile;
  RestoreText(pending, loaded.PendingPos);
  m.VoiceFile = voice;  // the page clear forgets it
  if (loaded.State == msWaitingFull) NewLine(0);
  logText_ = std::move(log);
  m.FadeLevel = std::clamp(loaded.FadeLevel, 0, 1024);
  m.FadeSpeed = loaded.FadeSpeed;
  // A saved rate is one SetFadeTime gave (never negative); a damaged record
  // must not bring one whose negation overflows.
  m.FadeRate = std::clamp(loaded.FadeRate, 0, kFastestFadeRate);
  m.State = loaded.State <= uint8_t(msWaitingFull) ? loaded.State : uint8_t(msTyping);
  m.AutoModeWait = loaded.AutoModeWait;
  restoring_ = false;
  Update(0xFFFFFF, 1);
}

}  // namespace kiv
