// The small types of a script thread that other code names without the
// thread itself: the request codes, play modes, lock bits, system actions
// and wait kinds, the services a thread is set up on, the records of its
// frame step, its request and its log switches, and two helpers the command
// files share (a sound object's channel, a text without its bracket
// groups). The command files reach a thread's records through these and
// engine/thread/KivObjectCommands.h without including KivScriptLib.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TInput;
class TKivObjectDataCustom;
class TKivDLLCustomObject;
class TKivDirectShowPlayer;
class TKivFlashLib;
class TKivLogData;
class TKivMainWindow;
class TLabelLog;
class TSound;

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

// The lock word: each bit blocks the system actions of its kind. A reset
// sets every bit.
enum TLockBits : uint32_t {
  _lkScreen = 1,
  _lkSave = 2,
  _lkLoad = 4,
  _lkConfig = 8,
  _lkLog = 16,
  _lkView = 32,
  _lkAuto = 64,
  _lkSkip = 128,
  _lkJump = 256,
  _lkMenu = 512,
  _lkReset = 1024,
  _lkMinimize = 2048,
};

// System actions, from the action word of a key binding.
enum TSystemAction : int32_t {
  saNone = 0,
  saClick = 1,
  saKeyClick = 2,
  saSkipClick = 3,
  saMenu = 4,
  saLog = 5,
  saScreen = 6,
  saReset = 7,
  saExit = 8,
  saLoad = 9,
  saSave = 10,
  saView = 11,
  saConfig = 12,
  saMinimize = 13,
  saAuto = 14,
  saSkip = 15,
  saLogSkip = 16,
  saSceneSkipLoad = 17,
  saSceneSkipNoLoad = 18,
  saQuickSave = 19,
  saQuickLoad = 20,
  saSelectLoad = 21,
  saSceneReturn = 24,
  saSelectLeft = 25,
  saSelectRight = 26,
  saSelectUp = 27,
  saSelectDown = 28,
  saSelectTabNext = 29,
  saSelectTabPrev = 30,
  saSelectTab100Next = 31,
  saSelectTab100Prev = 32,
  saCustom = 33,
};

// What the current routine waits for.
enum TWaitKind : uint8_t {
  wkNone = 0,
  wkPlay = 1,         // \play: ends at the next pass
  wkStop = 2,         // \stop: timer 1 runs out; calls its label each pass
  wkWait = 3,         // \wait: timer 1 runs out
  wkClick = 4,        // \clk: a click or timer 1 (negative: no limit)
  wkTime = 5,         // \time: the thread time reaches timer 1
  wkSoundTime = 6,    // \sndt: the channel stops or reaches timer 1 ms
  wkMessage = 7,      // \msg: message windows type
  wkMessageFull = 8,  // a message window waits at a full text area
  wkButton = 9,       // \btn: a button click or timer 1
  wkWave = 10,        // \wav: the channel stops
};

// The engine's services a thread uses and shares with the other thread (not
// owned).
struct TKivScriptServices {
  TKivMainWindow* MainWindow = nullptr;
  TSound* Sound = nullptr;
  TInput* Input = nullptr;
  TKivLogData* LogData = nullptr;
  // The read-text log (label to the highest line read) and the file-use
  // log (data file to its use count).
  TLabelLog* ReadTextLog = nullptr;
  TLabelLog* FileUseLog = nullptr;
  TKivDirectShowPlayer* VideoPlayer = nullptr;
  TKivFlashLib* FlashPlayer = nullptr;
  // The plug-in libraries with the type names they answer.
  TKivDLLCustomObject* Plugins = nullptr;
};

// The frame step's counters and its state between frames.
struct TKivScriptFrame {
  // Frames stepped (stops at TKivScript::kCountCap).
  int32_t Count = 0;
  // Time of frames stepped without statements, not yet applied to timers.
  int32_t AccumulatedTime = 0;
  // The milliseconds applied in the last frame.
  int32_t LastTime = 0;
  // Added to the next frame's timer step (a wait ended early).
  int32_t TimeDebt = 0;
  // While above 0 no statements run.
  int32_t HoldFrames = 0;
  // While above 0 the next frame's elapsed time is taken as 0.
  int32_t ElapsedReset = 0;
  // Set to 4 by every click offered to the thread, to 0 when something
  // used the click.
  int32_t FreeClickFrames = 0;
  uint8_t WaitKindAtStart = wkNone;
  // Whether the last frame step ran a statement. Some of what statements
  // change is taken up only by the next frame's step (the wait icon's
  // motion, the window's colour, the cursor, the system buttons' looks), so
  // that frame is drawn before the engine rests.
  bool StatementsRan = false;
  // Raised every frame after "@@OnFrameEvent" when not empty.
  std::string ExtraEventLabel;
};

// The request a thread leaves for the engine, and what goes with it.
struct TKivScriptRequests {
  // Left for the engine by the last frame step (TScriptRequest).
  uint8_t Code = srNone;
  // The label the request goes to instead ("label" or "label,file").
  std::string Label;
  // A label the script gave for the next request ("ext" "s"): kept across
  // frames until the thread leaves a request, which then goes to it unless
  // it brings a label of its own.
  std::string HeldLabel;
  // A motion the second wait icon plays next frame ("*OnQuickSave" ...).
  std::string PendingEventText;
};

// The read-text and file-use logs' switches: while one is set, the
// label-passed or file-used hook records nothing.
struct TKivScriptLogSwitches {
  static constexpr int kFileUsePrefixCount = 64;
  uint8_t ReadTextOff = 0;
  uint8_t FileUseOff = 0;
  // Folders whose files the file-use log counts (lower-cased; empty slots
  // are free).
  std::vector<std::string> FileUsePrefixes = std::vector<std::string>(kFileUsePrefixCount);
};

// The channel of a sound object: the integer after the first "," of its
// name; 0 when it is missing or not a number.
int32_t ObjectChannel(const TKivObjectDataCustom& object);

// The text without its square-bracket groups ("[ruby]Name" gives "Name").
std::string StripBracketedText(std::string_view text);

}  // namespace kiv
