/*
 * Backs the start-up form: nine numbered boxes, pages the game may hide, and a preview of the
 * start-up animation. The constructor shows SystemSettings in the boxes through the three
 * Show*Choices methods, and ResetClick reuses them with DefaultSettings. StartClick maps indices
 * back with the inverse formulas and skips boxes with nothing selected. Tick drives the preview:
 * it steps and renders the animation into CellDraw, scales the 320-pixel frame to the 240-pixel
 * picture, frames it and copies it into Preview. It also follows the chosen frame rate and fills
 * SystemInfo on the first visit to the information page.
 */
#include "screens/StartupMenuLib.h"

#include <algorithm>

#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "screens/PadMenuLib.h"
#include "screens/StartupFormTexts.h"
#include "screens/KivSystemReport.h"

namespace kiv {

namespace texts = startup_form_texts;

namespace {

// The settings form's report without the script's version: no script has
// run before the game starts.
std::string StartupReport() {
  TSystemReportFacts facts = CurrentSystemReportFacts();
  facts.ScriptRan = false;
  std::string text;
  // Each line ends in CR LF, the last one too.
  for (const std::string& line : BuildSystemReportLines(SystemSettings, facts)) text += line + "\r\n";
  return text;
}

}  // namespace

// Starts as the engine's report; ResetStartupSystemReport restores it after a replacement.
std::function<std::string()> StartupSystemReport = StartupReport;

void ResetStartupSystemReport() {
  StartupSystemReport = StartupReport;
}

namespace {

// The boxes, by their number in the form (ComboBox1 .. ComboBox9).
enum TBox : int32_t {
  // Values are 1-based, so a box is Combos[value - 1].
  bxFullScreen = 1,
  bxInterlace = 2,
  bxGamePad = 3,
  bxColorMode = 4,
  bxFrameRate = 5,
  bxStream = 6,
  bxMovie = 7,
  bxCrc = 8,
  bxSurfaceMemory = 9,
};

// A long gap between ticks advances the animation by at most this many milliseconds.
constexpr int32_t kMaxStepMs = 100;
constexpr int32_t kDepthLimit = 65536;
constexpr uint32_t kBlack = 0;

// Inverse of StartClick's 20 + 20 * index: 60 gives 2, and 10 truncates toward zero to 0. 0 gives
// -1 and 100 gives 4; both lie outside the items, so ItemOf selects nothing.
int32_t FrameRateIndex(int32_t fpsLimit) {
  return (fpsLimit - 20) / 20;
}
// Inverse of (index + 1) * 64 * 1024: 131072 gives 1 and 32768 truncates to 0. 262144 gives 3,
// which is past the three items.
int32_t StreamIndex(int32_t streamLength) {
  return (streamLength / 1024 - 64) / 64;
}

}  // namespace

TStartupMenu::TStartupMenu() {
  Caption = texts::kCaption;
  StartCaption = texts::kStart;
  ExitCaption = texts::kExit;
  PageCaptions = {texts::kGraphicPage, texts::kSoundPage, texts::kGamePadPage, texts::kOptionPage,
                  texts::kSystemInfoPage};
  ResetCaption = texts::kReset;
  PadButtonCaption = texts::kPadButton;
  CopyCaption = texts::kCopy;
  const std::vector<std::string> useOrNot{texts::kNotUsed, texts::kUsed};
  auto box = [this](int32_t number) -> platform::TFormCombo& { return Combos[size_t(number - 1)]; };
  box(bxFullScreen) = {texts::kDisplayLabel, {texts::kWindowMode, texts::kFullScreen}, 0, true};
  box(bxInterlace) = {texts::kInterlaceLabel, useOrNot, 0, true};
  box(bxGamePad) = {texts::kGamePadLabel, useOrNot, 0, true};
  box(bxColorMode) = {texts::kColorLabel, {texts::kHighColor, texts::kFullColor}, 0, true};
  box(bxFrameRate) = {texts::kFrameRateLabel, {"20 FPS", "40 FPS", "60 FPS", "80 FPS"}, 0, true};
  box(bxStream) = {texts::kStreamLabel, {texts::kShort, texts::kNormal, texts::kLong}, 0, true};
  box(bxMovie) = {texts::kMovieLabel, {texts::kMovieSkip, texts::kUsed}, 0, true};
  box(bxCrc) = {texts::kCrcLabel, useOrNot, 0, true};
  box(bxSurfaceMemory) = {texts::kSurfaceMemoryLabel, {texts::kDefaultMemory, texts::kSystemMemory}, 0, true};

  // What the game shows of the form.
  const TSystemData& game = SystemSettings;
  // The reset button shows only when the game's defaults file resolves to a name.
  ResetVisible = !ResolveDataFileName(kGameDefaultsFile).empty();
  // Pages in order: graphic, sound, gamepad, option, information. The graphic page is always
  // visible.
  PageVisible = {true, game.ConfigSoundTab, game.ConfigGamePadTab, game.ConfigOptionTab, game.ConfigSpecTab};
  box(bxMovie).Visible = game.ConfigMovie;
  box(bxCrc).Visible = game.ConfigCRC;
  box(bxSurfaceMemory).Visible = game.ConfigSurfaceMemory;

  ShowGraphicChoices(SystemSettings);
  ShowSoundChoices(SystemSettings);
  ShowOptionChoices(SystemSettings);
  ActivePage = pgGraphic;

  CellDraw = std::make_unique<TARGB8888CellDraw>();
  CellDraw->SetSize(kFrameSize, kFrameSize);
  // Without a sound front: the preview is silent.
  Animation = std::make_unique<TAnimationBMP>();
  if (std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(kStartupAnimationFile))
    Animation->LoadFromStream(stream.get(), kStartupAnimationFile);
  picture_.SetSize(kPreviewSize, kPreviewSize);
  PreviewWidth = PreviewHeight = kPreviewSize;
  // 240 x 240 pixels, row after row, filled by FramePreview.
  Preview.assign(size_t(kPreviewSize) * kPreviewSize, 0);
  FramePreview();
  Accepted = 0;
  // The first Tick measures its step from construction.
  LastTick = platform::TimeGetTime();
}

TStartupMenu::~TStartupMenu() = default;

namespace {

// The item of a box that a setting selects; -1 (nothing selected) for a
// value outside the items.
int32_t ItemOf(const platform::TFormCombo& box, int32_t value) {
  // Example: FullScreen 2 against two items gives -1, and StartClick then leaves that setting as
  // it was.
  return value >= 0 && size_t(value) < box.Items.size() ? value : -1;
}

}  // namespace

void TStartupMenu::ShowGraphicChoices(const TSystemData& Settings) {
  Combos[bxFullScreen - 1].Index = ItemOf(Combos[bxFullScreen - 1], Settings.FullScreen);
  Combos[bxColorMode - 1].Index = ItemOf(Combos[bxColorMode - 1], Settings.ColorMode);
  Combos[bxInterlace - 1].Index = ItemOf(Combos[bxInterlace - 1], Settings.Interlace);
  Combos[bxFrameRate - 1].Index = ItemOf(Combos[bxFrameRate - 1], FrameRateIndex(Settings.FPSLimit));
}

void TStartupMenu::ShowSoundChoices(const TSystemData& Settings) {
  Combos[bxStream - 1].Index = ItemOf(Combos[bxStream - 1], StreamIndex(Settings.StreamLength));
}

void TStartupMenu::ShowOptionChoices(const TSystemData& Settings) {
  Combos[bxMovie - 1].Index = ItemOf(Combos[bxMovie - 1], Settings.MovieDecoder);
  Combos[bxCrc - 1].Index = ItemOf(Combos[bxCrc - 1], Settings.CRCCheck);
  Combos[bxSurfaceMemory - 1].Index = ItemOf(Combos[bxSurfaceMemory - 1], Settings.SurfaceMemory);
}

bool TStartupMenu::ShowModal() {
  CloseRequested = false;
  if (!platform::CurrentDialogs().ShowStartupForm(*this, nullptr)) return true;
  // Only StartClick sets Accepted, so leaving any other way returns false.
  return Accepted == 1;
}

void TStartupMenu::ComboChanged(int32_t Box) {
  if (Box < 1 || Box > kComboCount) return;
  platform::TFormCombo& box = Combos[size_t(Box - 1)];
  // A change that leaves nothing selected falls back to the first item.
  if (box.Index < 0) box.Index = 0;
  // The preview draws with the interlace choice at once.
  if (Box == bxInterlace) SystemSettings.Interlace = box.Index;
}

void TStartupMenu::Tick() {
  const uint32_t now = platform::TimeGetTime();
  // Unsigned subtraction survives the millisecond counter wrapping: 0xFFFFFFF0 to 0x10 is 32 ms.
  const int32_t elapsed = int32_t(std::min<uint32_t>(now - LastTick, kMaxStepMs));
  LastTick = now;
  const bool interlace = SystemSettings.Interlace == 1;
  if (Animation && CellDraw) {
    // Each tick steps the animation, draws it into the compositor, flips the parity, renders with
    // the interlace choice, then scales.
    Animation->Step(float(elapsed), false, 0);
    Animation->DrawAt(CellDraw.get(), 255, 0, 0, 0, 0xFFFFFF, 0);
    ToggleFrameParity();
    CellDraw->Render(kBlack, interlace, 0, 0, 1.0f, 1.0f, kDepthLimit);
    ScalePreview();
  }
  // Runs even without an animation, so the border and Preview stay current.
  FramePreview();
  // The preview runs at the chosen frame rate; without a choice the pace
  // stays as it was.
  const int32_t rate = Combos[bxFrameRate - 1].Index;
  if (rate >= 0) {
    // Index 0 gives 1000 / 20 = 50 ms, index 2 gives 16 ms and index 3 gives 12 ms.
    const int32_t interval = 1000 / (20 + 20 * rate);
    if (interval != TimerInterval) TimerInterval = interval;
  }
  // An empty report leaves SystemInfo empty, so the report is asked for again on the next tick.
  if (ActivePage == pgSystemInfo && PageVisible[pgSystemInfo] && SystemInfo.empty() && StartupSystemReport)
    SystemInfo = StartupSystemReport();
}

void TStartupMenu::ScalePreview() {
  // Only a frame whose strips were drawn again changes the picture.
  const bool drawn = std::any_of(CellDraw->RedrawCount.begin(), CellDraw->RedrawCount.end(),
                                 [](int32_t n) { return n > 0; });
  if (!drawn) return;
  // From 320 pixels square to 240, a scale of three quarters.
  CellDraw->FrameImage.ZoomRectTo(&picture_, 0, 0, kPreviewSize, kPreviewSize, 0, 0, kFrameSize, kFrameSize);
}

void TStartupMenu::FramePreview() {
  // A black frame around the picture.
  const int32_t last = kPreviewSize - 1;
  for (int32_t i = 0; i < kPreviewSize; ++i) {
    picture_.ScanLine(0)[i] = picture_.ScanLine(last)[i] = kBlack;
    picture_.ScanLine(i)[0] = picture_.ScanLine(i)[last] = kBlack;
  }
  for (int32_t y = 0; y < kPreviewSize; ++y)
    std::copy_n(picture_.ScanLine(y), kPreviewSize, Preview.begin() + ptrdiff_t(y) * kPreviewSize);
}

void TStartupMenu::ResetClick(int32_t Page) {
  // The gamepad and information pages have nothing to reset.
  if (Page != pgGraphic && Page != pgSound && Page != pgOption) return;
  if (ShowTwoButtonDialog("%%%app", MessageTexts.Value("CONFIGRESET_Text"),
                          MessageTexts.Value("CONFIGRESET_Yes"), MessageTexts.Value("CONFIGRESET_No")) != 1)
    return;
  // Only the boxes change; nothing is stored until "起動".
  if (Page == pgGraphic) ShowGraphicChoices(DefaultSettings);
  if (Page == pgSound) ShowSoundChoices(DefaultSettings);
  if (Page == pgOption) ShowOptionChoices(DefaultSettings);
}

void TStartupMenu::PadClick() {
  // The pad form reads and writes its own file; SystemSettings is untouched.
  TPadMenu pad;
  pad.ShowModal();
}

void TStartupMenu::CopyClick() {
  // Empty until the information page has filled SystemInfo.
  platform::Clipboard().SetText(SystemInfo);
}

void TStartupMenu::StartClick() {
  // A box without a selection keeps its setting as it was.
  auto store = [this](int32_t box, int32_t& setting, auto formula) {
    const int32_t index = Combos[size_t(box - 1)].Index;
    if (index >= 0) setting = formula(index);
  };
  auto same = [](int32_t index) { return index; };
  TSystemData& s = SystemSettings;
  store(bxFullScreen, s.FullScreen, same);
  store(bxColorMode, s.ColorMode, same);
  // Index 2 stores 60.
  store(bxFrameRate, s.FPSLimit, [](int32_t index) { return 20 + 20 * index; });
  // Index 1 stores 131072 bytes.
  store(bxStream, s.StreamLength, [](int32_t index) { return (index + 1) * 64 * 1024; });
  // ComboChanged has already written this one for the preview.
  store(bxInterlace, s.Interlace, same);
  store(bxMovie, s.MovieDecoder, same);
  store(bxCrc, s.CRCCheck, same);
  store(bxSurfaceMemory, s.SurfaceMemory, same);
  Accepted = 1;
  CloseRequested = true;
}

}  // namespace kiv
