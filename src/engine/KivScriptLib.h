// A script thread: one interpreter instance. The engine object has two,
// `GameThread` and `SystemThread`, and steps exactly one of them per frame.
// This is the face the engine object drives: the frame step, drawing, the
// request it leaves for the engine, play modes, events and the game save
// entries. The interpreter behind it (reader, evaluator, statements, object
// manager) fills these operations in; until it is there a thread holds no
// script, runs no statement and draws nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kiv {

class TKivGraphic;

// The request a thread leaves for the engine at the end of its frame.
enum TScriptRequest : uint8_t {
  srNone = 0,
  srExit = 1,
  srExitQuestion = 2,
  srMenu = 3,
  srLog = 4,
  srScreenMode = 5,
  srResetQuestion = 6,
  srResetToLabel = 7,
  srSave = 8,
  srLoad = 9,
  srConfig = 10,
  srViewMode = 11,
  srAutoMode = 12,
  srSkipMode = 13,
  srLogSkipMode = 14,
  srQuickSave = 15,
  srQuickLoad = 16,
  srSelectLoad = 17,
  srConfigLast = 18,
  srConfigFirst = 19,
  srSceneReturn = 20,
  srEnterSystemThread = 21,
  srLeaveSystemThread = 22,
  srMinimize = 23,
  srStop = 24,
};

// Play modes of a thread.
enum TScriptMode : int32_t {
  smNormal = 0,
  smView = 1,
  smAuto = 2,
  smSkip = 3,
  smSkipRead = 4,
};

class TKivScript {
 public:
  explicit TKivScript(std::string name);
  virtual ~TKivScript();
  TKivScript(const TKivScript&) = delete;
  TKivScript& operator=(const TKivScript&) = delete;

  const std::string& Name() const { return name_; }

  // Set-up with the parent thread (nullptr for `GameThread`); false when the
  // thread cannot start.
  virtual bool Setup(TKivScript* parent);
  // Back to an empty thread: no routine, no request, no pending texts.
  virtual void Reset();

  // One frame: clears the request, then (when asked) polls the bound keys and
  // runs statements until a wait, a request or an error.
  virtual void FrameStep(int64_t elapsed, bool statements, bool input);
  // Queues the scene on the compositor and renders it (not presented).
  virtual void DrawScene(bool interlace, bool waitIcons, int32_t depthLimit);
  // Runs one statement line at once (the engine's "\go" jumps).
  virtual void ExecuteText(const std::string& text);
  // Runs the event label "@@!" + name, else "@@" + name, when the script
  // has either.
  virtual void RaiseEvent(const std::string& name, int32_t argument);
  // Leaves auto, skip and view mode: always with force, otherwise only when
  // the game asks for it (`OldPlayModeAutoCancel`).
  virtual void CancelAutoSkip(bool force);
  // The next frame after a modal screen counts no elapsed time.
  virtual void InputPause();

  // Whether the play modes may start now (no lock bit against them).
  virtual bool ViewAllowed();
  virtual bool AutoAllowed();
  virtual bool SkipAllowed();
  virtual bool SkipAllowedUnread();

  // Save files in "SaveData\" (file name without folder); true on success.
  virtual bool SaveGame(const std::string& fileName, bool thumbnail);
  virtual bool LoadGame(const std::string& fileName);
  virtual bool SceneReturnPossible();
  virtual bool SceneReturn();

  // The reader's position ("file (line)") for the stop screen.
  virtual std::string PositionText();
  // Whether the thread's video player plays (state 2).
  virtual bool VideoPlaying();
  // The transition layer, which owns the compositor; nullptr when none.
  virtual TKivGraphic* Graphic();

  // Left for the engine by the last frame step.
  uint8_t Request = srNone;
  // The label a request goes to instead ("label" or "label,file").
  std::string RequestLabel;
  // Acted on by the thread in its next frame ("*OnQuickSave" ...).
  std::string PendingEventText;
  int32_t Mode = smNormal;
  // Called after a script changed the settings (the engine applies them).
  std::function<void()> OnSettingsChanged;

 private:
  std::string name_;
};

}  // namespace kiv
