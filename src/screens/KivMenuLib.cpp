/*
 * Builds and runs the menu screen. LoadLayout rebuilds the buttons and images only when the chosen
 * layout file's name changes, placing each with PlaceWidget. Open captures the scene, locks
 * buttons whose verbs the game forbids now and checks "value" buttons from their variables. Update
 * counts the mute time down and, only once it reaches zero, feeds the pointer and keys to the
 * buttons. A clicked button's OnClick runs RunAction, which records the verb's code, and a cancel
 * records mrCancel. Update returns the recorded code once the mute time set with it has run out.
 */
#include "screens/KivMenuLib.h"

#include <algorithm>
#include <array>

#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLib.h"
#include "screens/KivSceneCapture.h"
#include "screens/KivLayoutFile.h"
#include "screens/KivScreenHost.h"
#include "screens/ScreensTexts.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

// The bits of the game thread's lock word that lock menu verbs.
constexpr uint32_t kLockScreen = 1;
constexpr uint32_t kLockSave = 2;
constexpr uint32_t kLockLoad = 4;
constexpr uint32_t kLockConfig = 8;
constexpr uint32_t kLockLog = 16;
constexpr uint32_t kLockView = 32;
// kLockReset locks both "exit" and "reset".
constexpr uint32_t kLockReset = 1024;

// The user text of a button that holds its action.
constexpr int32_t kActionText = 0;

// Depths and limits of the menu's frame.
constexpr int32_t kBackgroundDepth = -1000;
constexpr int32_t kRenderDepthLimit = 65536;

// The key queries that cancel the menu besides the menu key: the right
// button released as a click, then Escape, Back Space and Enter pushed.
constexpr int32_t kLeftClick = TInput::kReleased | TInput::kLeftButton;
constexpr std::array<int32_t, 4> kCancelKeys = {TInput::kReleased | TInput::kRightButton, 27, 8, 13};
// The system action of the menu key.
constexpr int32_t kMenuKeyAction = 4;

struct TVerb {
  std::string_view Name;
  uint8_t Code;
};

// VerbCode scans this table in order for an exact match, so names must stay lower-case, as
// ActionItems lowers only the verb it compares.
constexpr std::array<TVerb, 19> kVerbs = {{
    {"cancel", mrCancel},
    {"load", mrLoad},
    {"save", mrSave},
    {"log", mrLog},
    {"text", mrText},
    {"view", mrView},
    {"skip", mrSkip},
    {"auto", mrAuto},
    {"logskip", mrLogSkip},
    {"screen", mrScreen},
    {"config", mrConfig},
    {"exit", mrExit},
    {"reset", mrReset},
    {"quicksave", mrQuickSave},
    {"quickload", mrQuickLoad},
    {"selectload", mrSelectLoad},
    {"scenereturn", mrSceneReturn},
    {"sceneskipload", mrSceneSkipLoad},
    {"sceneskipnoload", mrSceneSkipNoLoad},
}};

// An action cut at ":" (blanks kept); the verb lower-cased.
std::vector<std::string> ActionItems(std::string_view action) {
  std::vector<std::string> items = SplitText(":", action);
  if (!items.empty()) SjisLowerCaseInPlace(items[0]);
  return items;
}

std::string Verb(const std::vector<std::string>& items) {
  return items.empty() ? std::string() : items[0];
}

// A picture of the menu's folder; an empty item names no file.
std::string MenuFile(const std::vector<std::string>& list, size_t index) {
  // For example, the item "btn.png" becomes "System\Menu\btn.png", while an empty item stays empty
  // so that picture slot gets no file.
  const std::string item = LayoutListText(list, index);
  return item.empty() ? std::string() : std::string(TKivMenu::kFolder) + item;
}

}  // namespace

TKivMenu::TKivMenu(TKivScreenHost* host) : Host(host) {}

TKivMenu::~TKivMenu() {
  Clear();
}

uint8_t TKivMenu::VerbCode(std::string_view verb) {
  for (const TVerb& v : kVerbs)
    if (v.Name == verb) return v.Code;
  return mrNone;
}

std::string TKivMenu::Action(int32_t index) const {
  // No bounds check: index must be in 0..ButtonCount()-1.
  return buttons_[size_t(index)]->UserText(kActionText);
}

std::string TKivMenu::LayoutFileName() {
  // With no Host the script's choice is empty, leaving only the default file to resolve.
  const std::string name = Host ? Host->LayoutName(TScreenLayout::Menu) : std::string();
  return ChooseLayoutFile(kFolder, name, kDefaultLayout);
}

bool TKivMenu::LayoutExists() {
  return !LayoutFileName().empty();
}

void TKivMenu::Clear() {
  buttons_.clear();
  images_.clear();
  background_.Clear();
  blendColor_ = 0;
  beginMuteTime_ = endMuteTime_ = clickMuteTime_ = 0;
  isOpen_ = false;
  // Forgetting the name makes the next LoadLayout rebuild even from the same file.
  layoutName_.clear();
}

// Example: with WidgetLimit 300 the limit is 256, so a count of 400 logs one error and gives 256.
// A count of -5 gives 0 without a log.
int32_t TKivMenu::WidgetCount(const TLayoutFile& layout, const char* key) {
  const int32_t count = layout.Int(key, 0);
  const int32_t limit = std::clamp(WidgetLimit, 0, kMaxWidgets);
  if (count > limit) {
    LogError(std::string(menu_texts::kTooManyWidgets) + key + "=" + std::to_string(count));
    return limit;
  }
  return std::max(count, 0);
}

void TKivMenu::PlaceWidget(TImageLib& widget, const TLayoutFile& layout, const char* prefix, int32_t index) {
  const std::string key = std::string(prefix) + "[%d].";
  const std::vector<std::string> files = layout.List(LayoutKey((key + "Filename").c_str(), index));
  // Only the first two Filename items become pictures; the other six slots stay empty.
  widget.LoadImage({MenuFile(files, 0), MenuFile(files, 1), "", "", "", "", "", ""}, false, false);
  const std::vector<std::string> position = layout.List(LayoutKey((key + "Position").c_str(), index));
  widget.MoveTo(LayoutListInt(position, 0, 0), LayoutListInt(position, 1, 0), LayoutListInt(position, 2, 0),
                100, 100, 0, 0);
  const std::vector<std::string> hit = layout.List(LayoutKey((key + "HitSize").c_str(), index));
  widget.SetCollisionRect(LayoutListInt(hit, 0, 0), LayoutListInt(hit, 1, 0), LayoutListInt(hit, 2, 0),
                          LayoutListInt(hit, 3, 0));
  // Every menu widget plays its animation's sounds on the last static
  // effect channel.
  TSound* sound = Host ? Host->Sound() : nullptr;
  // With no Host, no sound or no static channels, channels is 0 and max keeps the effect channel
  // at 0 rather than -1.
  const int32_t channels = sound && sound->Statics() ? sound->Statics()->ChannelCount() : 0;
  widget.SetEffectChannel(std::max(channels - 1, 0));
  widget.SetVolume(255);
  widget.EnableNow();
}

void TKivMenu::LoadLayout() {
  const std::string file = LayoutFileName();
  // Same name, same widgets. On the first call, with no layout resolving, both names are empty and
  // nothing is built.
  if (file == layoutName_) return;
  Clear();
  TLayoutFile layout(true);
  // A file that resolves but cannot be read gives a menu without widgets.
  if (!file.empty()) layout.Load(file);
  // The name is kept even when the file fails to load, so it is not retried until Clear.
  layoutName_ = file;

  const int32_t buttonCount = WidgetCount(layout, "ButtonCount");
  const int32_t imageCount = WidgetCount(layout, "ImageCount");
  blendColor_ = layout.Color("BlendColor", 0);
  beginMuteTime_ = layout.Int("BeginMuteTime", 0);
  endMuteTime_ = layout.Int("EndMuteTime", 0);
  clickMuteTime_ = layout.Int("ClickMuteTime", 0);

  TSound* sound = Host ? Host->Sound() : nullptr;
  buttons_.reserve(size_t(buttonCount));
  for (int32_t i = 0; i < buttonCount; ++i) {
    auto button = std::make_unique<TButtonLib>(sound);
    // The widget keeps at most 63 bytes, cut at a character boundary.
    button->SetUserText(kActionText, layout.Text(LayoutKey("btn[%d].Action", i)));
    PlaceWidget(*button, layout, "btn", i);
    // The hook captures this; the menu owns the buttons through buttons_, so it outlives every
    // hook it installs.
    button->OnClick = [this](TButtonLib* sender) { RunAction(sender); };
    buttons_.push_back(std::move(button));
  }
  images_.reserve(size_t(imageCount));
  for (int32_t i = 0; i < imageCount; ++i) {
    auto image = std::make_unique<TImageLib>(sound);
    PlaceWidget(*image, layout, "img", i);
    images_.push_back(std::move(image));
  }
}

void TKivMenu::CaptureBackground() {
  CaptureScene(Host, background_, blendColor_);
}

bool TKivMenu::ActionLocked(const std::vector<std::string>& items) {
  const std::string verb = Verb(items);
  // With no Host every lock bit is set, so every lock-word verb locks; the play-mode verbs lock
  // too, because allowed needs a Host.
  const uint32_t locks = Host ? Host->LockBits() : 0xFFFFFFFFu;
  const auto allowed = [this](bool (TKivScreenHost::*query)()) { return Host && (Host->*query)(); };
  const auto saveFile = [this](const char* name) { return Host && Host->SaveFileExists(name); };
  switch (VerbCode(verb)) {
    case mrLoad:
      return (locks & kLockLoad) != 0;
    case mrSave:
      return (locks & kLockSave) != 0;
    case mrLog:
      return (locks & kLockLog) != 0;
    case mrView:
      return (locks & kLockView) != 0;
    case mrSkip:
      return !allowed(&TKivScreenHost::SkipAllowedUnread);
    case mrAuto:
      return !allowed(&TKivScreenHost::AutoAllowed);
    case mrLogSkip:
      return !allowed(&TKivScreenHost::SkipAllowed);
    case mrScreen:
      return (locks & kLockScreen) != 0;
    case mrConfig:
      return (locks & kLockConfig) != 0;
    case mrExit:
    case mrReset:
      return (locks & kLockReset) != 0;
    case mrQuickSave:
      return (locks & kLockSave) != 0;
    case mrQuickLoad:
      // Quick load needs both the load bit clear and an existing quick-save file; select load
      // works the same way with its own file.
      return (locks & kLockLoad) != 0 || !saveFile("QuickSaveData.svd");
    case mrSelectLoad:
      return (locks & kLockLoad) != 0 || !saveFile("SelectSaveData.svd");
    case mrSceneReturn:
      return !allowed(&TKivScreenHost::SceneReturnPossible);
    case mrSceneSkipLoad:
    case mrSceneSkipNoLoad:
      return !allowed(&TKivScreenHost::SceneReturnFlag);
    default:
      break;
  }
  // "script" locks without an argument. "value" locks unless it has exactly one argument naming a
  // variable that reads now. "cancel", "text" and unknown verbs never lock.
  if (verb == "script") return items.size() < 2 || items[1].empty();
  if (verb == "value") {
    int32_t value = 0;
    return items.size() != 2 || !Host || !Host->ReadIntVariable(items[1], value);
  }
  return false;
}

void TKivMenu::Open() {
  if (TKivGraphic* graphic = Host ? Host->Graphic() : nullptr)
    if (TARGB8888CellDraw* compositor = graphic->Compositor()) compositor->Reset();
  LoadLayout();
  CaptureBackground();
  for (const auto& button : buttons_) {
    // Lock and check are cleared first so that nothing from the previous opening lingers; each
    // button then gets its fresh state.
    button->SetLocked(0);
    button->SetChecked(0);
    button->Enable();
    button->SetMotionByName("*enable", false);
    const std::vector<std::string> items = ActionItems(button->UserText(kActionText));
    if (ActionLocked(items)) button->SetLocked(1);
    int32_t value = 0;
    if (Verb(items) == "value" && items.size() == 2 && Host && Host->ReadIntVariable(items[1], value))
      button->SetChecked(value != 0 ? 1 : 0);
  }
  for (const auto& image : images_) {
    image->Enable();
    image->SetMotionByName("*enable", false);
  }
  isOpen_ = true;
  actionCode_ = mrNone;
  // Input is ignored until this opening mute time has run down.
  muteTime_ = beginMuteTime_;
}

int32_t TKivMenu::Update(int64_t elapsed) {
  // A negative elapsed counts as 0, and the 64-bit subtraction cannot overflow. Example: a mute of
  // 100 and an elapsed 250 give 0.
  const int64_t left = int64_t{muteTime_} - std::max<int64_t>(elapsed, 0);
  muteTime_ = static_cast<int32_t>(std::max<int64_t>(left, 0));
  if (!isOpen_) return mrNone;
  // Once a code is set and its mute time is over, every later call returns it without touching the
  // widgets, until Open clears it.
  if (muteTime_ == 0 && actionCode_ != mrNone) return actionCode_;
  if (muteTime_ == 0) {
    TInput* input = Host ? Host->Input() : nullptr;
    if (input) {
      const int32_t x = input->CursorX, y = input->CursorY;
      HandleMouse(x, y);
      if (input->TestKey(kLeftClick)) HandleClick(0, x, y);
      bool cancel = false;
      // TestKey is called before the || so that every query is tested each frame, with none
      // skipped by short-circuiting.
      for (const int32_t query : kCancelKeys) cancel = input->TestKey(query) || cancel;
      // The cancel runs after the click, so a left click on "save" and Enter in the same frame end
      // with mrCancel.
      if (cancel) HandleClick(1, x, y);
    }
    int32_t parameter = 0;
    // The menu key arrives through the system-key poll even when there is no input device.
    if (Host && Host->PollSystemKey(parameter) == kMenuKeyAction) HandleClick(1, 0, 0);
  }
  // Clamped so that a huge elapsed value fits the widgets' 32-bit time.
  const int32_t ms = static_cast<int32_t>(std::clamp<int64_t>(elapsed, 0, INT32_MAX));
  for (const auto& button : buttons_) button->Update(-1, ms);
  for (const auto& image : images_) image->Update(-1, ms);
  return mrNone;
}

void TKivMenu::HandleMouse(int32_t x, int32_t y) {
  for (const auto& button : buttons_) button->MouseInput(-1, 0, x, y);
}

void TKivMenu::HandleClick(int32_t mode, int32_t x, int32_t y) {
  if (mode == 0) {
    // Each button under the pointer runs its action (through its OnClick
    // hook), in layout order, so the last one's code counts.
    for (const auto& button : buttons_) button->Click(-1, x, y);
    return;
  }
  // A cancel records mrCancel, starts the closing mute time and disables every widget so it takes
  // no more input.
  if (!isOpen_) return;
  actionCode_ = mrCancel;
  muteTime_ = endMuteTime_;
  ResetButtons();
}

void TKivMenu::ResetButtons() {
  for (const auto& button : buttons_) button->Disable();
  for (const auto& image : images_) image->Disable();
}

void TKivMenu::RunAction(TButtonLib* sender) {
  if (!sender) return;
  const std::vector<std::string> items = ActionItems(sender->UserText(kActionText));
  const std::string verb = Verb(items);
  // "script", "value" and unknown verbs give 0 here, leaving any code recorded earlier in this
  // opening.
  if (const uint8_t code = VerbCode(verb)) actionCode_ = code;
  if (verb == "script" && items.size() == 2 && Host) Host->ExecuteText(items[1]);
  if (verb == "value" && items.size() == 2 && Host) {
    int32_t value = 0;
    // A variable gone since the menu opened is not made anew.
    if (Host->ReadIntVariable(items[1], value)) {
      // Example: 5 toggles to 0, and 0 toggles to 1; the check changes only if the write succeeds.
      const int32_t toggled = value == 0 ? 1 : 0;
      if (Host->WriteIntVariable(items[1], toggled)) sender->SetChecked(toggled == 1 ? 1 : 0);
    }
  }
  // Every click, whatever its verb, restarts the mute time, which also delays the return of a
  // recorded code.
  muteTime_ = clickMuteTime_;
}

void TKivMenu::Draw() {
  // Nothing is drawn before Open has captured a picture, or when the capture is empty.
  if (!isOpen_ || background_.Empty() || !Host) return;
  TKivGraphic* graphic = Host->Graphic();
  TARGB8888CellDraw* compositor = graphic ? graphic->Compositor() : nullptr;
  if (!compositor) return;
  const float width = static_cast<float>(background_.Width()),
              height = static_cast<float>(background_.Height());
  compositor->AddImageRect(&background_, 0, 0, 0, 0, 0, width, height, kBackgroundDepth, 0, 255, 0, 0xFFFFFF,
                           2);
  for (const auto& image : images_) image->Draw(compositor, -1, 0, 0, 1.0f, 1.0f, 0);
  for (const auto& button : buttons_) button->Draw(compositor, -1, 0, 0, 1.0f, 1.0f, 0);
  // Interlacing is on only when the system setting is exactly 1.
  compositor->Render(0xFF000000u, SystemSettings.Interlace == 1, 0, 0, 1.0f, 1.0f, kRenderDepthLimit);
}

}  // namespace kiv
