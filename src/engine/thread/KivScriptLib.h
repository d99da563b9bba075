// A script thread: one interpreter instance. The engine object has two,
// `GameThread` and `SystemThread`, and steps exactly one of them per frame.
//
// The frame step turns key bindings, mouse clicks and system-button clicks
// into system actions and requests for the engine, advances the thread's
// timers and waits, runs the frame event label, and then executes
// statements from the reader until a wait, a request, an error or the
// per-frame statement limit stops it. Each statement is offered in a fixed
// order to the block statements, the jumps, the label lines, the general
// statements and finally to the command handlers of the current routine's
// scope objects, each found in the thread's command tables
// (KivCommandTable.h).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivReturnValue.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptStack.h"
#include "engine/thread/KivScriptState.h"
#include "engine/thread/KivScriptTypes.h"
#include "engine/thread/KivStatementCache.h"

namespace kiv {

class TARGB8888;
class TCamera;
class TImageLib;
class TInput;
class TKivCalculation;
class TKivDirectShowPlayer;
class TKivDLLCustomObject;
class TKivFlashLib;
class TKivGraphic;
class TKivLogData;
class TKivMainWindow;
class TKivObjectDataCustom;
class TKivObjectManager;
class TKivPath;
class TKivReader;
class TKivSystemKey;
class TKivTextDialog;
class TLabelLog;
class TScriptRoutine;
class TScriptThread;
class TScriptTrace;
class TSound;
class TStream;
struct TGameStage;
struct TValueObjectCallbacks;

// Makes the parts a thread owns; Setup asks it for each one. A test hands
// in one that counts them.
class TKivScriptPartFactory {
 public:
  virtual ~TKivScriptPartFactory() = default;
  virtual std::unique_ptr<TScriptThread> NewCallStack();
  virtual std::unique_ptr<TKivReader> NewReader();
  virtual std::unique_ptr<TKivPath> NewPath();
  virtual std::unique_ptr<TKivSystemKey> NewKeyBindings(TInput* input);
  virtual std::unique_ptr<TKivGraphic> NewTransitionLayer(TSound* sound);
  virtual std::unique_ptr<TImageLib> NewWaitIcon();
  virtual std::unique_ptr<TCamera> NewCamera();
  virtual std::unique_ptr<TKivObjectManager> NewObjectManager(TSound* sound, TKivLogData* logData);
  virtual std::unique_ptr<TKivCalculation> NewEvaluator(const TValueObjectCallbacks& callbacks);
};

// The parts a thread owns, made by Setup through its part factory.
struct TKivScriptParts {
  std::unique_ptr<TScriptThread> CallStack;
  std::unique_ptr<TKivReader> Reader;
  std::unique_ptr<TKivCalculation> Evaluator;
  std::unique_ptr<TKivObjectManager> ObjectManager;
  std::unique_ptr<TKivGraphic> TransitionLayer;
  std::unique_ptr<TCamera> Camera;
  std::unique_ptr<TKivSystemKey> KeyBindings;
  std::array<std::unique_ptr<TImageLib>, 2> WaitIcons;
  // The script's text-input dialog ("dlg"), saved with the game; made with
  // the thread, so that every thread has one.
  std::unique_ptr<TKivTextDialog> TextDialog;
  std::unique_ptr<TKivPath> Path;
};

class TKivScriptActions;
class TKivScriptConfig;
class TKivScriptControl;
class TKivScriptObjects;
class TKivScriptResults;
class TKivScriptSaves;

class TKivScript {
 public:
  using TArguments = std::vector<std::string>;

  // Frame count and thread time stop at this value.
  static constexpr int32_t kCountCap = 268435455;
  // A click coordinate that means "no position" (key clicks, automatic
  // advance).
  static constexpr int32_t kNoPosition = -65536;
  // The most statements an event label runs.
  static constexpr int32_t kEventStatementLimit = 10001;
  static constexpr int32_t kDefaultStatementsPerFrame = 10000;
  // Statements are split into at least this many arguments.
  static constexpr int kMinArguments = 9;

  explicit TKivScript(std::string name);
  virtual ~TKivScript();
  TKivScript(const TKivScript&) = delete;
  TKivScript& operator=(const TKivScript&) = delete;

  const std::string& Name() const { return name_; }

  // Makes sure "SaveData\" exists, then creates the thread's own parts on
  // the shared services and installs its hooks in them; the parent is
  // nullptr for `GameThread`, which also reads the system-data file. A
  // thread with a parent shares the parent's system variables. False, with
  // the "SaveDirectoryERROR" dialog and nothing created, when "SaveData\"
  // cannot be made.
  virtual bool Setup(const TKivScriptServices& services, TKivScript* parent);
  // Back to the start: no script, variables or objects (the built-ins come
  // back), one routine with its entry block, every lock set, no play mode,
  // the state record's start values.
  virtual void Reset();
  // Reset for a loaded game whose game table takes the place of the
  // built-ins: the game and local variables and every object go, as in
  // Reset, but the built-in variables are not declared again, since the
  // loaded table brings its own and would only free them.
  void ResetForLoad();

  // ---- The frame ----

  // One frame of `elapsed` ms. Without statements (a frame the engine's
  // frame skip drops) the thread only gathers its time and advances its
  // objects; without actions no key binding or system button acts.
  virtual void FrameStep(int64_t elapsed, bool statements, bool actions);
  // The next frame after a modal screen counts no elapsed time.
  virtual void InputPause() { frame_.ElapsedReset = 2; }
  // Queues the scene through the camera object and renders it (the engine
  // presents).
  virtual void DrawScene(bool interlaced, bool waitIcons, int32_t depthLimit);
  // The transition layer, which owns the compositor; nullptr when none.
  virtual TKivGraphic* Graphic();

  // ---- Statements ----

  // Executes one statement; errors are logged, nothing is reported back.
  void ExecuteLine(std::string_view text);
  // Runs a command text of one or more statements, cut as the reader cuts
  // a script line: each statement runs from a "\" to the next one outside
  // quotes and braces, comments and tabs go, text before the first
  // statement is ignored.
  virtual void ExecuteText(const std::string& text);
  // Runs the first label as an event when the script has it, else the
  // second; nothing when it has neither.
  virtual void RaiseEvent(const std::string& first, const std::string& second, const std::string& argument);
  // The reader's position ("file label(line,column)") for the stop screen.
  virtual std::string PositionText();

  // ---- Saved games (engine/save/KivScript_Saving.cpp) ----

  // Saves the game into "SaveData\" + file name (engine/save); false, the
  // old file kept, when it cannot be written.
  virtual bool SaveGame(const std::string& fileName, bool compress);
  // Reads "SaveData\" + file name and checks it whole; false, with the
  // "ReadSaveFileError" dialog for a file that does not check out, and
  // nothing of the thread changed. A load asked for by a statement takes
  // effect when that statement has ended, otherwise at once.
  virtual bool LoadGame(const std::string& fileName);

  // ---- Asked for by nearly every statement: kept inline ----

  TScriptRoutine* CurrentRoutine() const {
    return parts_.CallStack ? parts_.CallStack->CurrentRoutine() : nullptr;
  }
  // The level expressions are evaluated at: the routines on the call stack
  // less one.
  int32_t CallLevel() const {
    return parts_.CallStack && parts_.CallStack->Count() > 0 ? parts_.CallStack->Count() - 1 : 0;
  }
  // True when a block of the current routine makes its statements skipped.
  bool IsSkipping() const {
    const TScriptRoutine* routine = CurrentRoutine();
    return routine && routine->IsSkipping();
  }
  // Evaluates argument `index` of the statement being carried out; a
  // statement of a script line keeps the argument's parsed form. Without
  // `wantText` the result's text side is left empty (TKivCalculation).
  // Inline (below): the conditions and assignments of a loop run it at
  // every pass.
  inline bool EvaluateArgument(const TCommandContext& context, size_t index, TReturnValue& result,
                               bool wantText = true);
  // Evaluates a text whose parsed form the caller keeps in `form` (a
  // loop's condition and step, at every pass: inline).
  bool EvaluateKept(std::string_view expression, TExpressionFormRef& form, TReturnValue& result,
                    bool wantText = true) {
    if (!parts_.Evaluator) {
      result.SetError();
      return false;
    }
    return parts_.Evaluator->Evaluate(expression, CallLevel(), result, form, wantText);
  }

  // ---- What the thread holds ----

  // The owned parts (made by Setup).
  TKivScriptParts& Parts() { return parts_; }
  const TKivScriptParts& Parts() const { return parts_; }
  // The engine's services the thread was set up on.
  TKivScriptServices& Services() { return services_; }
  const TKivScriptServices& Services() const { return services_; }
  // Frame-step state.
  TKivScriptFrame& Frame() { return frame_; }
  const TKivScriptFrame& Frame() const { return frame_; }
  // The request left for the engine.
  TKivScriptRequests& Requests() { return requests_; }
  const TKivScriptRequests& Requests() const { return requests_; }
  // The state record (saved with a game): thread time, lock word and
  // masks, play mode (TScriptMode), statements per frame, cursor and
  // navigation settings, the "sys" object's stored texts, the screens'
  // layout names, the scene return, and ParentObjects (set by \srct: scope
  // objects are looked up in the parent thread).
  TKivScriptState& State() { return state_; }
  const TKivScriptState& State() const { return state_; }
  // The switches and folders of the read-text and file-use logs.
  TKivScriptLogSwitches& LogSwitches() { return logSwitches_; }
  const TKivScriptLogSwitches& LogSwitches() const { return logSwitches_; }

  // ---- The thread's operations, one family each (classes below) ----

  // Clicks, keys, play modes and the scene return.
  inline TKivScriptActions Actions();
  // Blocks, jumps, calls, label lines and the arguments they evaluate.
  inline TKivScriptControl Control();
  // The result variables the engine writes.
  inline TKivScriptResults Results();
  // Making and exchanging script objects.
  inline TKivScriptObjects Objects();
  // Saved games, the state record, the system data and the save folder.
  inline TKivScriptSaves Saves();
  // What the thread is linked to and set up with: parent, trace, command
  // tables, part factory, caching and the settings hook.
  inline TKivScriptConfig Config();

  // ---- Set-up constants ----

  // The folder of save files and system data, beside the program.
  static constexpr char kSaveFolder[] = "SaveData";
  // The system-data file and its copy, inside the save folder.
  static constexpr char kSystemDataFile[] = "SystemData.dat";
  static constexpr char kSystemDataBackupFile[] = "SystemData.dat.bak";

 protected:
  // For a derived test thread: a parent without a second Setup.
  void SetParent(TKivScript* parent) { parent_ = parent; }

 private:
  // The families reach the thread's own operations below.
  friend class TKivScriptActions;
  friend class TKivScriptControl;
  friend class TKivScriptResults;
  friend class TKivScriptObjects;
  friend class TKivScriptSaves;
  friend class TKivScriptConfig;
  friend int64_t ThreadRestFrames(TKivScript& Thread, int64_t Interval);

  // ---- Frame work (KivScript_FrameStep.cpp, KivScript_Events.cpp ...) ----

  // Advances the thread's objects, camera, wait icons and transition layer.
  void FrameUpdate(int32_t ms);
  // A click at (x, y) in game pixels, or at kNoPosition for none.
  void HandleClick(int32_t x, int32_t y, bool automatic);
  // The action of the key binding that fired this frame (0 when none); its
  // text goes to the pending label, its parameter's value to `parameter`.
  int32_t PollSystemKey(int32_t& parameter);
  // Holds statements back for the next frames (\draw).
  void SetFrameHold(int32_t frames);
  // At the end of a frame step that left a request: a request without a
  // label of its own takes the held request label, which is then used up.
  void HandOnHeldLabel();
  // Moves the cursor to the next object by tab order.
  void SelectTab(int32_t delta);

  // ---- Actions and play modes (KivScript_Actions.cpp) ----

  // Leaves auto, skip and view mode: with force always, otherwise only when
  // the game asks for it (`OldPlayModeAutoCancel`).
  void CancelAutoSkip(bool force);
  bool ViewAllowed();
  bool AutoAllowed();
  bool SkipAllowed();
  bool SkipAllowedUnread();
  // Whether the text at the current position was read before (skip-read
  // mode); false without a read-text log.
  bool IsTextRead();
  // Locks and checks the system buttons by the lock word and play mode.
  void UpdateSystemButtons();
  // A click on a system button: true when one took it.
  bool SystemButtonClick(int32_t x, int32_t y);
  // Whether "SelectSaveData.svd" is in "SaveData\"; looked up again at every
  // 40th question, or at once when forced.
  bool SelectSaveExists(bool force);
  // The scene return (request 20 and the menu): possible when jumps are not
  // locked, the scene-return label is set and is not the current label, and
  // a routine of the call stack was called from that label. SceneReturn
  // then returns to it and ends the routine's wait; true when it did.
  bool SceneReturnPossible();
  bool SceneReturn();
  // Jumps are not locked and the script set the scene-return flag.
  bool SceneReturnFlag();
  // Whether the video player plays (state 2).
  bool VideoPlaying();

  // ---- Statements and control ----

  // Reads the next statement from the reader and executes it, taking the
  // line's cut and parsed statements from the thread's statement cache.
  void ExecuteNext();
  // Runs a label at once as a subroutine, with the result variables kept.
  void CallEventLabel(const std::string& label, const std::string& argument);
  // Evaluates at the call level.
  bool Evaluate(std::string_view expression, TReturnValue& result);
  // EvaluateArgument for a statement that keeps no parsed forms (a text
  // statement, a handler called directly).
  bool EvaluateUnkeptArgument(const TCommandContext& context, size_t index, TReturnValue& result);
  // A label argument: "@@" with at least one more character is the label
  // itself; any other text is evaluated and its text side is the label.
  std::string ResolveLabelArgument(std::string_view text);
  // A file argument: empty or "self" (any case) is the file being read,
  // answered as "self"; any other text is evaluated and its text side
  // resolved to a script file by the path resolver (as it is when the
  // resolver finds nothing, so that loading reports the name).
  std::string ResolveFileArgument(std::string_view text);
  // \ret: returns to the routine below the current one (an empty label) or
  // below the innermost routine called from the label, going back to
  // where that call was made. False, logging, when there is none.
  bool ReturnFromSubroutine(std::string_view label);
  // After a jump or call: when the number of routines changed (from
  // `routinesBefore`), local variables of deeper levels go; then
  // SelfFileName and SelfFilePath name the file of the current label.
  void AfterJump(int32_t routinesBefore);
  void SetSelfFile() {
    // Asked after every jump and at every label line: mostly a label seen
    // before in the file the variables already name.
    if (!SelfFileKnown()) UpdateSelfFile();
  }

  // ---- Errors ----

  // Appends the thread's name and script position to the error log.
  void ReportPosition();
  // The script file under a loose data folder and the 1-based line in it;
  // both empty when no loose folder holds the file.
  void SourcePosition(std::string& path, std::string& line);
  // Logs that an object does not know a statement.
  void ReportUndefinedCommand(const TKivObjectDataCustom& object, std::string_view statement);

  // ---- Results written by the engine (lock ignored) ----
  // A text longer than a saved game holds is cut (SavableText).

  void SetIntVariable(std::string_view name, int32_t position, int32_t value);
  void SetStrVariable(std::string_view name, int32_t position, std::string_view value);
  void SetObjVariable(std::string_view name, int32_t position, std::string_view value);
  void ClearVariable(std::string_view name);
  void ClearResults();

  // ---- Objects ----

  // The game and local variables and every object go (the built-in
  // variables come back once the general statements declare them); the
  // system variables stay.
  void DeclareSystemVariables();
  // The first half of DeclareSystemVariables: the game and local variables
  // and every object go.
  void ClearVariablesAndObjects();
  // Reset, with or without declaring the built-in variables again.
  void ResetThread(bool declareSystemVariables);
  // A new script object of a type tag (any letter case), or nullptr for a
  // tag no type has. A plug-in type of the same name wins over a built-in
  // tag.
  std::unique_ptr<TKivObjectDataCustom> CreateObject(std::string_view typeTag, std::string_view name);
  // Whether CreateObject makes objects of a type tag (any letter case).
  bool MakesObjectType(std::string_view typeTag) const;
  // Exchanges what two objects of the same type hold (\swap): the sound
  // channels of "snd" and "dsnd", the widget, file or list of the others
  // that own one. Names, type codes and layers stay. False for a missing
  // name, one object twice, two types, or a type with nothing to exchange.
  bool SwapObjects(std::string_view a, std::string_view b);

  // ---- Saves (engine/save/KivScript_Saving.cpp) ----

  // Carries out a load that waits for its statement to end.
  void CommitPendingLoad();
  // The scene drawn without presenting, shrunk into a new image.
  std::unique_ptr<TARGB8888> CapturePicture(int32_t width, int32_t height);
  bool SaveFileExists(const std::string& fileName);
  bool DeleteSaveFile(const std::string& fileName);
  // The 1199-byte record of a saved game. Loading refuses a record that is
  // short or holds a text longer than its field; the thread is then left
  // as it was.
  bool SaveStateRecord(TStream& stream) const;
  bool LoadStateRecord(TStream& stream);
  // Reads the system variables and the logs from a system-data file in
  // "SaveData\" (engine/save); false, nothing changed, when the file does
  // not check out or the thread has a parent.
  bool ReadSystemData(const std::string& fileName);
  // Writes them, replacing the file whole; with keepBackup the file it
  // replaces becomes its ".bak" copy. True with nothing written before
  // set-up has finished; false from a thread with a parent or when the
  // file cannot be written.
  bool WriteSystemData(const std::string& fileName, bool keepBackup = false);

  // ---- Set-up links ----

  // Every cache of the thread on or off (TKivScriptConfig::SetCaching).
  void SetCaching(bool on);
  // Tells the engine that a script changed the settings.
  void SettingsChanged() {
    if (onSettingsChanged_) onSettingsChanged_();
  }
  // Hooks Setup installs: the evaluator's object variables, and
  // OnLabelPassed as the reader calls it, for the thread `thread`.
  bool CreateObjectCallback(const std::string& typeTag, const std::string& name);
  bool RemoveObjectCallback(const std::string& name);
  bool SaveObjectCallback(TStream& stream, const std::string& name);
  bool LoadObjectCallback(TStream& stream, const std::string& typeTag, const std::string& name);
  static void LabelPassed(void* thread, const std::string& label, int32_t line);
  // The reader passed a line of a logged label.
  void OnLabelPassed(const std::string& label, int32_t line);
  // The path resolver's questions: whether a data file exists, a data file
  // was used, the folder of the current label's script file.
  bool ArchiveFileExists(const std::string& name);
  void OnFileUsed(const std::string& name);
  std::string CurrentScriptFolder() const;

  void ApplyFrameTime(int32_t elapsed);
  void RunStatements();
  // The end test of the current wait; ends it by setting wait kind 0.
  void TestWait(TScriptRoutine& routine);
  void ClickWait(TScriptRoutine& routine, int32_t x, int32_t y);
  // Adds a wait's unused time to the debt, saturating: the timers come
  // from scripts and two of them can sum past the 32-bit range. A negative
  // timer (no limit) adds nothing.
  void AddTimeDebt(int32_t ms);
  // Kinds 7 and 8 from the message windows: 8 when one waits at a full
  // text area, else 7 when one types, else 0.
  uint8_t MessageWaitKind() const;
  bool VoicePlaying() const;
  void CarryOutAction(int32_t action, int32_t parameter);
  void CancelPlayModeByAction(int32_t& action);
  void MouseToObjects();
  void NavigatePad(int32_t dx, int32_t dy);
  void AutomaticAdvance();
  void WaitIconMotion();
  // The motion the first wait icon follows for the current wait and play
  // mode, taken up at the next frame's update: "*Default" when the icon has
  // no motion of that name. Rest mode asks it too, to draw that change.
  std::string WaitIconMotionName(TImageLib& icon) const;
  void ClickJump(TScriptRoutine& routine);
  // ExecuteNext for the reader there is. `routine` is the current routine
  // (reading a statement leaves the call stack as it is), which the
  // dispatch asks whether a block skips.
  // `errorBefore` is whether an error was pending before the statement
  // (only an error the statement raises gets the position): the statement
  // loop knows it has none, having stopped at the last one. Both answer
  // whether an error is pending after the statement.
  bool StepStatement(TKivReader& reader, const TScriptRoutine* routine, bool errorBefore);
  bool ExecuteParsed(const TParsedStatement& statement, const TScriptRoutine* routine, bool errorBefore);
  // The statement goes on through the dispatch order from a step (a
  // statement no handler took after that goes to the scope objects).
  void OfferFrom(uint8_t step, const TCommandTables& tables, TCommandContext& context);
  // The slot of the current nesting depth for a statement parsed once.
  TParsedStatement& TextStatement() {
    if (executeDepth_ == textStatements_.size())
      textStatements_.push_back(std::make_unique<TParsedStatement>());
    return *textStatements_[executeDepth_];
  }
  void RunOnScopeObjects(const TParsedStatement& statement);
  // RunOnScopeObjects as the handler of a statement no table takes.
  static void RunOnScopeObjectsOf(TCommandContext& context);
  // ExecuteParsed while the thread traces: the statement's line, with its
  // position when it comes from the reader.
  bool TraceStatement(const TParsedStatement& statement, const TScriptRoutine* routine, bool errorBefore,
                      bool fromReader);
  // Writes the request the frame leaves, if any, and ends the frame's
  // lines (called at each end of FrameStep).
  void TraceFrameEnd();

  std::string name_;
  TKivScriptServices services_;
  TKivScript* parent_ = nullptr;
  const TCommandTables* commandTables_;
  bool setupDone_ = false;
  TKivScriptFrame frame_;
  TKivScriptRequests requests_;
  std::function<void()> onSettingsChanged_;
  TKivScriptLogSwitches logSwitches_;
  TKivScriptParts parts_;
  TKivScriptState state_;
  TKivScriptPartFactory* partFactory_;
  TScriptTrace* trace_;
  // While a traced statement runs, the names of the scope objects it went
  // to (null otherwise).
  std::string* traceObjects_ = nullptr;
  // A load staged by a statement, carried out when the statement ends. The
  // stage's type belongs to the save code, which also frees it.
  struct TGameStageDelete {
    void operator()(TGameStage* stage) const noexcept;
  };
  std::unique_ptr<TGameStage, TGameStageDelete> pendingLoad_;
  bool answerLoad_ = false;
  // Statements executed from a text (not from the reader), one per nesting
  // depth (a statement may run others); kept for their capacity.
  std::vector<std::unique_ptr<TParsedStatement>> textStatements_;
  size_t executeDepth_ = 0;
  // The lines of the script as they were cut and parsed.
  TStatementCache statementCache_;
  bool caching_ = true;
  int32_t eventBase_ = 0;
  // What SelfFileName and SelfFilePath were last set to, and the game and
  // system lists they were set in: written again only when either changed.
  std::string selfFile_;
  TStampSnapshot selfFileStamps_;
  // The reader and its load serial under which the labels of
  // selfFileLabels_ were seen to lie in that file: the same label of the
  // same lines lies there again (Setup forgets the reader it replaces). A
  // few are kept, as a call and its return go back and forth between two.
  static constexpr int32_t kNoSelfFileLabel = INT32_MIN;
  // True when the current label is one of selfFileLabels_, under the same
  // reader, load serial and game table.
  bool SelfFileKnown() const;
  // SelfFileKnown of a thread that has both, given its evaluator (inline
  // in KivScript_Control.cpp, where AfterJump asks it too).
  bool SelfFileKnownIn(const TKivReader& reader, const TKivCalculation& evaluator) const;
  // Sets the two variables for the current label's file when they name
  // another, and notes the label.
  void UpdateSelfFile();
  const TKivReader* selfFileReader_ = nullptr;
  uint32_t selfFileSerial_ = 0;
  std::array<int32_t, 4> selfFileLabels_{kNoSelfFileLabel, kNoSelfFileLabel, kNoSelfFileLabel,
                                         kNoSelfFileLabel};
  uint32_t selfFileNextSlot_ = 0;
  // The highest lines of a few labels that the read-text log is known to
  // hold (at least), under the log and its serial they were learnt from:
  // an empty key is a free slot.
  struct TReadLine {
    std::string Key;
    int32_t Line = 0;
  };
  std::array<TReadLine, 4> readLines_;
  const TLabelLog* readLinesLog_ = nullptr;
  uint64_t readLinesSerial_ = 0;
  size_t readLinesNext_ = 0;
  // The slot of the label's key among readLines_, null when none is known
  // (all are forgotten when the log or its serial changed).
  TReadLine* KnownReadLine(const TLabelLog& log, const std::string& label);
  // Notes that the log holds the line for the label (in its known slot, or
  // a new one).
  void NoteReadLine(TReadLine* known, const std::string& label, int32_t line);
  // Counts ReportPosition calls, so that a statement that ran others adds
  // no second report for the same error.
  uint32_t positionReports_ = 0;
  int32_t selectSaveCheckCounter_ = 0;
  bool selectSaveExists_ = false;
};

// The families of a thread's operations. Each is a view of one thread,
// made by its accessor (`thread.Results().SetIntVariable(...)`) and kept no
// longer than the statement that uses it; the calls are inline and cost
// what a call on the thread costs.

// Clicks, keys, play modes and the scene return, as the engine object, the
// screens and the commands ask for them.
class TKivScriptActions {
 public:
  explicit TKivScriptActions(TKivScript& thread) : thread_(thread) {}
  // A click at (x, y) in game pixels, or at TKivScript::kNoPosition for
  // none.
  void HandleClick(int32_t x, int32_t y, bool automatic) { thread_.HandleClick(x, y, automatic); }
  // The action of the key binding that fired this frame (0 when none); its
  // text goes to the pending label, its parameter's value to `parameter`.
  int32_t PollSystemKey(int32_t& parameter) { return thread_.PollSystemKey(parameter); }
  // Holds statements back for the next frames (\draw).
  void SetFrameHold(int32_t frames) { thread_.SetFrameHold(frames); }
  // At the end of a frame step that left a request: a request without a
  // label of its own takes the held request label, which is then used up.
  void HandOnHeldLabel() { thread_.HandOnHeldLabel(); }
  // Leaves auto, skip and view mode: with force always, otherwise only when
  // the game asks for it (`OldPlayModeAutoCancel`).
  void CancelAutoSkip(bool force) { thread_.CancelAutoSkip(force); }
  bool ViewAllowed() { return thread_.ViewAllowed(); }
  bool AutoAllowed() { return thread_.AutoAllowed(); }
  bool SkipAllowed() { return thread_.SkipAllowed(); }
  bool SkipAllowedUnread() { return thread_.SkipAllowedUnread(); }
  // Whether the text at the current position was read before (skip-read
  // mode); false without a read-text log.
  bool IsTextRead() { return thread_.IsTextRead(); }
  // The scene return (request 20 and the menu): possible when jumps are not
  // locked, the scene-return label is set and is not the current label, and
  // a routine of the call stack was called from that label. SceneReturn
  // then returns to it and ends the routine's wait; true when it did.
  bool SceneReturnPossible() { return thread_.SceneReturnPossible(); }
  bool SceneReturn() { return thread_.SceneReturn(); }
  // Jumps are not locked and the script set the scene-return flag.
  bool SceneReturnFlag() { return thread_.SceneReturnFlag(); }
  // Whether the video player plays (state 2).
  bool VideoPlaying() { return thread_.VideoPlaying(); }

 private:
  TKivScript& thread_;
};

// Blocks, jumps, calls and label lines (KivScript_Control.cpp,
// statements/), and the expressions and arguments they evaluate.
class TKivScriptControl {
 public:
  explicit TKivScriptControl(TKivScript& thread) : thread_(thread) {}
  // Evaluates at the call level.
  bool Evaluate(std::string_view expression, TReturnValue& result) {
    return thread_.Evaluate(expression, result);
  }
  // A label argument: "@@" with at least one more character is the label
  // itself; any other text is evaluated and its text side is the label.
  std::string ResolveLabelArgument(std::string_view text) { return thread_.ResolveLabelArgument(text); }
  // A file argument: empty or "self" (any case) is the file being read,
  // answered as "self"; any other text is evaluated and resolved to a
  // script file by the path resolver.
  std::string ResolveFileArgument(std::string_view text) { return thread_.ResolveFileArgument(text); }
  // \ret: returns to the routine below the current one (an empty label) or
  // below the innermost routine called from the label. False, logging,
  // when there is none.
  bool ReturnFromSubroutine(std::string_view label) { return thread_.ReturnFromSubroutine(label); }
  // After a jump or call: when the number of routines changed (from
  // `routinesBefore`), local variables of deeper levels go; then
  // SelfFileName and SelfFilePath name the file of the current label.
  void AfterJump(int32_t routinesBefore) { thread_.AfterJump(routinesBefore); }
  // SelfFileName and SelfFilePath for the current label (at label lines).
  void SetSelfFile() { thread_.SetSelfFile(); }
  // Routines below this index belong to the code an event label
  // interrupted: jumps and returns inside the event never cut them (0 when
  // no event runs).
  int32_t EventBase() const { return thread_.eventBase_; }
  // Runs a label at once as a subroutine, with the result variables kept.
  void CallEventLabel(const std::string& label, const std::string& argument) {
    thread_.CallEventLabel(label, argument);
  }

 private:
  TKivScript& thread_;
};

// The result variables, written by the engine with their locks ignored. A
// text longer than a saved game holds is cut (SavableText).
class TKivScriptResults {
 public:
  explicit TKivScriptResults(TKivScript& thread) : thread_(thread) {}
  void SetIntVariable(std::string_view name, int32_t position, int32_t value) {
    thread_.SetIntVariable(name, position, value);
  }
  void SetStrVariable(std::string_view name, int32_t position, std::string_view value) {
    thread_.SetStrVariable(name, position, value);
  }
  void SetObjVariable(std::string_view name, int32_t position, std::string_view value) {
    thread_.SetObjVariable(name, position, value);
  }
  void ClearVariable(std::string_view name) { thread_.ClearVariable(name); }
  // Clears ResultInt, ResultStr and ResultObj.
  void ClearResults() { thread_.ClearResults(); }

 private:
  TKivScript& thread_;
};

// Making and exchanging script objects.
class TKivScriptObjects {
 public:
  explicit TKivScriptObjects(TKivScript& thread) : thread_(thread) {}
  // A new script object of a type tag (any letter case), or nullptr for a
  // tag no type has. A plug-in type of the same name wins over a built-in
  // tag.
  std::unique_ptr<TKivObjectDataCustom> CreateObject(std::string_view typeTag, std::string_view name);
  // Whether CreateObject makes objects of a type tag (any letter case).
  bool MakesObjectType(std::string_view typeTag) const { return thread_.MakesObjectType(typeTag); }
  // Exchanges what two objects of the same type hold (\swap); false for a
  // missing name, one object twice, two types, or a type with nothing to
  // exchange.
  bool SwapObjects(std::string_view a, std::string_view b) { return thread_.SwapObjects(a, b); }

 private:
  TKivScript& thread_;
};

// Saved games apart from SaveGame and LoadGame, the state record, the
// system data and the save folder (engine/save/KivScript_Saving.cpp).
class TKivScriptSaves {
 public:
  explicit TKivScriptSaves(TKivScript& thread) : thread_(thread) {}
  // A load staged by a statement waits for the statement to end.
  bool LoadPending() const { return thread_.pendingLoad_ != nullptr; }
  // The waiting load answers its statement in the loaded game: once it is
  // committed the results are cleared and ResultInt[0] is 1 (a statement's
  // answer written before would be replaced with the rest of the game).
  void AnswerPendingLoad() { thread_.answerLoad_ = thread_.pendingLoad_ != nullptr; }
  // The scene drawn without presenting, shrunk into a new image.
  std::unique_ptr<TARGB8888> CapturePicture(int32_t width, int32_t height);
  bool SaveFileExists(const std::string& fileName) { return thread_.SaveFileExists(fileName); }
  bool DeleteSaveFile(const std::string& fileName) { return thread_.DeleteSaveFile(fileName); }
  // The 1199-byte record of a saved game. Loading refuses a record that is
  // short or holds a text longer than its field; the thread is then left
  // as it was.
  bool SaveStateRecord(TStream& stream) const { return thread_.SaveStateRecord(stream); }
  bool LoadStateRecord(TStream& stream) { return thread_.LoadStateRecord(stream); }
  // Reads the system variables and the logs from a system-data file in
  // "SaveData\"; false, nothing changed, when the file does not check out
  // or the thread has a parent.
  bool ReadSystemData(const std::string& fileName) { return thread_.ReadSystemData(fileName); }
  // Writes them, replacing the file whole; with keepBackup the file it
  // replaces becomes its ".bak" copy. True with nothing written before
  // set-up has finished; false from a thread with a parent or when the
  // file cannot be written.
  bool WriteSystemData(const std::string& fileName, bool keepBackup = false) {
    return thread_.WriteSystemData(fileName, keepBackup);
  }

 private:
  TKivScript& thread_;
};

// What a thread is linked to and set up with.
class TKivScriptConfig {
 public:
  explicit TKivScriptConfig(TKivScript& thread) : thread_(thread) {}
  // The thread that shares its system variables with this one (not owned;
  // nullptr for `GameThread`).
  TKivScript* Parent() const { return thread_.parent_; }
  // The parent thread when one is set, else this thread.
  TKivScript* ParentThread() const { return thread_.parent_ ? thread_.parent_ : &thread_; }
  // Setup has finished.
  bool SetupDone() const { return thread_.setupDone_; }
  // Where the thread writes what it executes and requests (not owned;
  // nullptr: nowhere). A thread starts with the player's trace.
  void SetTrace(TScriptTrace* trace) { thread_.trace_ = trace; }
  // The tables statements and object commands are looked up in (not
  // owned): the engine's own unless a test gives the thread others.
  const TCommandTables* CommandTables() const { return thread_.commandTables_; }
  void SetCommandTables(const TCommandTables* tables) { thread_.commandTables_ = tables; }
  // Makes the owned parts (not owned); the engine's default unless a test
  // gives another before Setup.
  TKivScriptPartFactory* PartFactory() const { return thread_.partFactory_; }
  void SetPartFactory(TKivScriptPartFactory* factory) { thread_.partFactory_ = factory; }
  // Every cache of the thread on or off: the statement cache, the
  // evaluator's kept forms, places and elements, and the own variable
  // tables' spares and parked groups. A script runs the same either way
  // (the differential checks compare both); only its speed differs. Kept
  // through Setup.
  void SetCaching(bool on) { thread_.SetCaching(on); }
  bool Caching() const { return thread_.caching_; }
  // Called after a script changed the settings (the engine applies them).
  void SetOnSettingsChanged(std::function<void()> hook) { thread_.onSettingsChanged_ = std::move(hook); }
  // Tells the engine that a script changed the settings.
  void SettingsChanged() { thread_.SettingsChanged(); }

 private:
  TKivScript& thread_;
};

inline TKivScriptActions TKivScript::Actions() {
  return TKivScriptActions(*this);
}
inline TKivScriptControl TKivScript::Control() {
  return TKivScriptControl(*this);
}
inline TKivScriptResults TKivScript::Results() {
  return TKivScriptResults(*this);
}
inline TKivScriptObjects TKivScript::Objects() {
  return TKivScriptObjects(*this);
}
inline TKivScriptSaves TKivScript::Saves() {
  return TKivScriptSaves(*this);
}
inline TKivScriptConfig TKivScript::Config() {
  return TKivScriptConfig(*this);
}

inline const TParsedStatement* TCommandContext::KeptStatement() const {
  return Statement && &Statement->Args == &Args && !Statement->Forms.empty() ? Statement : nullptr;
}

// A kept statement holds a form for each of its pieces.
inline bool TKivScript::EvaluateArgument(const TCommandContext& context, size_t index, TReturnValue& result,
                                         bool wantText) {
  const TParsedStatement* statement = context.KeptStatement();
  if (statement && index < statement->Forms.size())
    return EvaluateKept(context.Args[index], statement->Forms[index], result, wantText);
  return EvaluateUnkeptArgument(context, index, result);
}

// The action of a key binding's word (lower-cased, compared exactly); 0
// for a word no action knows.
int32_t ActionCode(std::string_view word);
// The command code of a statement word: lower-cased, without "\" and
// without characters at or below the space; up to four characters packed
// first-lowest, -1 for a longer word, 0 for none.
int32_t PackCommand(std::string_view text);
// DrawScene of a thread with an explicit camera; x = y = 0 with both zooms
// 0 takes the camera object's values.
void DrawSceneAt(TKivScript& thread, bool interlaced, bool waitIcons, int32_t depthLimit, float x, float y,
                 float zoomX, float zoomY, float angle);
// Makes "SaveData\" when it is missing; false when it cannot be made.
bool CreateSaveDirectory();

// The most bytes of a text a saved game holds.
inline constexpr size_t kMaxSavedText = 0xFFFF;
// The start of the text that a saved game can hold: at most kMaxSavedText
// bytes, cut before a two-byte character that would not fit whole.
std::string_view SavableText(std::string_view text);

}  // namespace kiv
