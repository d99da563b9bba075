// The main window (Unit1): creation, the idle-time main loop, the close
// button and shutdown.
#include "engine/app/Unit1.h"

#include <algorithm>
#include <cstdio>

#include "engine/app/TaskTray.h"
#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Random.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/input/uInputDevice.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "screens/uExitDialog.h"
#include "sound/ddsd7.h"

namespace kiv {

namespace {

// The stop and error screens' text height in pixels.
constexpr int32_t kStatusFontHeight = 12;
constexpr uint32_t kStatusTextColor = 0xFFFFFF88;  // pale yellow
constexpr int64_t kTrayTick = 500;
// The engine rests while nothing on screen can change before the next input
// or deadline (the window thread then sleeps instead of drawing).
constexpr bool kRestMode = true;

// Keys that would open the window system's menu.
bool IsSwallowedKey(int key) {
  return key == 121 || key == 18 || key == 91 || key == 92 || key == 93;
}

}  // namespace

TForm1::TForm1(platform::TWindow& window) : window_(window) {}

TForm1::~TForm1() {
  DDSDHaltHook = nullptr;
  if (window_.Terminated() || halted_) return;
  window_.SetHandler(nullptr);
}

void TForm1::FormCreate() {
  MinimizedFlag = false;
  DataReadErrorHook = [this](const std::string& fileName) { CRCCheckError(fileName); };
  // A failing sound-device call ends the program (the device's halt option).
  DDSDHaltHook = [this] { Halt(1); };
  RunState = 0;
  DialogOwnerWindow = &window_;
  Randomize();
  std::string table;
  if (platform::ReadGameFile("GameData\\System\\Message.Dat", table)) LoadMessageTexts(MessageTexts, table);
  window_.SetHandler(this);
}

bool TForm1::ApplicationIdle() {
  if (halted_) return true;
  // The tray icon keeps its own time, also while the window is hidden.
  if (TaskTray && !Busy) TaskTray->TimerTick();
  if (!window_.IsVisible() || Busy) return true;
  Busy = true;
  UpdateTrayIcon();
  if (Terminate) {
    CloseWindow();
    Busy = false;
    return true;
  }
  // A rest of the engine comes back for the tray icon's 500 ms timer.
  if (RunState != 0) {
    Engine->RestLimitMs = TaskTray && TaskTray->Mode() != 0 ? kTrayTick : -1;
    Engine->RestEnabled = kRestMode;
  }
  if (RunState == 0) {
    SetupEngine();
  } else if (Engine->RunFrame() == fsExit) {
    Terminate = true;
    Busy = false;
    CloseWindow();
    return true;
  }
  Busy = false;
  return halted_;
}

void TForm1::CloseWindow() {
  if (FormClose()) window_.Terminate();
}

void TForm1::OnCloseRequest() {
  CloseWindow();
}

void TForm1::OnSystemQuitRequest() {
  Terminate = true;
  window_.Terminate();
}

bool TForm1::FormClose() {
  if (Terminate || halted_) return true;
  bool allowed = true;
  if (!SystemSettings.FormCloseEventLabel.empty() && Engine)
    RunCloseLabel(allowed);
  else
    CloseQuestion(allowed);
  return allowed;
}

void TForm1::RunCloseLabel(bool& allowed) {
  // On the stop and error screens no script runs: the label could never
  // answer, so the window closes.
  if (Engine->StopMode != stNone) return;
  allowed = false;
  if (Engine->CurrentThread()->Actions().VideoPlaying()) return;
  Engine->EnterSystemThread(SystemSettings.FormCloseEventLabel);
}

void TForm1::CloseQuestion(bool& allowed) {
  Busy = true;
  const int32_t answer =
      ShowExitDialog("", MessageTexts.Value("APPCLOSE_Text"), MessageTexts.Value("APPCLOSE_Exit"),
                     MessageTexts.Value("APPCLOSE_Reset"), MessageTexts.Value("APPCLOSE_Cancel"));
  Busy = false;
  if (answer == -1) {
    allowed = false;
  } else if (answer == 0) {
    if (Engine && Engine->SetupDone) Engine->Reset();
    allowed = false;
  }
  if (Engine && Engine->Input) Engine->Input->Reset();
}

void TForm1::FormDestroy() {
  window_.SetHandler(nullptr);
  if (halted_) return;
  if (Engine && DirectXPack) SaveUserSettings();
  if (Engine) platform::DeleteGameFile("SaveData\\BackUpSaveData.svd");
  Engine.reset();
  DirectXPack.reset();
  TaskTray.reset();
  FreeLibraries();
  UnmountDataPacks();
  DataReadErrorHook = nullptr;
}

void TForm1::SaveUserSettings() {
  // A file that cannot be written costs the player this run's choices, not
  // the run: say so and go on.
  if (SaveUserSettingsFile(SystemSettings, kUserSettingsFile)) return;
  std::fprintf(stderr, "kiv: cannot write %s in the game folder %s: the player's settings are kept there\n",
               platform::SjisToUtf8(kUserSettingsFile).c_str(), platform::ProgramFolder().c_str());
  std::fflush(stderr);
}

void TForm1::FormPaint() {
  // The display component repairs what the window system took first.
  if (DDDD71) DDDD71->FormPaint(window_.IsActive());
  if (Engine && Engine->SetupDone) {
    Engine->Present(true);
    return;
  }
  // Until the engine draws, the window is black at its client size.
  int width = 0, height = 0;
  window_.GetClientSize(width, height);
  if (width <= 0 || height <= 0) return;
  window_.Display().PresentBlack(width, height);
}

void TForm1::FormKeyDown(int& key) {
  if (IsSwallowedKey(key)) key = 0;
}

void TForm1::CRCCheckError(const std::string& fileName) {
  // The program is already ending (the frame that read one damaged file
  // may read more before it returns): one message is enough.
  if (halted_) return;
  const std::string text = MessageTexts.Value("CRCCHECKERROR");
  // The program ends here: say why on standard error as well, with the file
  // name, also when the message table has no text for it.
  std::fprintf(stderr, "kiv: %s%s%s\n", platform::SjisToUtf8(text).c_str(), text.empty() ? "" : " ",
               platform::SjisToUtf8(fileName).c_str());
  std::fflush(stderr);
  ShowOneButtonDialog("", text + "%%%n" + fileName, MessageTexts.Value("OK"));
  Halt(1);
}

void TForm1::ActiveChanged(bool minimized) {
  if (minimized == MinimizedFlag) return;
  if (Engine) {
    if (SystemSettings.MinimizeSystemStop == 1) Engine->SetActive(!minimized);
    if (minimized && !SystemSettings.FormMinimizeEnableEventLabel.empty())
      Engine->EnterSystemThread(SystemSettings.FormMinimizeEnableEventLabel);
    else if (!minimized && !SystemSettings.FormMinimizeDisableEventLabel.empty())
      Engine->EnterSystemThread(SystemSettings.FormMinimizeDisableEventLabel);
  }
  MinimizedFlag = minimized;
}

void TForm1::UpdateTrayIcon() {
  if (TaskTray) TaskTray->SetMode(SystemSettings.TaskTrayMode);
}

void TForm1::Halt(int exitCode) {
  exitCode_ = exitCode;
  halted_ = true;
  window_.Terminate();
}

void DrawStatusLine(uint32_t* Pixels, int32_t Width, int32_t Height, const TStatusText& Line, int32_t Stride) {
  if (Stride <= 0) Stride = Width;
  if (!Pixels || Line.x >= Width || Line.y >= Height || Line.y + kStatusFontHeight <= 0) return;
  int64_t lineWidth = 0;
  for (size_t i = 0; i < Line.text.size();) {
    const auto lead = static_cast<uint8_t>(Line.text[i]);
    const size_t length =
        ((lead >= 0x80 && lead <= 0x9F) || lead >= 0xE0) && i + 1 < Line.text.size() ? 2 : 1;
    TCharExtent extent;
    TARGB8888::CharExtent(std::string_view(Line.text).substr(i, length), kStatusFontHeight, kStatusFontHeight,
                          0, false, extent);
    lineWidth += extent.X;
    i += length;
  }
  lineWidth = std::min<int64_t>(lineWidth, int64_t(Width) - Line.x);
  if (lineWidth <= 0) return;
  TARGB8888 image;
  image.SetSize(static_cast<int32_t>(lineWidth), kStatusFontHeight);
  image.FillRect(0, 0, image.Width(), image.Height(), 0xFF000000u);
  image.DrawText(0, 0, Line.text, kStatusFontHeight, kStatusFontHeight, kStatusTextColor, 0, false);
  for (int32_t row = 0; row < image.Height(); ++row) {
    const int32_t y = Line.y + row;
    if (y < 0 || y >= Height) continue;
    for (int32_t col = 0; col < image.Width(); ++col) {
      const int32_t x = Line.x + col;
      if (x >= 0) Pixels[size_t(y) * size_t(Stride) + size_t(x)] = image.ScanLine(row)[col];
    }
  }
}

void TForm1::DrawStatusTexts(const std::vector<TStatusText>& texts) {
  if (!DDDD71 || !DDDD71->Initialized() || DDDD71->BitDepth != 32) return;
  const int32_t width = DDDD71->GameWidth, height = DDDD71->GameHeight;
  // Over the picture shown: straight into the display's own when it keeps
  // the last frame (frames then go there, not through the back buffer).
  TSurfaceDesc shown;
  if (DDDD71->HoldsShownFrame() && DDDD71->LockShownRows(0, height, shown)) {
    for (const TStatusText& line : texts)
      DrawStatusLine(reinterpret_cast<uint32_t*>(shown.Surface), width, height, line, shown.Pitch / 4);
    DDDD71->UnlockShownRows();
    DDDD71->ShowRows(0, height);
    return;
  }
  for (const TStatusText& line : texts) DrawStatusLine(DDDD71->BackBuffer.data(), width, height, line);
  DDDD71->Flip();
}

void TForm1::SetCaption(const std::string& sjisCaption) {
  window_.SetCaption(sjisCaption);
}
bool TForm1::IsActiveWindow() {
  return window_.IsActive();
}
void TForm1::Minimize() {
  window_.Minimize();
}

}  // namespace kiv
