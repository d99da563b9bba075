// The engine object: set-up, start, reset, the two script threads, presenting
// and the actions that requests and menu results share.
#include "engine/app/KivSystemLib.h"

#include "engine/app/KivSystem_ScreenHost.h"
#include "engine/save/KivSaveSwap.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/animation/KivFlashLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "objects/KivDLLCustomObject.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/KivLabelLog.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/KivLogdataLib.h"
#include "platform/files.h"
#include "screens/KivConfigLib.h"
#include "screens/KivFileSelect.h"
#include "screens/KivLogLib.h"
#include "screens/KivMenuLib.h"
#include "screens/KivQuickLoad.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

// "\go" to a label of a file, as a statement line.
std::string GoStatement(const std::string& label, const std::string& file) {
  // Both names go in quoted, as given: label @@top and file StartUp.s give
  // \go,"@@top","StartUp.s".
  return "\\go,\"" + label + "\",\"" + file + "\"";
}

// Runs the thread's event label "@@!" + name, else "@@" + name.
void RaiseThreadEvent(TKivScript& thread, const std::string& name, const std::string& argument) {
  // Both label names go to the thread, the "@@!" one first. For OnThreadStopEvent they are
  // "@@!OnThreadStopEvent" and "@@OnThreadStopEvent", and the argument stays text, such as "0".
  thread.RaiseEvent("@@!" + name, "@@" + name, argument);
}

}  // namespace

std::unique_ptr<TKivScript> TKivServiceFactory::NewScriptThread(const std::string& name) {
  return std::make_unique<TKivScript>(name);
}
// A missing or uninitialised component still gets a sound front, built without it, so the default
// factory always returns one. Otherwise the stream length comes from the settings.
std::unique_ptr<TSound> TKivServiceFactory::NewSound(TDDSD7* component) {
  if (!component || !component->Initialized()) return std::make_unique<TSound>();
  return std::make_unique<TSound>(component, SystemSettings.StreamLength);
}
std::unique_ptr<TInput> TKivServiceFactory::NewInput(platform::TWindow* window) {
  return std::make_unique<TInput>(window);
}
std::unique_ptr<TKivLogData> TKivServiceFactory::NewLogData() {
  return std::make_unique<TKivLogData>();
}
std::unique_ptr<TKivDirectShowPlayer> TKivServiceFactory::NewVideoPlayer(TDirectXPack* screen) {
  return std::make_unique<TKivDirectShowPlayer>(screen);
}
std::unique_ptr<TKivFlashLib> TKivServiceFactory::NewFlashPlayer(TDirectXPack* screen) {
  return std::make_unique<TKivFlashLib>(screen);
}
std::unique_ptr<TKivConfig> TKivServiceFactory::NewConfigForm() {
  return std::make_unique<TKivConfig>();
}
std::unique_ptr<TKivMenu> TKivServiceFactory::NewMenu(TKivScreenHost* host) {
  return std::make_unique<TKivMenu>(host);
}
std::unique_ptr<TKivLog> TKivServiceFactory::NewLogScreen(TKivScreenHost* host) {
  return std::make_unique<TKivLog>(host);
}
std::unique_ptr<TKivFileselect> TKivServiceFactory::NewFileSelect(TKivScreenHost* host) {
  return std::make_unique<TKivFileselect>(host);
}
std::unique_ptr<TQuickLoadForm> TKivServiceFactory::NewQuickLoadForm(TKivScreenHost* host) {
  return std::make_unique<TQuickLoadForm>(host);
}

// A null factory selects the embedded defaultFactory_, so factory_ is never null. An outside
// factory is not owned and is still called after set-up, when players are rebuilt.
TKivSystem::TKivSystem(TKivMainWindow* mainWindow, TKivServiceFactory* factory)
    : mainWindow_(mainWindow), factory_(factory ? factory : &defaultFactory_) {}

// Sound is disabled first, then the screens and their host go, then the threads, which were handed
// raw pointers to the services, then the logs, players, sound, input and plug-ins. The hooks
// capture this, so they are cleared: the unowned screen-mode owner's hooks always, the data-file
// hooks only if Setup installed them.
TKivSystem::~TKivSystem() {
  if (Sound) Sound->SetEnabled(false);
  Menu.reset();
  LogScreen.reset();
  ConfigForm.reset();
  FileSelect.reset();
  ScreenHost.reset();
  SystemThread.reset();
  GameThread.reset();
  ReadTextLog.reset();
  FileUseLog.reset();
  VideoPlayer.reset();
  FlashPlayer.reset();
  Sound.reset();
  Input.reset();
  LogData.reset();
  Plugins.reset();
  savedVideoState_.reset();
  savedFlashState_.reset();
  if (ScreenModeOwner) {
    ScreenModeOwner->OnBeforeChange = nullptr;
    ScreenModeOwner->OnAfterChange = nullptr;
  }
  if (hooksInstalled_) {
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
  }
}

bool TKivSystem::LoadGameSettings(TKivMainWindow* mainWindow) {
  std::unique_ptr<TMemoryStream> game = OpenDataFileStream(kGameSettingsFile);
  if (!game) return false;
  ReadGameSettings(SystemSettings, game.get());
  // Lower-casing of Shift-JIS names is on unless the game sets OldFilePackMBCSMode.
  SjisLowerCaseMode = !SystemSettings.OldFilePackMBCSMode;
  DefaultFontFace = SystemSettings.DefaultFont;
  // The defaults file is optional; without it DefaultSettings are left as they were.
  if (std::unique_ptr<TMemoryStream> defaults = OpenDataFileStream(kGameDefaultsFile))
    ReadUserSettings(DefaultSettings, defaults.get());
  ApplicationTitle = SystemSettings.GameTitle;
  if (mainWindow) mainWindow->SetCaption(SystemSettings.GameTitle);
  return true;
}

bool TKivSystem::Setup(TDirectXPack* screenModeOwner) {
  // Both hooks capture this. From here on, data-file lookups can reach the engine's pseudo-files,
  // and hooksInstalled_ tells the destructor to remove them.
  DataFileExistsHook = [this](const std::string& name) { return VirtualFileExists(name); };
  DataFileOpenHook = [this](const std::string& name) { return VirtualFileOpen(name); };
  hooksInstalled_ = true;
  ScreenModeOwner = screenModeOwner;

  // A missing table, or one LoadRandomTable rejects, falls back to InitRandomTable. The table is
  // read in place as a string_view over the stream's memory.
  if (auto table = OpenDataFileStream("system\\etc\\RandomTable.dat");
      !table ||
      !LoadRandomTable(std::string_view(reinterpret_cast<const char*>(table->Memory()), table->Size())))
    InitRandomTable();
  if (std::unique_ptr<TMemoryStream> voices = OpenDataFileStream(kVoiceDataFile))
    LoadVoiceData(SystemSettings, voices.get());
  if (std::unique_ptr<TMemoryStream> fonts = OpenDataFileStream(kFontDataFile))
    LoadFontData(SystemSettings, fonts.get());

  // Every service here must exist before the threads are set up, since the services record below
  // takes a raw pointer to each.
  Plugins = std::make_unique<TKivDLLCustomObject>();
  Plugins->LoadDLLs();
  LogData = factory_->NewLogData();
  Input = factory_->NewInput(mainWindow_ ? mainWindow_->InputWindow() : nullptr);
  Sound = factory_->NewSound(ScreenModeOwner ? ScreenModeOwner->DDSD : nullptr);
  ReadTextLog = std::make_unique<TLabelLog>();
  FileUseLog = std::make_unique<TLabelLog>();
  VideoPlayer = factory_->NewVideoPlayer(ScreenModeOwner);
  FlashPlayer = factory_->NewFlashPlayer(ScreenModeOwner);
  // Each movie command goes to whichever thread is current when it arrives. RestoreMediaPlayers
  // sets the same callback on a rebuilt player.
  FlashPlayer->OnEvent = [this](const std::string& name, const std::string& argument) {
    OnFlashEvent(name, argument);
  };

  // GameThread is set up with no parent, then SystemThread with GameThread as parent. Either
  // failing returns false with SetupDone still false, and whatever was built so far is kept.
  GameThread = factory_->NewScriptThread("GameThread");
  const TKivScriptServices services{mainWindow_,       Sound.get(),       Input.get(),
                                    LogData.get(),     ReadTextLog.get(), FileUseLog.get(),
                                    VideoPlayer.get(), FlashPlayer.get(), Plugins.get()};
  if (!GameThread->Setup(services, nullptr)) return false;
  // The callback calls ConfigForm, which is only created further down.
  GameThread->Config().SetOnSettingsChanged([this] { RefreshConfigScreen(); });
  SystemThread = factory_->NewScriptThread("SystemThread");
  if (!SystemThread->Setup(services, GameThread.get())) return false;
  SystemThread->Config().SetOnSettingsChanged([this] { RefreshConfigScreen(); });

  // The host must exist before the config form, menu, log screen and file select, which all
  // receive its pointer.
  ScreenHost = std::make_unique<TKivSystemScreenHost>(*this);
  ConfigForm = factory_->NewConfigForm();
  // The main window has just applied the display mode: at set-up the form
  // applies the rest (the game's settings, fonts and cache budgets are read
  // by now), and the display mode too from then on.
  ConfigForm->SetContext(ScreenHost.get(), nullptr);
  ConfigForm->ApplySettings();
  ConfigForm->ScreenModeOwner = ScreenModeOwner;
  Menu = factory_->NewMenu(ScreenHost.get());
  LogScreen = factory_->NewLogScreen(ScreenHost.get());
  FileSelect = factory_->NewFileSelect(ScreenHost.get());
  // A swap of two save files that the program's end cut short is
  // completed before any screen lists them.
  FinishSaveSwap();
  // Temporary files of the engine's own writes that a kill cut short are
  // removed: the saves' folder, the program folder (error log) and the
  // player's settings folder.
  for (const char* folder : {"SaveData", "", "GameData\\System"}) platform::RemoveStaleTemporaryFiles(folder);

  // The two hooks bracket a display-mode change. Before it, the players are saved as text and
  // destroyed and each object manager remembers its widgets; after it, the players are rebuilt and
  // the widgets reload. A missing thread or object manager is skipped.
  if (ScreenModeOwner) {
    // The widgets remember their shown state and motion before the mode
    // changes and reload their pictures with them after it.
    ScreenModeOwner->OnBeforeChange = [this] {
      SuspendMediaPlayers();
      for (TKivScript* thread : {GameThread.get(), SystemThread.get()})
        if (thread && thread->Parts().ObjectManager) thread->Parts().ObjectManager->RememberAll();
    };
    ScreenModeOwner->OnAfterChange = [this] {
      RestoreMediaPlayers();
      for (TKivScript* thread : {GameThread.get(), SystemThread.get()})
        if (thread && thread->Parts().ObjectManager) thread->Parts().ObjectManager->ReloadAll();
    };
  }

  // SetupDone is set last, so it is true only when every step above succeeded.
  FrameState = fsIdle;
  Active = true;
  CaptionTime = 0;
  AverageWork = 0;
  SetupDone = true;
  return true;
}

// Reset already executes the jump to @@reset in startup.s; the jump to @@top in StartUp.s is
// executed after it.
void TKivSystem::Start() {
  ConfigForm->ApplySettings();
  Input->SetCursorHideDelay(0);
  Reset();
  GameThread->ExecuteText(GoStatement("@@top", "StartUp.s"));
}

// Each state change restarts both counters at zero, so a state's handlers count frames from that
// state's entry.
void TKivSystem::SetState(uint8_t state, int32_t argument) {
  FrameCounter = 0;
  FrameState = state;
  FramesInState = 0;
  StateArgument = argument;
}

// Only a real change reaches the sound, so repeated calls with the same value do nothing.
void TKivSystem::SetActive(bool active) {
  if (active == Active) return;
  if (Sound) Sound->SetEnabled(active);
  Active = active;
}

// Only fsSystemThread selects the system thread; every other state, menus and dialogs included,
// uses the game thread.
TKivScript* TKivSystem::CurrentThread() const {
  return FrameState == fsSystemThread ? SystemThread.get() : GameThread.get();
}

// The thread's compositor is made to redraw everything, so a thread coming back on screen shows
// nothing stale. A missing graphic or compositor is skipped.
void TKivSystem::InvalidateThread(TKivScript* thread) {
  if (!thread) return;
  if (TKivGraphic* graphic = thread->Graphic())
    if (TARGB8888CellDraw* compositor = graphic->Compositor()) compositor->InvalidateAll();
}

// Each missing piece (display, thread, graphic, compositor) ends the call quietly, so Present may
// be called at any point.
void TKivSystem::Present(bool whole) {
  if (!ScreenModeOwner || !ScreenModeOwner->Ready() || !ScreenModeOwner->DDDD) return;
  TKivScript* thread = CurrentThread();
  if (!thread) return;
  TKivGraphic* graphic = thread->Graphic();
  if (!graphic) return;
  TARGB8888CellDraw* compositor = graphic->Compositor();
  if (!compositor) return;
  TDDDD7& target = *ScreenModeOwner->DDDD;
  // The game screen is centred on the display. A 1024x768 display and an 800x600 game give x 112
  // and y 84; a game larger than the display gives negative offsets.
  const int32_t x = (target.DisplayWidth() - SystemSettings.ScreenWidth) / 2;
  const int32_t y = (target.DisplayHeight() - SystemSettings.ScreenHeight) / 2;
  // Interlacing needs the setting to be exactly 1, and a whole-screen present never interlaces.
  const bool interlace = SystemSettings.Interlace == 1 && !whole;
  // States 7 to 10 (menu, log, save, load) present straight from the compositor; every other state
  // presents through the graphic layer.
  if (FrameState >= fsMenu && FrameState <= fsLoad)
    compositor->PresentToDirectDraw(target, x, y, interlace, whole);
  else
    graphic->Present(target, x, y, interlace, whole);
}

// Everything is cleared first: errors, both threads, the screens, sound, players and caches, with
// the settings re-applied. Only then does the game thread become current, a whole frame is shown
// and the jump follows. An empty label or file sends the thread to @@reset in startup.s.
void TKivSystem::Reset(const std::string& label, const std::string& file) {
  SetActive(true);
  ClearErrorLog();
  SystemThread->Reset();
  GameThread->Reset();
  LogData->Clear();
  Menu->Reset();
  FileSelect->Reset();
  LogScreen->Reset();
  Sound->ClearAll();
  VideoPlayer->Clear();
  FlashPlayer->Clear();
  ConfigForm->ApplySettings();
  ClearCaches();
  SetState(fsGameThread);
  Present(true);
  if (!label.empty() && !file.empty())
    GameThread->ExecuteText(GoStatement(label, file));
  else
    GameThread->ExecuteText(GoStatement("@@reset", "startup.s"));
  // Clearing the stop mode hides any stop or script-error screen left from before the reset.
  StopMode = stNone;
}

// The current thread's play mode ends only as the settings allow, since force is false. The game
// thread hears OnThreadStopEvent only if it was running. The system thread is reset, sent to the
// label in SysStartUp.s, redrawn whole, then told OnThreadResumeEvent.
void TKivSystem::EnterSystemThread(const std::string& label) {
  FrameCounter = 0;
  TKivScript* current = CurrentThread();
  current->Actions().CancelAutoSkip(false);
  if (current == GameThread.get()) RaiseThreadEvent(*GameThread, "OnThreadStopEvent", "0");
  SetState(fsSystemThread);
  SystemThread->Reset();
  SystemThread->ExecuteText(GoStatement(label, "SysStartUp.s"));
  InvalidateThread(SystemThread.get());
  RaiseThreadEvent(*SystemThread, "OnThreadResumeEvent", "0");
}

// The reverse of EnterSystemThread: the system thread is reset before its stop event, and the game
// thread is made current and redrawn whole before its resume event.
void TKivSystem::LeaveSystemThread() {
  FrameCounter = 0;
  SystemThread->Reset();
  RaiseThreadEvent(*SystemThread, "OnThreadStopEvent", "0");
  SetState(fsGameThread);
  InvalidateThread(GameThread.get());
  RaiseThreadEvent(*GameThread, "OnThreadResumeEvent", "0");
}

// An empty label makes no jump and returns false.
bool TKivSystem::JumpToRequestLabel(const std::string& label) {
  if (label.empty()) return false;
  EnterSystemThread(label);
  return true;
}

// The request label splits on commas: "@@retry,Chapter2.s" resets to that label in that file. A
// bare label, or any count of fields other than two, resets to @@reset in startup.s.
void TKivSystem::ResetToThreadLabel() {
  const std::vector<std::string> fields = SplitText(",", CurrentThread()->Requests().Label);
  if (fields.size() == 2)
    Reset(fields[0], fields[1]);
  else
    Reset();
}

// Input gets the same centring offset Present uses, so positions are relative to the game screen
// and clipped to its rectangle; without a display the offset is 0.
void TKivSystem::UpdateInput() {
  int32_t x = 0, y = 0;
  if (ScreenModeOwner && ScreenModeOwner->DDDD) {
    x = (ScreenModeOwner->DDDD->DisplayWidth() - SystemSettings.ScreenWidth) / 2;
    y = (ScreenModeOwner->DDDD->DisplayHeight() - SystemSettings.ScreenHeight) / 2;
  }
  Input->SetTransform(-x, -y, 1.0f);
  Input->SetClipRect(x, y, x + SystemSettings.ScreenWidth, y + SystemSettings.ScreenHeight);
  // The event count is taken before the poll, so events that arrive during Update count as unread
  // for a later rest.
  restEvents_ = RestEventCount();
  Input->Update();
}

void TKivSystem::Minimize() {
  // Full-screen mode (FullScreen equal to 1) is switched back to a window before minimising.
  if (ScreenModeOwner && ScreenModeOwner->FullScreen == 1) ScreenModeOwner->ToggleFullScreen();
  if (mainWindow_) mainWindow_->Minimize();
}

// Choosing the mode already running turns it off with force; any other mode replaces the current
// one. Either way the state returns to fsGameThread.
void TKivSystem::TogglePlayMode(int32_t mode) {
  SetState(fsGameThread);
  if (GameThread->State().Mode != mode)
    GameThread->State().Mode = mode;
  else
    GameThread->Actions().CancelAutoSkip(true);
}

// Without the quick-save layout file, the system thread's @@QUICKSAVE script handles the request.
// Otherwise the native form picks a file, and only a successful save sets *OnQuickSave for the
// game thread's next frame.
void TKivSystem::QuickSave() {
  if (ResolveDataFileName("System\\QuickSaveLoad\\Layout.dat").empty()) {
    EnterSystemThread("@@QUICKSAVE");
    return;
  }
  const std::string file = SelectQuickSaveFile(*ScreenHost);
  if (!file.empty() && GameThread->SaveGame(file, true))
    GameThread->Requests().PendingEventText = "*OnQuickSave";
  SetState(fsGameThread);
  // InputPause keeps the time spent in the modal form out of the next frame's elapsed time.
  GameThread->InputPause();
}

// Same split as QuickSave: the @@QUICKLOAD script without the layout file, else the form. An empty
// choice or a failed load sets no event.
void TKivSystem::QuickLoad() {
  if (ResolveDataFileName("System\\QuickSaveLoad\\Layout.dat").empty()) {
    EnterSystemThread("@@QUICKLOAD");
    return;
  }
  const std::string file = ShowQuickLoadForm();
  if (!file.empty() && GameThread->LoadGame(file)) GameThread->Requests().PendingEventText = "*OnQuickLoad";
  SetState(fsGameThread);
  GameThread->InputPause();
}

std::string TKivSystem::ShowQuickLoadForm() {
  // The form is built fresh for each showing and destroyed when ShowModal returns.
  return factory_->NewQuickLoadForm(ScreenHost.get())->ShowModal();
}

// Nothing happens, not even a state change, unless the select-save file exists and the first
// dialog button (result 1) is chosen.
void TKivSystem::SelectLoad() {
  if (!platform::GameFileExists("SaveData\\SelectSaveData.svd")) return;
  if (ShowTwoButtonDialog("", MessageTexts.Value("SelectLoad_Text"), MessageTexts.Value("SelectLoad_Yes"),
                          MessageTexts.Value("SelectLoad_no")) != 1)
    return;
  const bool loaded = GameThread->LoadGame("SelectSaveData.svd");
  SetState(fsGameThread);
  GameThread->InputPause();
  if (loaded) GameThread->Requests().PendingEventText = "*OnSelectLoad";
}

// If no return is possible, nothing changes. Otherwise the state goes back to the game thread even
// when the return fails, and only success sets *OnSceneReturn.
void TKivSystem::SceneReturn() {
  if (!GameThread->Actions().SceneReturnPossible()) return;
  const bool returned = GameThread->Actions().SceneReturn();
  SetState(fsGameThread);
  GameThread->InputPause();
  if (returned) GameThread->Requests().PendingEventText = "*OnSceneReturn";
}

// Stale saved states are dropped first. Each existing player is saved as text and destroyed, and
// SharePlayers then hands the threads null pointers for the length of the mode change.
void TKivSystem::SuspendMediaPlayers() {
  savedVideoState_.reset();
  savedFlashState_.reset();
  if (VideoPlayer) {
    savedVideoState_ = VideoPlayer->SaveState();
    VideoPlayer.reset();
  }
  if (FlashPlayer) {
    savedFlashState_ = FlashPlayer->SaveState();
    FlashPlayer.reset();
  }
  SharePlayers();
}

// A player is rebuilt only when it is gone and a saved state exists, on the current screen-mode
// owner. The new Flash player needs the event callback set again because it is a new object.
void TKivSystem::RestoreMediaPlayers() {
  if (!VideoPlayer && savedVideoState_) {
    VideoPlayer = factory_->NewVideoPlayer(ScreenModeOwner);
    VideoPlayer->Clear();
    VideoPlayer->LoadState(*savedVideoState_);
  }
  if (!FlashPlayer && savedFlashState_) {
    FlashPlayer = factory_->NewFlashPlayer(ScreenModeOwner);
    FlashPlayer->OnEvent = [this](const std::string& name, const std::string& argument) {
      OnFlashEvent(name, argument);
    };
    FlashPlayer->Clear();
    FlashPlayer->LoadState(*savedFlashState_);
  }
  // The saved texts are dropped whether they were used or not, so the next change starts clean.
  savedVideoState_.reset();
  savedFlashState_.reset();
  SharePlayers();
}

void TKivSystem::SharePlayers() {
  // The threads reach the players the engine holds now (none between the
  // two halves of a mode change).
  for (TKivScript* thread : {GameThread.get(), SystemThread.get()}) {
    // A thread that was never created is skipped.
    if (!thread) continue;
    thread->Services().VideoPlayer = VideoPlayer.get();
    thread->Services().FlashPlayer = FlashPlayer.get();
  }
}

void TKivSystem::OnFlashEvent(const std::string& name, const std::string& argument) {
  // The movie's command name is the event name, delivered to whichever thread is current at that
  // moment.
  RaiseThreadEvent(*CurrentThread(), name, argument);
}

void TKivSystem::RefreshConfigScreen() {
  // Re-applying the form's settings is the whole refresh; both threads trigger it after a script
  // changes the settings.
  ConfigForm->ApplySettings();
}

}  // namespace kiv
