// The engine object: owns the engine services and both script threads, paces
// the frames, runs the frame state machine, acts on the request a thread
// leaves at the end of its frame, drives the system screens, shows the stop
// and script-error screens, keeps the frame-rate caption and serves the
// engine's pseudo-files to the data-file layer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/KivSystem_Clock.h"
#include "engine/thread/KivMainWindow.h"
#include "engine/thread/KivScriptLib.h"
#include "platform/frame_log.h"

namespace kiv {

namespace platform {
class TWindow;
}

class TDirectXPack;
class TDDSD7;
class TSound;
class TInput;
class TKivMenu;
class TKivScreenHost;
class TKivLog;
class TKivConfig;
class TKivFileselect;
class TKivLogData;
class TKivDirectShowPlayer;
class TKivDLLCustomObject;
class TKivFlashLib;
class TLabelLog;
class TQuickLoadForm;
class TMemoryStream;

// The engine's frame states.
enum TFrameState : uint8_t {
  fsIdle = 0,
  fsExitQuestion = 1,
  fsExit = 2,
  fsUnused = 3,
  fsResetQuestion = 4,
  fsGameThread = 5,
  fsSystemThread = 6,
  fsMenu = 7,
  fsLog = 8,
  fsSave = 9,
  fsLoad = 10,
  fsConfig = 11,
};

// Stop modes: the stop screen (request 24) and the script-error screen.
enum TStopMode : uint8_t { stNone = 0, stStopped = 1, stScriptError = 3 };

// Makes the engine's services. The engine object asks it for each service at
// set-up; a test hands in one that makes fakes.
class TKivServiceFactory {
 public:
  virtual ~TKivServiceFactory() = default;
  virtual std::unique_ptr<TKivScript> NewScriptThread(const std::string& name);
  // The sound front on the main window's sound component (nullptr or not
  // initialised: a front without channels).
  virtual std::unique_ptr<TSound> NewSound(TDDSD7* component);
  // The device reads the window's keys, buttons, wheel and cursor; nullptr
  // for a device that reads nothing.
  virtual std::unique_ptr<TInput> NewInput(platform::TWindow* window);
  virtual std::unique_ptr<TKivLogData> NewLogData();
  // The players, on the screen-mode owner (for the display and its size).
  virtual std::unique_ptr<TKivDirectShowPlayer> NewVideoPlayer(TDirectXPack* screen);
  virtual std::unique_ptr<TKivFlashLib> NewFlashPlayer(TDirectXPack* screen);
  virtual std::unique_ptr<TKivConfig> NewConfigForm();
  virtual std::unique_ptr<TKivMenu> NewMenu(TKivScreenHost* host);
  virtual std::unique_ptr<TKivLog> NewLogScreen(TKivScreenHost* host);
  virtual std::unique_ptr<TKivFileselect> NewFileSelect(TKivScreenHost* host);
  virtual std::unique_ptr<TQuickLoadForm> NewQuickLoadForm(TKivScreenHost* host);
};

class TKivSystem {
 public:
  TKivSystem(TKivMainWindow* mainWindow, TKivServiceFactory* factory = nullptr);
  ~TKivSystem();
  TKivSystem(const TKivSystem&) = delete;
  TKivSystem& operator=(const TKivSystem&) = delete;

  // Reads "System\etc\Game.dat" into the settings (false when it is
  // missing), the game's defaults from "System\etc\Config.txt" when it is
  // there, and titles the application and the window from the settings.
  static bool LoadGameSettings(TKivMainWindow* mainWindow);
  // False when a thread's set-up fails; a plug-in library named by the
  // settings that cannot be loaded raises EDLLObjectError.
  bool Setup(TDirectXPack* screenModeOwner);
  void Start();
  // One frame; the frame state at its end (0 when no frame ran).
  uint8_t RunFrame();
  int64_t WaitFrame(int64_t interval);
  // The frame interval of the current settings and stop mode.
  int64_t FrameInterval() const;
  void SetState(uint8_t state, int32_t argument = 0);
  void SetActive(bool active);
  void Present(bool whole);
  void Reset(const std::string& label = std::string(), const std::string& file = std::string());
  void EnterSystemThread(const std::string& label);
  void LeaveSystemThread();
  TKivScript* CurrentThread() const;
  void UpdateInput();
  void Minimize();

  void ToggleViewMode() { TogglePlayMode(smView); }
  void ToggleAutoMode() { TogglePlayMode(smAuto); }
  void ToggleSkipMode() { TogglePlayMode(smSkip); }
  void ToggleLogSkipMode() { TogglePlayMode(smSkipRead); }
  void QuickSave();
  void QuickLoad();
  void SelectLoad();
  // Shows the quick-load form: the quick-save file chosen, or empty.
  std::string ShowQuickLoadForm();
  void SceneReturn();
  void ResetToThreadLabel();
  bool JumpToRequestLabel(const std::string& label);

  // Display-mode change hooks and the settings-changed hook.
  void SuspendMediaPlayers();
  void RestoreMediaPlayers();
  // A Flash movie's command with its arguments, raised as a script event.
  void OnFlashEvent(const std::string& name, const std::string& argument);
  void RefreshConfigScreen();

  // Pseudo-files ("$$$...") served to the data-file layer.
  bool VirtualFileExists(const std::string& name);
  std::unique_ptr<TMemoryStream> VirtualFileOpen(const std::string& name);

  // The lines the stop or script-error screen shows (empty when neither).
  std::vector<std::string> StatusLines() const;

  // State, readable by the main window and by tests.
  bool SetupDone = false;
  bool Active = false;
  uint32_t FrameCounter = 0;
  uint8_t FrameState = fsIdle;
  uint8_t StopMode = stNone;
  uint32_t FramesInState = 0;
  int32_t StateArgument = 0;
  int64_t LastFrameTime = 0;
  int32_t CaptionTime = 0;
  int32_t AverageWork = 0;
  // Rest mode: while nothing on screen or in the scripts can change before
  // the next input or a known deadline, no frame is drawn; the window waits
  // for input or the deadline instead, and the frames it slept through are
  // stepped without drawing when it wakes, so that every count and time a
  // script reads is what it would have been.
  bool RestEnabled = true;
  // The longest the window thread may sleep in a rest before it comes back
  // to the main window's own timers, in ms; < 0 none.
  int64_t RestLimitMs = -1;

  TDirectXPack* ScreenModeOwner = nullptr;  // not owned
  std::unique_ptr<TSound> Sound;
  std::unique_ptr<TInput> Input;
  std::unique_ptr<TKivScript> GameThread;
  std::unique_ptr<TKivScript> SystemThread;
  // What the system screens reach the engine through.
  std::unique_ptr<TKivScreenHost> ScreenHost;
  std::unique_ptr<TKivMenu> Menu;
  std::unique_ptr<TKivLog> LogScreen;
  std::unique_ptr<TKivConfig> ConfigForm;
  std::unique_ptr<TKivFileselect> FileSelect;
  std::unique_ptr<TKivLogData> LogData;
  std::unique_ptr<TKivDirectShowPlayer> VideoPlayer;
  std::unique_ptr<TKivFlashLib> FlashPlayer;
  // Shared by both threads: the read-text log, the file-use log and the
  // plug-in libraries.
  std::unique_ptr<TLabelLog> ReadTextLog;
  std::unique_ptr<TLabelLog> FileUseLog;
  std::unique_ptr<TKivDLLCustomObject> Plugins;

 private:
  void RunStateHandler(int64_t elapsed);
  void StateExitQuestion();
  void StateExit();
  void StateResetQuestion();
  void StateRun(int64_t elapsed);
  bool IsSkippedFrame() const;
  void DoRequest(TKivScript& thread);
  void StateMenu(int64_t elapsed);
  void StateLog(int64_t elapsed);
  void StateFileSelect(int64_t elapsed, int32_t load);
  void StateConfig();
  void BackToGameThread();
  bool ScreenLayoutMissing(bool missing, const char* label);
  void DrawStatusScreen();
  void UpdateCaption(int64_t elapsed, int32_t work);
  // How many of the next frames may go undrawn (KivSystem_Rest.cpp).
  int64_t RestFrames(int64_t interval);
  // Waits for input or the end of the rest and steps the frames that came
  // due without drawing them; false when there was no rest to take.
  bool Rest(int64_t interval);
  // The input window's EventCount (0 without a window).
  uint64_t RestEventCount() const;
  // One frame stepped as a dropped frame, without input or drawing.
  void StepUndrawnFrame(int64_t interval);
  void TogglePlayMode(int32_t mode);
  void InvalidateThread(TKivScript* thread);
  void SharePlayers();

  TKivMainWindow* mainWindow_;  // not owned
  TFrameClock clock_;
  // The frames the last drawn frame found may go undrawn.
  int64_t restFrames_ = 0;
  // Drawn frames still to come before a rest (after input).
  int32_t settleFrames_ = 0;
  // The input window's event count when the input device last polled it
  // (UpdateInput): events handled since have not been read by any frame,
  // so a rest that finds them ends unslept. A frame that frame skipping
  // drops polls no input, so the count at a frame's end is not enough.
  uint64_t restEvents_ = 0;
  // Each frame's work, when the environment asks for it.
  std::unique_ptr<platform::TFrameLog> frameLog_ = platform::TFrameLog::FromEnvironment();
  bool hooksInstalled_ = false;
  TKivServiceFactory defaultFactory_;
  TKivServiceFactory* factory_;
  std::optional<std::string> savedVideoState_;
  std::optional<std::string> savedFlashState_;
};

// The frame interval: 10 ms while skipping, else 1000 / Max(FPSLimit, 10)
// bounded to 10..100 ms; 100 ms on the stop and error screens.
int64_t FrameIntervalFor(int32_t fpsLimit, bool skipActive, uint8_t stopMode);
// The caption: `FormCaption` with "%%%fps", "%%%limit" and "%%%cpu"
// replaced, in any letter case.
std::string FrameCaption(const std::string& form, int32_t fpsLimit, int64_t elapsed, int32_t averageWork);

}  // namespace kiv
