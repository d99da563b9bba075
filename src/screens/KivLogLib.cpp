/*
 * Runs the message-log screen: it reads a layout from System\Log\, captures the game scene as a
 * backdrop and lists log entries in a TMessageSelect window positioned by a scroll bar. Open loads
 * the layout (kept as built when the same file is already loaded), sets the bar's range and
 * starting value, captures the scene and builds the window. Each Update counts down the mute time,
 * feeds mouse, wheel and keys, updates the widgets and refills the window; Draw queues the scene,
 * widgets, pictures, border lines and voice icons into the compositor and renders. Every scroll
 * clears the window's lines so that FillLines rebuilds them from the bar's value, and a close
 * request is answered by Update returning true on a later frame.
 */
#include "screens/KivLogLib.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Replace.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/ScrollBarLib.h"
#include "screens/KivSceneCapture.h"
#include "screens/KivLayoutFile.h"
#include "screens/KivMessageSelect.h"
#include "screens/KivScreenHost.h"
#include "sound/OggData.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

constexpr const char* kLogFolder = "System\\Log\\";
constexpr int32_t kWindowDepth = 100;
constexpr int32_t kLogBackgroundDepth = -1000;
constexpr int32_t kBorderDepth = 50;
constexpr int32_t kPictureDepth = 100;
constexpr int32_t kVoiceIconDepth = 110;
constexpr int32_t kLogRenderDepthLimit = 65536;
// When the screen closes, the voice replay channel fades to silence over this many milliseconds.
constexpr int32_t kFadeOutMs = 500;
// Page Up and Page Down move the bar's value by this many entries.
constexpr int32_t kPageStep = 5;

// Keys of the log.
constexpr int32_t kLogLeftClick = 0x10001, kRightClick = 0x10002;
constexpr int32_t kKeyEscape = 27, kKeyBack = 8, kKeyReturn = 13;
constexpr int32_t kKeyUp = 38, kKeyDown = 40, kKeyHome = 36, kKeyEnd = 35, kKeyPageUp = 33, kKeyPageDown = 34;

// A picture of the layout: BMP, JPEG or PNG by the name's extension; empty
// when the file is missing, has another extension or does not decode.
std::unique_ptr<TARGB8888> LoadPicture(const std::string& name) {
  // An image is always returned, possibly empty, so callers test Empty() rather than null.
  auto image = std::make_unique<TARGB8888>();
  if (name.empty()) return image;
  const std::string file = kLogFolder + name;
  const std::string lower = SjisLowerCase(file);
  const size_t dot = lower.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : lower.substr(dot);
  // The extension is compared on the lower-cased name, so ".PNG" is taken as well.
  if (ext != ".bmp" && ext != ".jpg" && ext != ".png") return image;
  const std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(file);
  if (!stream) return image;
  try {
    image->LoadFromStream(stream.get(), file);
  } catch (const std::exception&) {
    // A picture that throws while decoding is replaced by a fresh empty one.
    image = std::make_unique<TARGB8888>();
  }
  return image;
}

// An item of a layout list as an integer.
std::array<int32_t, 4> ListInts(const TLayoutFile& layout, const char* key, std::array<int32_t, 4> defaults) {
  // CommaList drops empty pieces, so "10,,20" puts 20 at item 1 rather than leaving item 1 empty.
  const std::vector<std::string> list = layout.CommaList(key);
  // Each item that is missing or unparsable keeps its default.
  for (size_t i = 0; i < defaults.size(); ++i) defaults[i] = LayoutListInt(list, i, defaults[i]);
  return defaults;
}
std::array<int32_t, 2> Pair(const TLayoutFile& layout, const char* key, int32_t x, int32_t y) {
  const std::array<int32_t, 4> v = ListInts(layout, key, {x, y, 0, 0});
  return {v[0], v[1]};
}

bool LockFlag(const TLayoutFile& layout, const char* key) {
  // Read as written and then lowered, so "True" and "TRUE" count; any other value, "1" included,
  // is false.
  return SjisLowerCase(layout.RawText(key)) == "true";
}

// The name of a voice file without its folder and extension.
std::string BareName(const std::string& file) {
  size_t start = 0;
  // Steps by whole SJIS characters, so a trail byte that equals '\\' is not taken for a folder
  // separator.
  for (size_t i = 0; i < file.size(); i += SjisCharSize(file, i))
    if (file[i] == '\\' || file[i] == '/') start = i + 1;
  std::string name = file.substr(start);
  const size_t dot = name.rfind('.');
  // For "voice\\a01.ogg" this leaves "a01"; a name without a dot stays whole.
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

int32_t ClampInt(int64_t v) {
  // Saturates instead of wrapping, so ScrollBy near INT32_MAX cannot turn negative.
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TKivLog::TKivLog(TKivScreenHost* host) : Host(host) {
  Clear();
}

TKivLog::~TKivLog() = default;

bool TKivLog::LayoutExists() {
  const std::string name = Host ? Host->LayoutName(TScreenLayout::Log) : std::string();
  // True when either the script's layout name or Layout.dat resolves in the log folder.
  return !ChooseLayoutFile(kLogFolder, name, "Layout.dat").empty();
}

void TKivLog::Clear() {
  // The group colours are not reset here; only names, pictures, widgets, the backdrop and the
  // layout name are dropped, so the next LoadLayout rebuilds.
  for (TGroup& g : groups_) {
    g.Names.clear();
    g.Image.reset();
  }
  backImage_.reset();
  voiceIcon_.reset();
  scrollBar_.reset();
  lines_.reset();
  background_.reset();
  layoutName_.clear();
  isOpen_ = false;
}

int32_t TKivLog::FindActor(const std::string& name) const {
  // A speaker without a name belongs to the last group, as does any name no group lists.
  if (name.empty()) return kGroupCount - 1;
  const std::string lower = SjisLocaleLowerCase(name);
  for (int32_t g = 0; g < kGroupCount; ++g)
    for (const std::string& item : groups_[size_t(g)].Names)
      if (item == "*" || SjisLocaleLowerCase(item) == lower) return g;
  return kGroupCount - 1;
}

int32_t TKivLog::EntryCount() const {
  const TKivLogData* log = Host ? Host->LogData() : nullptr;
  return log ? log->Count() : 0;
}

// ---- Layout ----

void TKivLog::LoadLayout() {
  const std::string name = Host ? Host->LayoutName(TScreenLayout::Log) : std::string();
  const std::string file = ChooseLayoutFile(kLogFolder, name, "Layout.dat");
  // The same file with the widgets already built keeps everything, so reopening does not reread
  // the layout; a different file name rebuilds from scratch.
  if (scrollBar_ && file == layoutName_) return;
  Clear();
  layoutName_ = file;
  // A layout that resolves but cannot be read opens with every default.
  TLayoutFile layout(false);
  if (!file.empty()) layout.Load(file);
  ReadLayout(layout);
}

void TKivLog::ReadGroup(int32_t index, const std::string& value) {
  TGroup& g = groups_[size_t(index)];
  // Items: line colour, text colour, an unused item, the picture, then the
  // speaker names. A colour item that is absent keeps the group's colour.
  const std::vector<std::string> items = SplitText(",", value, true, true);
  // A colour item present but unparsable falls back to 0 for the line colour and to white for the
  // text colour.
  if (items.size() > 0) g.LineColor = LayoutListColor(items, 0, 0);
  if (items.size() > 1) g.TextColor = LayoutListColor(items, 1, 0xFFFFFFFF);
  g.Image = LoadPicture(LayoutListText(items, 3));
  // Items from index 4 on are the speaker names; fewer than five items leave the group with no
  // names.
  g.Names.assign(items.size() > 4 ? items.begin() + 4 : items.end(), items.end());
}

void TKivLog::ReadLayout(const TLayoutFile& layout) {
  TSound* sound = Host ? Host->Sound() : nullptr;
  divideNameText_ = layout.RawText("DivideNameText");
  divideNameIndex_ = layout.Int("DivideNameIndex", 0);
  divideNameFormat_ = layout.RawText("DivideNameFormat");
  // At least one entry is in view when the screen opens, whatever the layout says.
  defaultViewCount_ = std::max(layout.Int("DefaultViewCount", 4), 1);
  beginMuteTime_ = layout.Int("BeginMuteTime", 0);
  emptyText_ = layout.RawText("EmptyText");
  bgColor_ = layout.Color("BGColor", 0);
  backImageName_ = layout.RawText("BGImage");
  // Only the exact value "1" turns on closing by scrolling past the bar's last value.
  wheelDownReturnGame_ = layout.RawText("WheelDownReturnGame") == "1";
  const std::array<int32_t, 2> charImage = Pair(layout, "CharctorImagePosition", 0, 0);
  charImageX_ = charImage[0], charImageY_ = charImage[1];
  const std::array<int32_t, 2> voiceIcon = Pair(layout, "VoiceIconImagePosition", 0, 0);
  voiceIconX_ = voiceIcon[0], voiceIconY_ = voiceIcon[1];
  borderLineColor_ = layout.Color("BorderLineColor", 0);
  lockColor_ = LockFlag(layout, "LockColor");
  lockSize_ = LockFlag(layout, "LockSize");
  lockFontNo_ = LockFlag(layout, "LockFontNo");
  lockPitch_ = LockFlag(layout, "LockPitch");
  const std::array<int32_t, 2> msg = Pair(layout, "msg.position", 0, 0);
  msgX_ = msg[0], msgY_ = msg[1];
  // Left, top, right and bottom of the window's hit area; the text rect below is read the same
  // way, and FillLines and Draw use its top, bottom and side edges.
  msgHitRect_ = ListInts(layout, "msg.HitSize", {0, 0, 600, 800});
  msgTextRect_ = ListInts(layout, "msg.TextSize", {0, 0, 600, 800});
  selectColor_ = layout.Color("msg.SelectColor", 0x88FFFFFF);
  msgSpace_ = layout.Int("msg.Space", 0);
  fontPitch_ = Pair(layout, "Font.Pitch", 0, 0);
  fontSize_ = Pair(layout, "Font.Size", 24, 24);
  fontNo_ = layout.Int("Font.FontNo", 0);
  returnSpace_ = layout.Int("Font.ReturnSpace", 0);
  rubyPosition_ = Pair(layout, "Ruby.Position", 0, 0);
  rubyPitch_ = Pair(layout, "Ruby.Pitch", 0, 0);
  rubySize_ = Pair(layout, "Ruby.Size", 24, 24);
  rubyFontNo_ = layout.Int("Ruby.FontNo", 0);
  // Each no[%d] key missing reads as empty, leaving that group with no picture and no names.
  for (int32_t i = 0; i < kGroupCount; ++i) ReadGroup(i, layout.RawText(LayoutKey("no[%d]", i)));
  voiceIcon_ = LoadPicture(layout.RawText("VoiceIconImage"));

  if (!backImageName_.empty()) {
    backImage_ = std::make_unique<TImageLib>(sound);
    backImage_->LoadImage(kLogFolder + backImageName_);
    backImage_->MoveTo(0, 0, 0, 100, 100, 0, 0);
    backImage_->EnableNow();
  }

  scrollBar_ = std::make_unique<TImageScrollBar>(sound);
  const std::string thumb = layout.RawText("scrollbar.button.filename");
  const std::string track = layout.RawText("scrollbar.bar.filename");
  // An empty file name is passed on empty rather than prefixed with the folder.
  scrollBar_->Load(thumb.empty() ? thumb : kLogFolder + thumb, track.empty() ? track : kLogFolder + track,
                   layout.Int("scrollbar.type", 0) != 0);
  // A plain picture has no hit area of its own: the track answers over its
  // whole picture, so that the bar can be dragged.
  scrollBar_->Track().SetCollisionSize(scrollBar_->Measured().TrackWidth, scrollBar_->Measured().TrackHeight);
  const std::array<int32_t, 4> bar = ListInts(layout, "ScrollBar.Position", {0, 0, 0, 0});
  scrollBar_->MoveTo(bar[0], bar[1], bar[2], 0);
  // A drag or a click on the bar shows the lines from its new value.
  scrollBar_->OnChange = [this](TImageScrollBar*) {
    // The cleared window is refilled from the bar's new value on the next FillLines; resetting
    // emptyShown_ lets the empty text show again.
    if (lines_) lines_->ClearLines();
    emptyShown_ = false;
  };
}

// ---- Opening and closing ----

void TKivLog::CaptureBackground() {
  TKivGraphic* graphic = Host ? Host->Graphic() : nullptr;
  if (TARGB8888CellDraw* compositor = graphic ? graphic->Compositor() : nullptr) compositor->Reset();
  background_ = std::make_unique<TARGB8888>();
  CaptureScene(Host, *background_, bgColor_);
}

void TKivLog::BuildLines() {
  lines_ = std::make_unique<TMessageSelect>();
  TMessageSelect& w = *lines_;
  w.MoveTo(msgX_, msgY_, kWindowDepth, 100, 100, 0, 0);
  w.SetTextArea(msgTextRect_[0], msgTextRect_[1], msgTextRect_[2], msgTextRect_[3]);
  w.SetCollisionRect(msgHitRect_[0], msgHitRect_[1], msgHitRect_[2], msgHitRect_[3]);
  w.SetCharSize(fontSize_[0], fontSize_[1]);
  w.SetPitch(fontPitch_[0], fontPitch_[1]);
  w.SetTextColor(0xFFFFFFFF);
  w.SetSelectColor(selectColor_);
  w.SetFont(fontNo_);
  w.SetLineStart(returnSpace_);
  w.SetRubyColor(0xFFFFFFFF);
  w.SetRubySize(rubySize_[0], rubySize_[1]);
  w.SetRubyPitch(rubyPitch_[0], rubyPitch_[1]);
  w.SetRubyFont(rubyFontNo_);
  w.SetRubyOffset(rubyPosition_[0], rubyPosition_[1]);
  w.ClearPage();
  w.ClearLines();
  // kLockAlways is always set; each lock flag of the layout adds both the text lock and the ruby
  // lock of its kind.
  uint32_t locks = TMessageSelect::kLockAlways;
  if (lockColor_) locks |= TMessageSelect::kLockColor | TMessageSelect::kLockRubyColor;
  if (lockSize_) locks |= TMessageSelect::kLockSize | TMessageSelect::kLockRubySize;
  if (lockFontNo_) locks |= TMessageSelect::kLockFont | TMessageSelect::kLockRubyFont;
  if (lockPitch_) locks |= TMessageSelect::kLockPitch | TMessageSelect::kLockRubyPitch;
  w.TagLocks = locks;
  w.ClearLines();
  w.Enable();
  // Reset so an empty log shows EmptyText on the first fill.
  emptyShown_ = false;
}

void TKivLog::Open() {
  LoadLayout();
  TKivGraphic* graphic = Host ? Host->Graphic() : nullptr;
  // Without a graphic the screen size comes from the system settings.
  screenWidth_ = graphic ? graphic->Width() : SystemSettings.ScreenWidth;
  screenHeight_ = graphic ? graphic->Height() : SystemSettings.ScreenHeight;

  // The bar's maximum is the last entry index but at least 1, so a log of zero or one entry still
  // gets the range 0 to 1.
  const int32_t maximum = std::max(EntryCount() - 1, 1);
  scrollBar_->SetMaximum(maximum);
  // With 10 entries the maximum is 9 and, with DefaultViewCount 4, the value is 6; FillLines then
  // starts at entry 9 - 6 = 3 and stops after entry 0, so four entries are in view.
  scrollBar_->SetValueQuiet(std::max(maximum + 1 - defaultViewCount_, 0));
  scrollBar_->Thumb().SetMotionByName("*Enable", false);
  scrollBar_->Track().SetMotionByName("*Enable", false);
  if (backImage_) backImage_->SetMotionByName("*Enable", false);

  // Captured after LoadLayout, because the capture uses the BGColor the layout sets.
  CaptureBackground();
  BuildLines();
  scrollBar_->Enable();
  // Input is ignored for BeginMuteTime milliseconds after opening.
  muteTime_ = beginMuteTime_;
  isOpen_ = true;
  result_ = 0;
}

void TKivLog::Close() {
  // Fades the last stream channel, the one ReplayVoice plays on.
  if (TSSound* streams = Host && Host->Sound() ? Host->Sound()->Streams() : nullptr)
    if (streams->ChannelCount() > 0) streams->SetVolume(streams->ChannelCount() - 1, 0, kFadeOutMs);
  // Close keeps the layout and widgets, so the next Open reuses them when the layout file is
  // unchanged.
  result_ = 0;
  isOpen_ = false;
}

// ---- A frame ----

bool TKivLog::Update(int64_t elapsed) {
  if (!isOpen_ || !lines_ || !scrollBar_) return false;
  // A negative elapsed time counts as 0, and a huge one saturates at INT32_MAX.
  const int32_t ms = static_cast<int32_t>(std::clamp<int64_t>(elapsed, 0, INT32_MAX));
  muteTime_ = std::max(muteTime_ - ms, 0);
  // A close set during one frame is answered on the next, once the mute time has run out.
  if (muteTime_ == 0 && result_ == kClosing) return true;
  TInput* input = Host ? Host->Input() : nullptr;
  if (muteTime_ == 0 && input) {
    HandleMouse();
    if (input->TestKey(kLogLeftClick)) HandleClick(0);
    if (input->TestKey(kRightClick)) HandleClick(1);
    if (input->WheelDelta > 0) {
      ScrollBy(-1);
    } else if (input->WheelDelta < 0) {
      // At the bar's last value with WheelDownReturnGame set, scrolling down closes the screen
      // instead of moving.
      if (AtNewest())
        HandleClick(1);
      else
        ScrollBy(1);
    }
    for (const int32_t key : {kKeyEscape, kKeyBack, kKeyReturn})
      if (input->TestKey(key)) HandleClick(1);
    // Read before the arrow keys act, so Page Up and Page Down step from the value this frame
    // began with.
    const int32_t value = scrollBar_->State().Value;
    if (input->TestKey(kKeyUp)) ScrollBy(-1);
    if (input->TestKey(kKeyDown)) AtNewest() ? HandleClick(1) : ScrollBy(1);
    if (input->TestKey(kKeyHome)) ScrollTo(0);
    // End goes to the last value (ScrollTo clamps it to the bar's maximum), or closes when already
    // there with WheelDownReturnGame set.
    if (input->TestKey(kKeyEnd)) AtNewest() ? HandleClick(1) : ScrollTo(EntryCount() - 1);
    if (input->TestKey(kKeyPageUp)) ScrollTo(value - kPageStep);
    if (input->TestKey(kKeyPageDown)) AtNewest() ? HandleClick(1) : ScrollTo(value + kPageStep);
  }
  if (backImage_) backImage_->Update(-1, ms);
  lines_->Update(-1, ms);
  scrollBar_->Update(-1, ms);
  // Refilled after the widgets update, so a scroll or drag from this frame shows at once.
  FillLines();
  return false;
}

void TKivLog::HandleMouse() {
  const TInput* input = Host->Input();
  // Both widgets get the cursor every frame, whether or not a button was pressed.
  lines_->MouseInput(-1, input->ShiftState, input->CursorX, input->CursorY);
  scrollBar_->MouseInput(-1, input->ShiftState, input->CursorX, input->CursorY);
}

void TKivLog::HandleClick(int32_t mode) {
  if (mode == 1) {
    // Only marks the close; Update answers true on a later frame.
    result_ = kClosing;
    return;
  }
  lines_->ToggleLineAt(-1);
  // Every line marked after the toggle replays its voice once and loses its mark.
  for (int32_t k = 0; k < lines_->LineCount(); ++k) {
    if (!lines_->LineMark(k)) continue;
    lines_->ClearLineMark(k);
    ReplayVoice(lines_->LineEntry(k), lines_->LineVoice(k));
  }
  const TInput* input = Host->Input();
  // A left click also goes to the bar so that a click on it can start a drag.
  scrollBar_->Drag(-1, input->CursorX, input->CursorY);
}

void TKivLog::ReplayVoice(int32_t entry, const std::string& voice) {
  TSSound* streams = Host->Sound() ? Host->Sound()->Streams() : nullptr;
  const TKivLogData* log = Host->LogData();
  if (!streams || streams->ChannelCount() <= 0) return;
  const int32_t channel = streams->ChannelCount() - 1;
  // The channel is cleared before the voice check, so clicking a line without a voice still stops
  // the previous replay.
  streams->ClearChannel(channel);
  if (voice.empty() || !log) return;
  // The player's mutes hold here as in the game: a muted speaker group or a
  // muted voice volume replays nothing.
  const auto group = size_t(FindVoiceGroup(log->GetName(entry)));
  if (SystemSettings.ActorMute[group] == 1 || SystemSettings.VOICEMute == 1) return;
  // The product is taken in 64 bits and clamped: an actor volume of 200 and an entry volume of 128
  // give 200 * 128 / 255 = 100.
  const int64_t volume = int64_t{SystemSettings.ActorVolume[group]} * log->GetVolume(entry) / 255;
  streams->SetVolume(channel, static_cast<int32_t>(std::clamp<int64_t>(volume, 0, 255)), 0);
  try {
    // A voice that does not open plays nothing; an EOggError while opening or playing is logged
    // rather than leaving the frame.
    if (!streams->Open(channel, voice, kSoundTypeVoice, true, 0)) return;
    if (log->GetSeek(entry) > 0) streams->Seek(channel, log->GetSeek(entry));
    if (log->GetSilenceLevel(entry) > 0) streams->SetSilenceSkip(channel, log->GetSilenceLevel(entry));
    streams->SetAGCLevel(channel, log->GetAgc(entry));
    streams->Play(channel, false);
  } catch (const EOggError& error) {
    LogError(error.what());
  }
}

bool TKivLog::AtNewest() const {
  return wheelDownReturnGame_ && scrollBar_->State().Value == scrollBar_->State().Maximum;
}

void TKivLog::ScrollBy(int32_t step) {
  ScrollTo(ClampInt(int64_t{scrollBar_->State().Value} + step));
}

void TKivLog::ScrollTo(int32_t value) {
  // Clamped to 0 .. Maximum, so Page Up from value 2 lands at 0.
  scrollBar_->SetValueQuiet(std::clamp(value, 0, scrollBar_->State().Maximum));
  lines_->ClearLines();
  emptyShown_ = false;
}

std::string TKivLog::NamePrefix(const std::string& speaker, int32_t group) const {
  std::string name = speaker;
  if (!divideNameText_.empty()) {
    // With DivideNameText "/" and DivideNameIndex 1, "A/B" shows as "B"; an index past the pieces
    // keeps the whole speaker name.
    const std::vector<std::string> pieces = SplitText(divideNameText_, speaker);
    if (divideNameIndex_ >= 0 && size_t(divideNameIndex_) < pieces.size()) name = pieces[size_t(divideNameIndex_)];
  }
  // An empty name gives no prefix, so the entry text stands alone.
  if (name.empty()) return std::string();
  char color[16];
  // A white text colour gives "$FFFFFFFF".
  std::snprintf(color, sizeof color, "$%08X", groups_[size_t(group)].TextColor);
  // The colour first, so that a name holding the other key is shown as it is.
  const std::string text = StringReplaceAllIgnoreCase(divideNameFormat_, "%%%actcolor", color);
  return StringReplaceAllIgnoreCase(text, "%%%name", name);
}

void TKivLog::FillLines() {
  TMessageSelect& w = *lines_;
  const TKivLogData* log = Host ? Host->LogData() : nullptr;
  const int32_t n = log ? log->Count() : 0;
  // Height of the text area; lines are added while the pen is still within it.
  const int64_t height = int64_t{msgTextRect_[3]} - msgTextRect_[1];
  int32_t steps = 0;
  if (n > 0) {
    // A value past the oldest entry (one entry, a bar of maximum 1) shows
    // that entry rather than nothing.
    const int32_t first = std::min(scrollBar_->State().Value, n - 1);
    // Each step adds one line, so the line limit ends the loop: entries are
    // never typed again into a full window.
    for (; steps < kMaxFillSteps && w.LineCount() < TMessageSelect::kMaxLines && w.PenY() <= height; ++steps) {
      const int32_t a = (n - 1) - first - w.LineCount();
      if (a < 0 || a > n - 1) break;
      const std::string speaker = log->GetName(a);
      const int32_t group = FindActor(speaker);
      w.SetEntryStyle(groups_[size_t(group)].TextColor, fontSize_[0], fontSize_[1]);
      w.AddEntryText(NamePrefix(speaker, group) + log->GetText(a));
      w.FlushText();
      w.SetLineEntry(a);
      const std::string voice = log->GetVoice(a);
      // A voice whose bare name is empty gets no voice, so its line shows no icon and replays
      // nothing.
      w.SetLineVoice(BareName(voice).empty() ? std::string() : ResolveDataFileName(voice));
      w.AdvancePen(msgSpace_);
      // Stored at the index of the line about to be added; Draw reads it to pick that line's
      // picture.
      lineGroups_[size_t(w.LineCount())] = group;
      if (!w.AddLine(groups_[size_t(group)].LineColor)) break;
    }
  } else if (w.LineCount() == 0 && !emptyShown_) {
    // Shown once in group 0's style; emptyShown_ keeps the text from being added again while the
    // window still holds it.
    emptyShown_ = true;
    w.SetEntryStyle(groups_[0].TextColor, fontSize_[0], fontSize_[1]);
    w.AddText(emptyText_);
    w.SetLineEntry(0);
    w.SetLineVoice("");
    w.FlushText();
    w.AdvancePen(msgSpace_);
    lineGroups_[0] = 0;
    w.AddLine(groups_[0].LineColor);
    steps = 1;
  }
  // Records how many lines this frame added.
  lastFillSteps_ = steps;
}

void TKivLog::Draw() {
  if (!isOpen_ || !lines_ || !scrollBar_) return;
  TKivGraphic* graphic = Host ? Host->Graphic() : nullptr;
  TARGB8888CellDraw* c = graphic ? graphic->Compositor() : nullptr;
  if (!c) return;
  if (background_ && !background_->Empty())
    c->AddImageRect(background_.get(), 0, 0, 0, 0, 0, static_cast<float>(background_->Width()),
                    static_cast<float>(background_->Height()), kLogBackgroundDepth, 0, 255, 0, 0xFFFFFF, 2);
  if (backImage_) backImage_->Draw(c, -1, 0, 0, 1, 1, 0);
  scrollBar_->Draw(c, -1, 0, 0, 1, 1, 0);
  lines_->Draw(c, -1, 0, 0, 1, 1, 0);

  const TMessageSelect& w = *lines_;
  const int64_t areaTop = msgTextRect_[1];
  auto queue = [c](const TARGB8888* image, int64_t x, int64_t y, int32_t depth) {
    c->AddImageRect(image, 0, static_cast<float>(x), static_cast<float>(y), 0, 0, static_cast<float>(image->Width()),
                    static_cast<float>(image->Height()), static_cast<float>(depth), 0, 255, 0, 0xFFFFFF, 2);
  };
  for (int32_t k = 0; k < w.LineCount(); ++k) {
    // The next line's start is this line's end.
    const int64_t start = w.LineStartY(k), end = w.LineStartY(k + 1);
    const TARGB8888* picture = groups_[size_t(lineGroups_[size_t(k)])].Image.get();
    if (picture && !picture->Empty())
      queue(picture, int64_t{msgX_} + charImageX_,
            int64_t{msgY_} + charImageY_ + areaTop + (start + end) / 2 - picture->Height() / 2, kPictureDepth);
    // A border colour of 0 draws nothing; otherwise a band one pixel high fills the bottom of each
    // line across the text area's width.
    if (borderLineColor_ != 0)
      c->AddFillRect(borderLineColor_, 2, static_cast<float>(int64_t{msgX_} + msgTextRect_[0]),
                     static_cast<float>(msgY_ + end - 1), static_cast<float>(int64_t{msgX_} + msgTextRect_[2]),
                     static_cast<float>(msgY_ + end), kBorderDepth, 0);
    // The voice icon sits at the top of its line, only for lines that have a voice.
    if (!w.LineVoice(k).empty() && voiceIcon_ && !voiceIcon_->Empty())
      queue(voiceIcon_.get(), int64_t{msgX_} + voiceIconX_, int64_t{msgY_} + voiceIconY_ + areaTop + start,
            kVoiceIconDepth);
  }
  c->Render(0xFF000000, SystemSettings.Interlace == 1, 0, 0, 1, 1, kLogRenderDepthLimit);
}

}  // namespace kiv
