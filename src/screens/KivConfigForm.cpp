/*
 * Turns the engine's settings into a table of form controls on six pages and writes the player's
 * changes straight back into SystemSettings. The constructor builds every control once:
 * BuildControls lays out the fixed pages and BuildVoicePanel adds one box per voice group read
 * from the voice data. FormShow calls RefreshControls, which copies SystemSettings into
 * SavedSettings and fills every control from the settings. Changed and Clicked then edit
 * SystemSettings and apply fonts, volumes or opacity at once. FormClose copies SavedSettings back
 * unless OK was pressed, then applies the settings in either case. While updating_ is set, Changed
 * ignores every report, so filling the controls never counts as an edit.
 */
#include "screens/KivConfigForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivFileIO.h"
#include "platform/clipboard.h"
#include "platform/forms.h"
#include "screens/ConfigTexts.h"
#include "screens/KivConfigLib.h"
#include "screens/KivScreenHost.h"
#include "screens/KivSystemReport.h"

namespace kiv {

namespace {

namespace t = config_form_texts;
using platform::TFormControl;
using TKind = platform::TFormControlKind;
using TField = int32_t TSystemData::*;

// A cache size in bytes divided by this gives MiB, the unit of kCacheItems.
constexpr int32_t kMiB = 1 << 20;
// The cache sizes ComboBox2 offers, in MiB (item 0 is none).
constexpr int32_t kCacheItems[] = {0, 40, 80, 120, 160, 200};
// Bits of FontStyle[0]; the check boxes edit only these three and keep every other bit.
constexpr int32_t kFontBold = 1, kFontShadow = 2, kFontOutline = 4;
// The preview takes its first `typed` characters from here, so its length must stay
// kPreviewLength.
constexpr char kPreviewMarks[] = ">>>>>>>>>>>>>>>";
constexpr int32_t kPreviewLength = 15;

// The reset buttons of the pages that have one, and the page each resets.
struct TResetButton {
  // Control name of the button, compared against the name that Clicked receives.
  const char* Name;
  // The page whose settings Reset restores; the info page has no reset button.
  int32_t Page;
};
// Each entry is both added as a button by BuildControls and matched by Clicked, so a reset button
// is added here alone.
constexpr TResetButton kResetButtons[] = {{"SysResetButton", TKivConfigForm::pgSystem},
                                          {"VolResetButton", TKivConfigForm::pgVolume},
                                          {"CharaResetButton", TKivConfigForm::pgVoice},
                                          {"MesResetButton", TKivConfigForm::pgMessage},
                                          {"FontResetButton", TKivConfigForm::pgFont}};

// Rounds to the nearest integer, halves to even.
int32_t RoundEven(double value) {
  // nearbyint uses the current rounding mode, which by default rounds to nearest with ties to
  // even: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int32_t>(std::nearbyint(value));
}

// The text is cut off at 63 characters, and the value is passed as int to match a %d in the
// format.
std::string Format(const char* format, int32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

// Shows a 0..255 setting as a percentage: 128 gives 128*100/255 = 50.2, printed as 50.
std::string PercentLabel(int32_t setting) {
  return Format(t::kPercentFormat, RoundEven(setting * 100.0 / 255));
}

// A number of the voice data: decimal, or "$" and hexadecimal digits; the
// default for anything else.
uint32_t ParseColour(std::string_view text) {
  // The result when the text is empty or not wholly a number.
  uint32_t value = 0;
  const bool hex = !text.empty() && text[0] == '$';
  if (hex) text.remove_prefix(1);
  // A bare "$", a sign, an overflow or a trailing character all fail here and give 0; "$FF" gives
  // 255 and "12x" gives 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// A track bar of the volume and message pages: the setting it edits, the
// label that shows it, and how a position becomes the setting (a volume
// 0..255, or a time of 0..Divisor milliseconds).
struct TTrack {
  // Control name of the track bar; Changed and FindTrack look tracks up by it.
  const char* Bar;
  const char* Label;
  // Member pointer into TSystemData, read through SystemSettings.*Field and
  // DefaultSettings.*Field.
  TField Field;
  int32_t Divisor;  // 255 for a volume or opacity
  // True for times, which are shown in milliseconds and converted with rounding; false for 0..255
  // settings, which are shown as percentages.
  bool Time;
};
// Used for the first fill, for changes and for resets. MessageAlpha is not a time but has its own
// apply call in TrackChanged.
constexpr TTrack kTracks[] = {
    {"TrackBar1", "Label44", &TSystemData::BGMVolume, 255, false},
    {"TrackBar3", "Label46", &TSystemData::SEVolume, 255, false},
    {"TrackBar2", "Label45", &TSystemData::VOICEVolume, 255, false},
    {"TrackBar5", "Label48", &TSystemData::MessageAlpha, 255, false},
    {"TrackBar4", "Label47", &TSystemData::MessageSpeed, 100, true},
    {"TrackBar6", "Label49", &TSystemData::AutoPlayWaitTime, 200, true},
    {"TrackBar7", "Label50", &TSystemData::AutoPlayClickTime, 5000, true},
};

// nullptr when the name is no track's bar, which tells TrackChanged the change is not its own.
const TTrack* FindTrack(std::string_view bar) {
  for (const TTrack& track : kTracks)
    if (bar == track.Bar) return &track;
  return nullptr;
}

// Setting to bar position: setting * kTrackMax / Divisor, rounded, then clamped so that an
// out-of-range setting (from a script, say) still leaves a valid position.
int32_t PositionOf(const TTrack& track, int32_t setting) {
  return std::clamp(RoundEven(double(setting) * TKivConfigForm::kTrackMax / track.Divisor), 0,
                    TKivConfigForm::kTrackMax);
}

// The inverse of PositionOf. Times round, while volumes divide with truncation, so a volume can
// come back one lower than the setting it was shown from.
int32_t SettingOf(const TTrack& track, int32_t position) {
  if (track.Time) return RoundEven(double(position) * track.Divisor / TKivConfigForm::kTrackMax);
  return position * 255 / TKivConfigForm::kTrackMax;
}

std::string TrackLabel(const TTrack& track, int32_t setting) {
  // Time settings are printed as they are; volume-like ones as a percentage of 255.
  return track.Time ? Format(t::kMillisecondsFormat, setting) : PercentLabel(setting);
}

// The combo boxes of the system page and the settings they choose.
int32_t CacheIndex(int32_t cacheSize) {
  // Picks the first item at least as large as the size in whole MiB: 100 MiB gives 120 at index 3,
  // 0 gives index 0, and anything above 200 MiB falls back to index 0.
  const int32_t mib = cacheSize / kMiB;
  for (size_t i = 0; i < std::size(kCacheItems); ++i)
    if (kCacheItems[i] >= mib) return int32_t(i);
  return 0;
}

// Every control goes through this, so each track bar gets kTrackMax as its range here.
TFormControl Control(std::string name, TKind kind, int32_t page, int32_t x, int32_t y, int32_t width,
                     int32_t height, std::string caption = {}) {
  TFormControl c;
  c.Name = std::move(name);
  c.Kind = kind;
  c.Page = page;
  c.X = x, c.Y = y, c.Width = width, c.Height = height;
  c.Caption = std::move(caption);
  if (kind == TKind::TrackBar) c.Max = TKivConfigForm::kTrackMax;
  return c;
}

TFormControl Combo(std::string name, int32_t page, int32_t x, int32_t y, std::vector<std::string> items) {
  // Combo boxes default to 200 x 24; callers widen or narrow them afterwards.
  TFormControl c = Control(std::move(name), TKind::Combo, page, x, y, 200, 24);
  c.Items = std::move(items);
  return c;
}

// A one-pixel black frame along the picture's edges.
void DrawFrame(TARGB8888& image) {
  const int32_t w = image.Width(), h = image.Height();
  // An empty picture has no edges to draw.
  if (w <= 0 || h <= 0) return;
  // Top and bottom rows, then left and right columns, in opaque black.
  for (int32_t x = 0; x < w; ++x) image.ScanLine(0)[x] = image.ScanLine(h - 1)[x] = 0xFF000000;
  for (int32_t y = 0; y < h; ++y) image.ScanLine(y)[0] = image.ScanLine(y)[w - 1] = 0xFF000000;
}

// Copies row by row, so the vector holds exactly Width*Height pixels whatever the row layout of
// the image.
std::vector<uint32_t> PixelsOf(const TARGB8888& image) {
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(image.Width()) * size_t(image.Height()));
  for (int32_t y = 0; y < image.Height(); ++y)
    pixels.insert(pixels.end(), image.ScanLine(y), image.ScanLine(y) + image.Width());
  return pixels;
}

// A voice group's picture: 60 x 40, opaque white, with the file (by its
// extension) drawn at its top left when it can be read.
std::unique_ptr<TARGB8888> LoadGroupPicture(const std::string& name) {
  // The white base is always returned, so every caller gets a picture even when the name is empty,
  // the extension is unsupported, the file is missing or decoding fails.
  auto picture = std::make_unique<TARGB8888>();
  picture->SetSize(TKivConfigForm::kPictureWidth, TKivConfigForm::kPictureHeight);
  picture->FillRect(0, 0, TKivConfigForm::kPictureWidth, TKivConfigForm::kPictureHeight, 0xFFFFFFFF);
  if (name.empty()) return picture;
  // Voice pictures live under system\voice in the data files, named with backslashes.
  const std::string file = "system\\voice\\" + name;
  // The extension test and the decoder both use the lower-cased name, so ".PNG" is accepted too.
  const std::string lowered = SjisLowerCase(file);
  const auto ends = [&lowered](std::string_view suffix) {
    return lowered.size() >= suffix.size() && lowered.compare(lowered.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (!ends(".bmp") && !ends(".jpg") && !ends(".png")) return picture;
  std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(file);
  if (!stream) return picture;
  // The decoder is given the lower-cased name, presumably to pick the format from its extension.
  std::unique_ptr<TARGB8888> loaded = TARGB8888Manager::DecodeImage(stream.get(), 0, lowered);
  // The image is copied onto the white base at its top left.
  if (loaded) loaded->DrawRectTo(picture.get(), 0, 0, 0, 0, loaded->Width(), loaded->Height());
  return picture;
}

// The group whose control `name` is, for controls named by GroupControl
// (prefix then the group's number, "VoiceMute12"); -1 for any other name.
int32_t GroupOfControl(std::string_view name, std::string_view prefix) {
  // "VoiceVolume3" checked with the prefix "VoiceMute" fails here, so one prefix never matches
  // another group's controls.
  if (name.substr(0, prefix.size()) != prefix) return -1;
  // Only the part after the prefix may hold the number; "VoiceMute12" leaves "12".
  const std::string_view digits = name.substr(prefix.size());
  // The numbers are written without leading zeros.
  if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0')) return -1;
  // At most two digits are read, so g stays below 100 and cannot overflow.
  int32_t g = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    g = g * 10 + (c - '0');
  }
  // A number outside the group range names no group, even when it is well formed.
  return g < kVoiceGroupCount ? g : -1;
}

}  // namespace

// Builds the names that GroupOfControl parses back; to_string writes no leading zeros, which
// GroupOfControl requires.
std::string TKivConfigForm::GroupControl(const char* prefix, int32_t g) {
  return prefix + std::to_string(g);
}

// Reports are ignored until every control and page exists and has its first values.
TKivConfigForm::TKivConfigForm(TKivConfig& config) : config_(config) {
  updating_ = true;
  Caption = t::kCaption;
  ClientWidth = 439, ClientHeight = 464;
  PagesX = 0, PagesY = 0, PagesWidth = 439, PagesHeight = 425;
  TickMs = 50;
  Pages = {{t::kSystemPage}, {t::kVolumePage}, {t::kVoicePage}, {t::kMessagePage}, {t::kFontPage}, {t::kInfoPage}};
  // Reset buttons appear only when the game's defaults file can be found.
  resetButtons_ = !ResolveDataFileName(kGameDefaultsFile).empty();
  TFileIOLib fonts;
  // The font page is shown only when the font data loads and its "show" value is "enable",
  // compared ignoring case.
  FontTabVisible = fonts.LoadFile(kFontDataFile) && SjisSameText(fonts.GetValue("show"), "enable");
  BuildControls();
  BuildVoicePanel();
  // BuildVoicePanel may have switched the voice page off, so page visibility is set after it.
  ShowPages();
  updating_ = false;
}

// Defined here so that the members the header only declares are complete where they are destroyed.
TKivConfigForm::~TKivConfigForm() = default;

void TKivConfigForm::BuildControls() {
  // Page 0: the display, frame rate and cache.
  const struct {
    const char* Label;
    const char* Combo;
    std::vector<std::string> Items;
  } systemRows[] = {
      {t::kScreenLabel, "ComboBox3", {t::kWindowMode, t::kFullScreen}},
      {t::kColourLabel, "ComboBox18", {t::kHighColour, t::kFullColour}},
      {t::kInterlaceLabel, "ComboBox17", {t::kNotUsed, t::kUsed}},
      {t::kFrameRateLabel, "ComboBox19", {t::kFps20, t::kFps40, t::kFps60, t::kFps80}},
      {t::kCacheLabel, "ComboBox2", {t::kCacheNone, t::kCache40, t::kCache80, t::kCache120, t::kCache160,
                                     t::kCache200}},
  };
  // The system rows start 16 pixels down and are 36 pixels apart; each label sits 4 pixels lower
  // than its combo.
  int32_t y = 16;
  for (const auto& row : systemRows) {
    // The label is named after its combo plus "Label", which keeps each pair's names distinct.
    Add(Control(std::string(row.Combo) + "Label", TKind::Label, pgSystem, 16, y + 4, 120, 16, row.Label));
    Add(Combo(row.Combo, pgSystem, 160, y, row.Items));
    y += 36;
  }

  // Pages 1 and 3: a framed track bar and its value for each setting.
  const struct {
    const char* Group;
    const char* Caption;
    const char* Bar;
    int32_t Page, Y;
  } bars[] = {
      {"BGMVolumeGroup", t::kBgmVolume, "TrackBar1", pgVolume, 8},
      {"SEVolumeGroup", t::kSeVolume, "TrackBar3", pgVolume, 80},
      {"TotalVoiceGroup", t::kVoiceVolume, "TrackBar2", pgVolume, 152},
      {"MessageAlphaGroup", t::kMessageOpacity, "TrackBar5", pgMessage, 8},
      {"MessageSpeedGroup", t::kMessageSpeed, "TrackBar4", pgMessage, 72},
      {"WaitTimeGroup", t::kCharacterWait, "TrackBar6", pgMessage, 136},
      {"ClickTimeGroup", t::kClickWait, "TrackBar7", pgMessage, 200},
  };
  // Volume boxes are 64 pixels tall and message boxes 58, which matches the Y steps of the table
  // above.
  for (const auto& bar : bars) {
    const int32_t height = bar.Page == pgVolume ? 64 : 58;
    Add(Control(bar.Group, TKind::Group, bar.Page, 8, bar.Y, 417, height, bar.Caption));
    Add(Control(bar.Bar, TKind::TrackBar, bar.Page, 16, bar.Y + 20, 300, 32));
    // Every bar in the table has a TTrack entry, so FindTrack never returns nullptr here.
    Add(Control(FindTrack(bar.Bar)->Label, TKind::Label, bar.Page, 330, bar.Y + 28, 90, 16));
  }
  // Frame and label for the message preview that UpdatePreviewLabel types into Label22.
  Add(Control("Bevel1", TKind::Group, pgMessage, 8, 268, 417, 48));
  Add(Control("Label22", TKind::Label, pgMessage, 20, 284, 390, 16));

  // Page 2: the voice groups in a scrolled panel (made by BuildVoicePanel).
  Add(Control("GroupBox10", TKind::Group, pgVoice, 8, 8, 417, 334, t::kVoiceGroups));
  // Voice group controls name this panel as their parent, and their positions are relative to it.
  Add(Control("CharaVoiceBase", TKind::Panel, pgVoice, 16, 28, 380, 306));
  TFormControl& bar = Add(Control("ScrollBar1", TKind::ScrollBar, pgVoice, 400, 28, 17, 306));
  // Hidden until BuildVoicePanel finds more groups than fit in view.
  bar.Visible = false;

  // Page 4: the font of slot 0, its style and a preview.
  Add(Control("FontGroup", TKind::Group, pgFont, 8, 8, 417, 60, t::kFontGroup));
  Add(Combo("FontNameBox", pgFont, 16, 30, {}));
  Add(Combo("FontAABox", pgFont, 240, 30,
            {font_dialog_texts::kQualitySpeed, font_dialog_texts::kQualityNormal, font_dialog_texts::kQualityBest}))
      .Width = 177;
  // The name box is narrowed after the fact to leave room for the quality box at x 240.
  Find("FontNameBox")->Width = 216;
  Add(Control("StyleGroup", TKind::Group, pgFont, 8, 76, 417, 60, t::kStyleGroup));
  Add(Control("FontCheckBold", TKind::CheckBox, pgFont, 16, 100, 70, 20, font_dialog_texts::kBold));
  Add(Control("FontCheckShadow", TKind::CheckBox, pgFont, 90, 100, 100, 20, font_dialog_texts::kShadow));
  Add(Control("FontCheckOutline", TKind::CheckBox, pgFont, 194, 100, 100, 20, font_dialog_texts::kOutline));
  Add(Control("FontImageStyleColor", TKind::Image, pgFont, 300, 98, 24, 24));
  Add(Control("Button1", TKind::Button, pgFont, 332, 96, 80, 25, font_dialog_texts::kColourButton));
  Add(Control("PreviewGroup", TKind::Group, pgFont, 8, 144, 417, 82, t::kPreviewGroup));
  Add(Control("FontImageSample", TKind::Image, pgFont, 16, 166, 401, 51));

  // Page 5: the system report.
  Add(Control("SystemInfoGroup", TKind::Group, pgInfo, 8, 8, 417, 334, t::kSystemInfo));
  // Empty until the report is first built, which Tick does when the info page is shown.
  Add(Control("SystemInfoMemo", TKind::Memo, pgInfo, 16, 28, 401, 306));
  Add(Control("Button3", TKind::Button, pgInfo, 8, 350, 105, 25, t::kRefresh));
  Add(Control("Button2", TKind::Button, pgInfo, 120, 350, 180, 25, t::kCopy));

  // The reset buttons of the other pages, shown when the game has defaults
  // (the pages' lower edge leaves room for the page control's tabs).
  for (const TResetButton& reset : kResetButtons)
    Add(Control(reset.Name, TKind::Button, reset.Page, 8, 350, 105, 25, t::kReset)).Visible = resetButtons_;

  // Page -1 keeps OK and Cancel outside the pages, below the page area of height 425.
  Add(Control("Button4", TKind::Button, -1, 208, 432, 97, 25, t::kOk));
  Add(Control("Button5", TKind::Button, -1, 328, 432, 97, 25, t::kCancel));
}

void TKivConfigForm::BuildVoicePanel() {
  TFileIOLib data;
  // Without voice data no groups exist and VoiceTabVisible keeps the value it had.
  if (!data.LoadFile(kVoiceDataFile)) return;
  VoiceTabVisible = SjisSameText(data.GetValue("show"), "enable");
  // The overall voice volume on the volume page follows the voice page's visibility.
  SetVisible("TotalVoiceGroup", VoiceTabVisible);
  SetVisible("TrackBar2", VoiceTabVisible);
  SetVisible("Label45", VoiceTabVisible);
  // The template of a group's box: its place in the panel and its
  // children's places in the box.
  groupTop_ = 2;
  // Highest group that has a name; gaps before it still count toward the scroll range.
  int32_t last = -1;
  for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
    char key[24];
    std::snprintf(key, sizeof key, "gui[%d]", static_cast<int>(g));
    // Each gui[g] value is a comma-separated list: colour, name, alternative name, picture,
    // alternative picture, and a script variable.
    const std::vector<std::string> items = SplitText(",", data.GetValue(key), true);
    auto item = [&items](size_t i) { return i < items.size() ? items[i] : std::string(); };
    TVoiceGroup& group = groups_[size_t(g)];
    group.Name = item(1);
    // A group without a name gets no controls, and every later lookup by its names finds nothing.
    if (group.Name.empty()) continue;
    group.Colour = ParseColour(item(0));
    group.AltName = item(2);
    group.Picture = LoadGroupPicture(item(3));
    group.AltPicture = LoadGroupPicture(item(4));
    group.Variable = item(5);
    last = g;

    // Takes a copy of the control, sets its parent panel and returns it, so that Add receives a
    // finished control.
    const auto inPanel = [](TFormControl control) {
      control.Panel = "CharaVoiceBase";
      return control;
    };
    // Positions are left at 0 here; PlaceVoiceGroups sets them from the scroll position.
    TFormControl& box = Add(inPanel(Control(GroupControl("VoicePanel", g), TKind::Group, pgVoice, 0, 0, 376, 70)));
    box.TextColour = group.Colour;
    Add(inPanel(Control(GroupControl("VoiceImage", g), TKind::Image, pgVoice, 0, 0, kPictureWidth, kPictureHeight)));
    Add(inPanel(Control(GroupControl("VoiceVolume", g), TKind::TrackBar, pgVoice, 0, 0, 190, 32)));
    Add(inPanel(Control(GroupControl("VoiceMute", g), TKind::CheckBox, pgVoice, 0, 0, 90, 20, t::kMute)));
    Add(inPanel(Control(GroupControl("VoiceParam1_", g), TKind::Label, pgVoice, 0, 0, 70, 16)));
    Add(inPanel(Control(GroupControl("VoiceParam2_", g), TKind::Label, pgVoice, 0, 0, 20, 16, t::kLow)));
    Add(inPanel(Control(GroupControl("VoiceParam3_", g), TKind::Label, pgVoice, 0, 0, 20, 16, t::kHigh)));
  }
  // Example: groups 0..9 named gives count 10, and the scroll bar ranges 0..10 - kVisibleGroups.
  const int32_t count = last + 1;
  if (TFormControl* bar = Find("ScrollBar1")) {
    bar->Visible = count > kVisibleGroups;
    if (bar->Visible) bar->Max = count - kVisibleGroups;
  }
  // A voice data file that names no group hides the voice page even when "show" is "enable".
  if (count == 0) VoiceTabVisible = false;
  PlaceVoiceGroups();
}

void TKivConfigForm::PlaceVoiceGroups() {
  // The scroll position counts in whole groups.
  const int32_t position = Value("ScrollBar1");
  for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
    TFormControl* box = Find(GroupControl("VoicePanel", g));
    if (!box) continue;
    // Each box is kGroupPitch below the one before it; groups above the scroll position get
    // negative Y and lie above the panel's top.
    const int32_t top = (g - position) * kGroupPitch + groupTop_;
    box->X = 2, box->Y = top;
    const struct {
      const char* Prefix;
      int32_t X, Y;
    } children[] = {{"VoiceImage", 10, 20},   {"VoiceVolume", 80, 18}, {"VoiceMute", 280, 20},
                    {"VoiceParam1_", 280, 44}, {"VoiceParam2_", 84, 50}, {"VoiceParam3_", 250, 50}};
    // Child offsets are relative to the box, which sits 2 pixels in from the panel's left edge.
    for (const auto& child : children)
      if (TFormControl* control = Find(GroupControl(child.Prefix, g))) control->X = 2 + child.X, control->Y = top + child.Y;
  }
}

void TKivConfigForm::ShowPages() {
  // Visibility flags can change after construction, so they are copied into Pages again on each
  // refresh.
  Pages[pgFont].Visible = FontTabVisible;
  Pages[pgVoice].Visible = VoiceTabVisible;
}

void TKivConfigForm::SetPage(int32_t page) {
  // Out-of-range or hidden pages are ignored, and the current page stays.
  if (page >= 0 && page < pgCount && Pages[size_t(page)].Visible) Page = page;
}

void TKivConfigForm::FormShow() {
  CloseRequested = false;
  // The page remembered from the last close becomes the active one again.
  ActivePage = Page;
  RefreshControls();
}

void TKivConfigForm::FormClose() {
  // Cancel or closing the window undoes every change made since FormShow, including the changes
  // that were applied live.
  if (!Accepted) CopyUserSettings(SavedSettings, SystemSettings);
  config_.ApplySettings();
  // Remembers the page the player was on for the next FormShow.
  Page = ActivePage;
}

void TKivConfigForm::RefreshControls() {
  updating_ = true;
  Accepted = false;
  // The snapshot taken here is what FormClose restores on cancel.
  CopyUserSettings(SystemSettings, SavedSettings);
  // Names are loaded before RefreshFontControls, which looks up the current font in this list.
  if (TFormControl* names = Find("FontNameBox")) names->Items = SystemSettings.FontChoiceNames[0];
  RefreshFontControls();
  for (const TTrack& track : kTracks) {
    const int32_t setting = SystemSettings.*track.Field;
    SetValue(track.Bar, PositionOf(track, setting));
    SetCaption(track.Label, TrackLabel(track, setting));
  }
  const TSystemData& s = SystemSettings;
  SetValue("ComboBox3", s.FullScreen);
  SetValue("ComboBox17", s.Interlace);
  SetValue("ComboBox18", s.ColorMode);
  // A frame limit of 20, 40, 60 or 80 maps to index 0..3: 60 gives (60 - 20) / 20 = 2.
  SetValue("ComboBox19", (s.FPSLimit - 20) / 20);
  SetValue("ComboBox2", CacheIndex(s.CacheSize));
  for (int32_t g = 0; g < kVoiceGroupCount; ++g) RefreshVoiceGroup(g);
  ShowPages();
  updating_ = false;
}

void TKivConfigForm::RefreshVoiceGroup(int32_t g) {
  const TVoiceGroup& group = groups_[size_t(g)];
  // Groups without a name or without controls are left alone.
  if (group.Name.empty() || !Find(GroupControl("VoicePanel", g))) return;
  // A group without a variable always shows its real name and picture.
  bool revealed = group.Variable.empty();
  int32_t value = 0;
  // Otherwise it is revealed only when the script thread exists, the variable can be read, and its
  // value is exactly 1.
  if (!revealed && config_.Thread && config_.Thread->ReadIntVariable(group.Variable, value)) revealed = value == 1;
  SetCaption(GroupControl("VoicePanel", g), revealed ? group.Name : group.AltName);
  // The picture is rebuilt on a fresh white image, so a smaller alternative picture leaves no
  // trace of the last one.
  TARGB8888 image;
  image.SetSize(kPictureWidth, kPictureHeight);
  image.FillRect(0, 0, kPictureWidth, kPictureHeight, 0xFFFFFFFF);
  if (const TARGB8888* picture = revealed ? group.Picture.get() : group.AltPicture.get())
    picture->DrawRectTo(&image, 0, 0, 0, 0, picture->Width(), picture->Height());
  DrawFrame(image);
  if (TFormControl* control = Find(GroupControl("VoiceImage", g))) control->Pixels = PixelsOf(image);
  const int32_t volume = SystemSettings.ActorVolume[size_t(g)];
  // Same mapping as PositionOf for a 0..255 volume: the result is rounded, then clamped to the
  // bar.
  SetValue(GroupControl("VoiceVolume", g), std::clamp(RoundEven(volume * double(kTrackMax) / 255), 0, kTrackMax));
  SetCaption(GroupControl("VoiceParam1_", g), PercentLabel(volume));
  SetValue(GroupControl("VoiceMute", g), SystemSettings.ActorMute[size_t(g)] == 1 ? 1 : 0);
}

void TKivConfigForm::RefreshFontControls() {
  // Called both during a refresh and from change handlers, so the earlier state of the flag is
  // restored rather than cleared.
  const bool was = updating_;
  updating_ = true;
  if (TFormControl* names = Find("FontNameBox")) {
    // -1 leaves the name box showing nothing when the stored font is not in the list.
    names->Value = -1;
    for (size_t i = 0; i < names->Items.size(); ++i)
      if (SjisSameText(names->Items[i], SystemSettings.FontName[0])) {
        names->Value = int32_t(i);
        break;
      }
  }
  const int32_t style = SystemSettings.FontStyle[0];
  SetValue("FontCheckBold", (style & kFontBold) != 0);
  SetValue("FontCheckShadow", (style & kFontShadow) != 0);
  SetValue("FontCheckOutline", (style & kFontOutline) != 0);
  SetValue("FontAABox", SystemSettings.FontAA[0]);
  // The swatch is filled with the stored colour as its low 24 bits, made opaque.
  if (TFormControl* swatch = Find("FontImageStyleColor"))
    swatch->Pixels.assign(size_t(swatch->Width) * size_t(swatch->Height),
                          0xFF000000 | (uint32_t(SystemSettings.FontStyleColor[0]) & 0xFFFFFF));
  DrawFontPreview();
  updating_ = was;
}

void TKivConfigForm::DrawFontPreview() {
  TFormControl* preview = Find("FontImageSample");
  if (!preview) return;
  const int32_t w = preview->Width, h = preview->Height;
  TARGB8888 background, text;
  background.SetSize(w, h);
  background.FillRect(0, 0, w, h, 0xFF888888);
  text.SetSize(w, h);
  text.FillRect(0, 0, w, h, 0x00888888);
  const std::string_view sample = font_dialog_texts::kSampleText;
  // The sample is taken two bytes at a time, one double-byte character each.
  const int32_t count = int32_t(sample.size() / 2);
  for (int32_t k = 0; k < count; ++k) {
    // Character k is grey k*255/10: the first is black and the sixth (k = 5) is 127.
    const uint32_t grey = uint32_t(k * 255 / 10);
    // Characters are 32 x 32, 32 pixels apart from x 10, and centred vertically in the preview.
    FontSlots[0].DrawChar(&text, k * 32 + 10, (h - 32) / 2, sample.substr(size_t(2 * k), 2), 32, 32,
                          0xFF000000 | grey << 16 | grey << 8 | grey, false);
  }
  // The text is drawn on a transparent layer and then blended onto the grey background.
  text.BlendRectTo(&background, 0, 0, 0, 0, 0, float(w), float(h), 0xFFFFFFFF, 255, 2, 0, h);
  DrawFrame(background);
  preview->Pixels = PixelsOf(background);
}

// ---- Values of the table ----

void TKivConfigForm::SetValue(std::string_view name, int32_t value) {
  // These setters do nothing for an unknown name, so callers may name controls that were never
  // made.
  if (TFormControl* control = Find(name)) control->Value = value;
}
void TKivConfigForm::SetCaption(std::string_view name, const std::string& caption) {
  if (TFormControl* control = Find(name)) control->Caption = caption;
}
void TKivConfigForm::SetVisible(std::string_view name, bool visible) {
  if (TFormControl* control = Find(name)) control->Visible = visible;
}
int32_t TKivConfigForm::Value(std::string_view name) const {
  const TFormControl* control = Find(name);
  // 0 for a missing control, which PlaceVoiceGroups reads as the top of the list.
  return control ? control->Value : 0;
}

// ---- The player's changes ----

void TKivConfigForm::Changed(std::string_view name, int32_t value) {
  // Values the form sets itself must not count as edits by the player.
  if (updating_) return;
  TFormControl* control = Find(name);
  if (!control) return;
  // Combos, track bars and voice group controls handle themselves; only the scroll bar and the
  // style boxes remain below.
  if (ComboChanged(name, value) || TrackChanged(name, value) || VoiceChanged(name, value)) return;
  if (name == "ScrollBar1") {
    // Clamped so the list can neither scroll past its first group nor scroll its last group out of
    // view.
    control->Value = std::clamp(value, 0, control->Max);
    PlaceVoiceGroups();
  } else if (name == "FontCheckBold" || name == "FontCheckShadow" || name == "FontCheckOutline") {
    control->Value = value != 0;
    // Style bits of other forms (the thick outline) stay.
    int32_t style = SystemSettings.FontStyle[0] & ~(kFontBold | kFontShadow | kFontOutline);
    if (Value("FontCheckBold")) style |= kFontBold;
    if (Value("FontCheckShadow")) style |= kFontShadow;
    if (Value("FontCheckOutline")) style |= kFontOutline;
    SystemSettings.FontStyle[0] = style;
    // The new style is applied at once, and the controls are then refilled so that the preview
    // shows it.
    config_.ApplyFonts();
    RefreshFontControls();
  }
}

bool TKivConfigForm::ComboChanged(std::string_view name, int32_t index) {
  TFormControl* combo = Find(name);
  // Returning false hands the name on to the other handlers.
  if (!combo || combo->Kind != TKind::Combo) return false;
  TSystemData& s = SystemSettings;
  // Nothing chosen (or no such item) keeps the setting: a frame limit or a
  // cache size made from it would be nonsense.
  const bool chosen = index >= 0 && size_t(index) < combo->Items.size();
  if (chosen) {
    combo->Value = index;
    if (name == "ComboBox3") s.FullScreen = index;
    else if (name == "ComboBox18") s.ColorMode = index;
    else if (name == "ComboBox17") s.Interlace = index;
    else if (name == "ComboBox19") s.FPSLimit = 20 + 20 * index;
    else if (name == "ComboBox2") s.CacheSize = kCacheItems[index] * kMiB;
    else if (name == "FontNameBox") s.FontName[0] = combo->Items[size_t(index)];
    else if (name == "FontAABox") s.FontAA[0] = index;
  }
  // The font combos refill every font control, which also puts back a valid name choice after an
  // invalid one.
  if (name == "FontNameBox" || name == "FontAABox") {
    if (chosen) config_.ApplyFonts();
    RefreshFontControls();
    return true;
  }
  // The control shows the setting again.
  if (name == "ComboBox3") combo->Value = s.FullScreen;
  else if (name == "ComboBox18") combo->Value = s.ColorMode;
  else if (name == "ComboBox17") combo->Value = s.Interlace;
  else if (name == "ComboBox19") combo->Value = (s.FPSLimit - 20) / 20;
  else if (name == "ComboBox2") combo->Value = CacheIndex(s.CacheSize);
  return true;
}

bool TKivConfigForm::TrackChanged(std::string_view name, int32_t position) {
  const TTrack* track = FindTrack(name);
  if (!track) return false;
  // Every bar value stored and converted stays within 0..kTrackMax.
  position = std::clamp(position, 0, kTrackMax);
  SetValue(name, position);
  const int32_t setting = SettingOf(*track, position);
  SetCaption(track->Label, TrackLabel(*track, setting));
  SystemSettings.*track->Field = setting;
  // Opacity and volumes are applied as the bar moves; a time change restarts the message preview
  // from its first character.
  if (track->Field == &TSystemData::MessageAlpha)
    config_.ApplyMessageAlpha();
  else if (!track->Time)
    config_.ApplySoundVolumes();
  else
    PreviewTime = 0;
  return true;
}

bool TKivConfigForm::VoiceChanged(std::string_view name, int32_t value) {
  // The group from the name itself: building all 64 names to compare cost
  // more than the change, for every move of a group's slider.
  if (const int32_t g = GroupOfControl(name, "VoiceVolume"); g >= 0) {
    // Voice groups use the same 0..kTrackMax range as the other bars.
    const int32_t position = std::clamp(value, 0, kTrackMax);
    SetValue(name, position);
    // Rounded here, where a truncating SettingOf would not be.
    const int32_t volume = RoundEven(position * 255.0 / kTrackMax);
    SystemSettings.ActorVolume[size_t(g)] = volume;
    SetCaption(GroupControl("VoiceParam1_", g), PercentLabel(volume));
    return true;
  }
  if (const int32_t g = GroupOfControl(name, "VoiceMute"); g >= 0) {
    SetValue(name, value != 0);
    // Any non-zero value means muted, stored as exactly 1.
    SystemSettings.ActorMute[size_t(g)] = value != 0 ? 1 : 0;
    return true;
  }
  return false;
}

void TKivConfigForm::Clicked(std::string_view name) {
  if (name == "Button1") {
    ChooseStyleColour();
  } else if (name == "Button2") {
    CopySystemReport();
  } else if (name == "Button3") {
    ShowSystemReport();
  } else if (name == "Button4" || name == "Button5") {
    // OK and Cancel both only ask for the close; FormClose then keeps or undoes the changes
    // according to Accepted.
    Accepted = name == "Button4";
    CloseRequested = true;
  } else {
    // && stops after the name test, so only the button that was pressed asks its question.
    for (const TResetButton& reset : kResetButtons)
      if (name == reset.Name && AskReset()) Reset(reset.Page);
  }
}

void TKivConfigForm::PageSelected(int32_t page) {
  // Tick's page-dependent work follows this.
  if (page >= 0 && page < pgCount) ActivePage = page;
}

bool TKivConfigForm::AskReset() {
  // True only when the dialog returns 1.
  return ShowTwoButtonDialog("%%%app", MessageTexts.Value("CONFIGRESET_Text"), MessageTexts.Value("CONFIGRESET_Yes"),
                             MessageTexts.Value("CONFIGRESET_No")) == 1;
}

void TKivConfigForm::Reset(int32_t page) {
  // System settings are copied directly; the other pages go through Changed, so that they are
  // converted, labelled and applied exactly as a move of the player's would be.
  const TSystemData& d = DefaultSettings;
  TSystemData& s = SystemSettings;
  switch (page) {
    case pgSystem:
      s.FullScreen = d.FullScreen;
      s.ColorMode = d.ColorMode;
      s.Interlace = d.Interlace;
      s.FPSLimit = d.FPSLimit;
      s.CacheSize = d.CacheSize;
      SetValue("ComboBox3", s.FullScreen);
      SetValue("ComboBox18", s.ColorMode);
      SetValue("ComboBox17", s.Interlace);
      SetValue("ComboBox19", (s.FPSLimit - 20) / 20);
      SetValue("ComboBox2", CacheIndex(s.CacheSize));
      break;
    case pgVolume:
      for (const char* bar : {"TrackBar1", "TrackBar3", "TrackBar2"})
        Changed(bar, d.*FindTrack(bar)->Field * kTrackMax / 255);
      break;
    case pgVoice:
      for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
        // Groups without controls are skipped, so their stored settings keep their values.
        if (!Find(GroupControl("VoiceVolume", g))) continue;
        Changed(GroupControl("VoiceVolume", g), d.ActorVolume[size_t(g)] * kTrackMax / 255);
        Changed(GroupControl("VoiceMute", g), d.ActorMute[size_t(g)] != 0);
      }
      break;
    case pgMessage:
      for (const char* bar : {"TrackBar5", "TrackBar4", "TrackBar6", "TrackBar7"}) {
        const TTrack& track = *FindTrack(bar);
        // Message settings use PositionOf, which rounds and clamps.
        Changed(bar, PositionOf(track, d.*track.Field));
      }
      break;
    case pgFont:
      s.FontName[0] = d.FontName[0];
      s.FontAA[0] = d.FontAA[0];
      s.FontStyle[0] = d.FontStyle[0];
      s.FontStyleColor[0] = d.FontStyleColor[0];
      config_.ApplyFonts();
      RefreshFontControls();
      break;
    default: break;
  }
}

void TKivConfigForm::ChooseStyleColour() {
  // The stored colour and the dialog's colour have red and blue in opposite order, so it is
  // swapped on the way in and again on the way out.
  uint32_t colour = SwapRedBlue(uint32_t(SystemSettings.FontStyleColor[0])) & 0xFFFFFF;
  // Cancelling the dialog changes nothing.
  if (!platform::CurrentDialogs().ChooseColour(colour, ApplicationTitle, DialogOwnerWindow)) return;
  SystemSettings.FontStyleColor[0] = int32_t(SwapRedBlue(colour) & 0xFFFFFF);
  config_.ApplyFonts();
  RefreshFontControls();
}

void TKivConfigForm::ShowSystemReport() {
  std::string text;
  // Lines are joined with CR LF, and the last line ends with one too.
  for (const std::string& line : config_.BuildSystemReport()) text += line + "\r\n";
  SetCaption("SystemInfoMemo", text);
}

void TKivConfigForm::CopySystemReport() {
  // Copies the memo's text as it stands, which may be empty before the report is first built.
  if (const TFormControl* memo = Find("SystemInfoMemo")) platform::Clipboard().SetText(memo->Caption);
}

void TKivConfigForm::Tick() {
  // Runs every TickMs (50) milliseconds.
  if (ActivePage == pgMessage) {
    PreviewTime += TickMs;
    UpdatePreviewLabel();
  } else if (ActivePage == pgInfo) {
    const TFormControl* memo = Find("SystemInfoMemo");
    // Built only once, on the first tick that finds the memo empty; Button3 rebuilds it on
    // request.
    if (memo && memo->Caption.empty()) ShowSystemReport();
  }
}

void TKivConfigForm::UpdatePreviewLabel() {
  const TSystemData& s = SystemSettings;
  // Each character takes the longer of the message speed and the character wait, and at least 1
  // ms.
  const int32_t each = std::max(std::max(s.MessageSpeed, s.AutoPlayWaitTime), 1);
  // The settings are never negative from this form; a script's could be.
  const int64_t period = std::max<int64_t>(int64_t(each) * kPreviewLength + std::max(s.AutoPlayClickTime, 0), 1);
  // Wraps the time so the preview loops. Example: speed 50, wait 20 and click 1000 give a period
  // of 50 * 15 + 1000 = 1750.
  PreviewTime = int32_t(PreviewTime % period);
  // In that example, 400 ms types 400 / 50 = 8 marks, and from 750 ms on all 15 are shown.
  const int32_t typed = std::min(PreviewTime / std::max(s.MessageSpeed, 1), kPreviewLength);
  // Time spent waiting for the click once all characters are in; in the example 900 ms leaves a
  // rest of 150.
  const int64_t rest = std::max<int64_t>(PreviewTime - int64_t(each) * kPreviewLength, 0);
  std::string label(kPreviewMarks, size_t(std::max(typed, 0)));
  // A dot blinks, 250 ms on and 250 ms off, while the line is fully typed but the per-character
  // time has not run out; after that an underscore blinks for the click wait.
  if (rest == 0 && typed == kPreviewLength && PreviewTime % 500 < 250)
    label += ".";
  else if (rest > 1 && rest % 500 < 250)
    label += "_";
  SetCaption("Label22", label);
}

}  // namespace kiv
