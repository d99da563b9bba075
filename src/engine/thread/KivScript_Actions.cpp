// System actions: key bindings become actions, actions become clicks,
// requests for the engine and navigation moves; the play modes and what
// ends them; automatic advance in the auto and skip modes.
#include <string>

#include "engine/eval/KivNumberText.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/widgets/MessageLib.h"
#include "objects/input/KivSystemKey.h"
#include "objects/input/uInputDevice.h"
#include "objects/manager/uKivObjectManager.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

// One entry of the word table: ActionCode compares the lower-cased key-binding word with `word`,
// so each word here must be written in lower case or it can never match.
struct TActionWord {
  const char* word;
  int32_t action;
};

// ActionCode scans this table in order and returns the first match.
constexpr TActionWord kActionWords[] = {
    {"click", saClick},
    {"keyclick", saKeyClick},
    {"skipclick", saSkipClick},
    {"menu", saMenu},
    {"log", saLog},
    {"screen", saScreen},
    {"reset", saReset},
    {"exit", saExit},
    {"load", saLoad},
    {"save", saSave},
    {"view", saView},
    {"config", saConfig},
    {"minimize", saMinimize},
    {"auto", saAuto},
    {"skip", saSkip},
    {"logskip", saLogSkip},
    {"sceneskipload", saSceneSkipLoad},
    {"sceneskipnoload", saSceneSkipNoLoad},
    {"quicksave", saQuickSave},
    {"quickload", saQuickLoad},
    {"selectload", saSelectLoad},
    {"scenereturn", saSceneReturn},
    {"selectleft", saSelectLeft},
    {"selectright", saSelectRight},
    {"selectup", saSelectUp},
    {"selectdown", saSelectDown},
    {"selecttabnext", saSelectTabNext},
    {"selecttabprev", saSelectTabPrev},
    {"selecttab100next", saSelectTab100Next},
    {"selecttab100prev", saSelectTab100Prev},
    {"custom", saCustom},
};

// The actions that leave a request for the engine: the lock bit that blocks
// each and the request.
struct TActionRequest {
  // The action code that CarryOutAction matches when its switch does not handle the action.
  int32_t action;
  // If this bit is set in state_.LockBits, the action leaves no request.
  uint32_t lock;
  // Stored in requests_.Code when the lock bit is clear.
  uint8_t request;
};

// Some actions share a lock. For example, saExit is blocked by _lkReset, the quick and select
// loads by _lkLoad, and saLogSkip by _lkSkip. An action in neither this table nor CarryOutAction's
// switch leaves requests_.Code unchanged.
constexpr TActionRequest kActionRequests[] = {
    {saMenu, _lkMenu, srMenu},
    {saLog, _lkLog, srLog},
    {saScreen, _lkScreen, srScreenMode},
    {saReset, _lkReset, srResetQuestion},
    {saExit, _lkReset, srExitQuestion},
    {saLoad, _lkLoad, srLoad},
    {saSave, _lkSave, srSave},
    {saView, _lkView, srViewMode},
    {saConfig, _lkConfig, srConfig},
    {saMinimize, _lkMinimize, srMinimize},
    {saAuto, _lkAuto, srAutoMode},
    {saSkip, _lkSkip, srSkipMode},
    {saLogSkip, _lkSkip, srLogSkipMode},
    {saQuickSave, _lkSave, srQuickSave},
    {saQuickLoad, _lkLoad, srQuickLoad},
    {saSelectLoad, _lkLoad, srSelectLoad},
    {saSceneReturn, _lkJump, srSceneReturn},
};

// Shift state bit of the left mouse button.
constexpr uint8_t kShiftLeftButton = 8;
// The key query "left mouse button down".
constexpr int32_t kLeftButtonDown = 0x40001;

}  // namespace

// For example, "Menu" lowers to "menu" and gives saMenu; an unknown or empty word gives saNone.
int32_t ActionCode(std::string_view word) {
  const std::string lower = SjisLowerCase(word);
  for (const TActionWord& entry : kActionWords)
    if (lower == entry.word) return entry.action;
  return saNone;
}

int32_t TKivScript::PollSystemKey(int32_t& parameter) {
  // Reset first so that a caller sees 0 when no binding has triggered.
  parameter = 0;
  const TSystemKeyData* binding = parts_.KeyBindings ? parts_.KeyBindings->FindTriggered() : nullptr;
  if (!binding) return saNone;
  // The binding's text goes to requests_.Label even when its word turns out to be unknown.
  requests_.Label = binding->Text;
  // A parameter that is not a decimal number gives 0.
  parameter = DecimalToIntDef(binding->Parameter, 0);
  return ActionCode(binding->ActionWord);
}

void TKivScript::CancelAutoSkip(bool force) {
  // Unforced calls end the play mode only under the old auto-cancel setting; forced calls always
  // end it.
  if (!force && !SystemSettings.OldPlayModeAutoCancel) return;
  state_.Mode = smNormal;
  SystemSettings.SkipActive = false;
}

bool TKivScript::ViewAllowed() {
  return (state_.LockBits & _lkView) == 0;
}
bool TKivScript::AutoAllowed() {
  return (state_.LockBits & _lkAuto) == 0;
}

bool TKivScript::SkipAllowedUnread() {
  const TScriptRoutine* routine = CurrentRoutine();
  // Skipping is refused while the current routine waits on a button or _lkSkip is set. With no
  // routine, only the lock counts.
  return (!routine || routine->WaitKind != wkButton) && (state_.LockBits & _lkSkip) == 0;
}

bool TKivScript::SkipAllowed() {
  // The skip mode that stops at unread text also needs the current text to be in the read-text
  // log.
  return SkipAllowedUnread() && IsTextRead();
}

// Sets `action` to saNone when the action was used up ending a mode. Under the new setting, only
// view mode is ended, and the action is swallowed. Under the old setting, view and skip modes
// swallow the action. Auto mode ends on any non-click action, but that action still runs; clicks
// leave auto running.
void TKivScript::CancelPlayModeByAction(int32_t& action) {
  if (action == saNone) return;
  if (!SystemSettings.OldPlayModeAutoCancel) {
    if (state_.Mode == smView) {
      CancelAutoSkip(true);
      action = saNone;
    }
    return;
  }
  if (state_.Mode == smView || state_.Mode == smSkip || state_.Mode == smSkipRead) {
    CancelAutoSkip(true);
    action = saNone;
  } else if (state_.Mode == smAuto && action != saClick && action != saKeyClick && action != saSkipClick) {
    CancelAutoSkip(true);
  }
}

void TKivScript::MouseToObjects() {
  TInput* input = services_.Input;
  if (!input || !parts_.ObjectManager) return;
  // With the left button down, the objects get shift state 8; otherwise they get 0.
  const uint8_t shift = input->TestKey(kLeftButtonDown) ? kShiftLeftButton : 0;
  const int32_t x = input->CursorX;
  const int32_t y = input->CursorY;
  parts_.ObjectManager->DispatchMouse(state_.InputKindMask, shift, x, y, kLayersSystemPointer);
  const TScriptRoutine* routine = CurrentRoutine();
  // Script pointer layers get the mouse only while the routine waits on stop or a button; the
  // system pointer layers always get it.
  if (routine && (routine->WaitKind == wkStop || routine->WaitKind == wkButton))
    parts_.ObjectManager->DispatchMouse(state_.InputKindMask, shift, x, y, kLayersPointer);
}

void TKivScript::CarryOutAction(int32_t action, int32_t parameter) {
  TInput* input = services_.Input;
  switch (action) {
    case saClick:
      // A mouse click carries the cursor position when there is an input device. Key clicks and
      // skip clicks never carry a position.
      if (input)
        HandleClick(input->CursorX, input->CursorY, false);
      else
        HandleClick(kNoPosition, kNoPosition, false);
      return;
    case saKeyClick:
      HandleClick(kNoPosition, kNoPosition, false);
      return;
    case saSkipClick:
      HandleClick(kNoPosition, kNoPosition, false);
      // Set after the click, so the click itself runs before skipping becomes active.
      SystemSettings.SkipActive = true;
      return;
    case saSelectLeft:
      NavigatePad(-1, 0);
      return;
    case saSelectRight:
      NavigatePad(1, 0);
      return;
    case saSelectUp:
      NavigatePad(0, -1);
      return;
    case saSelectDown:
      NavigatePad(0, 1);
      return;
    case saSelectTabNext:
      SelectTab(1);
      return;
    case saSelectTabPrev:
      SelectTab(-1);
      return;
    case saSelectTab100Next:
      SelectTab(100);
      return;
    case saSelectTab100Prev:
      SelectTab(-100);
      return;
    case saCustom:
      // The parameter acts as a bit mask against CustomLockMask. For example, parameter 2 is
      // blocked by mask 3 but passes under mask 1.
      if ((state_.CustomLockMask & static_cast<uint32_t>(parameter)) == 0)
        requests_.Code = srEnterSystemThread;
      return;
    default:
      break;
  }
  // The first entry for the action decides. A locked action returns without a request.
  for (const TActionRequest& entry : kActionRequests) {
    if (entry.action != action) continue;
    if ((state_.LockBits & entry.lock) == 0) requests_.Code = entry.request;
    return;
  }
}

void TKivScript::NavigatePad(int32_t dx, int32_t dy) {
  TInput* input = services_.Input;
  if (!input || !parts_.ObjectManager) return;
  int32_t x = input->CursorX;
  int32_t y = input->CursorY;
  // x and y go in as the current cursor and come back as the new position, which then moves the
  // cursor.
  parts_.ObjectManager->NavigatePad(x, y, dx, dy, SystemSettings.ScreenWidth, SystemSettings.ScreenHeight,
                                    state_.InputKindMask, x, y);
  input->SetCursorPos(x, y);
}

void TKivScript::SelectTab(int32_t delta) {
  TInput* input = services_.Input;
  if (!input || !parts_.ObjectManager) return;
  int32_t x = input->CursorX;
  int32_t y = input->CursorY;
  // The delta is ±1 for a tab step or ±100 for the hundred-step actions. The output is read back
  // into x and y, as in NavigatePad.
  parts_.ObjectManager->NavigateTab(x, y, delta, SystemSettings.ScreenWidth, SystemSettings.ScreenHeight,
                                    state_.InputKindMask, x, y);
  input->SetCursorPos(x, y);
}

bool TKivScript::VoicePlaying() const {
  const TSSound* streams = services_.Sound ? services_.Sound->Streams() : nullptr;
  if (!streams) return false;
  // True as soon as any voice-type channel is playing or in a later state. Without a sound service
  // or streams, the result is false.
  for (int32_t channel = 0; channel < streams->ChannelCount(); ++channel)
    if (streams->GetType(channel) == kSoundTypeVoice && streams->GetState(channel) >= kChannelPlaying)
      return true;
  return false;
}

void TKivScript::AutomaticAdvance() {
  const TScriptRoutine* routine = CurrentRoutine();
  if (!routine) return;
  const uint8_t kind = routine->WaitKind;
  bool advance = false;
  // Auto mode advances only when the wait counter is 0, the routine waits on a click or a full
  // message, Timer1 is below 1 and no voice plays.
  if (state_.Mode == smAuto)
    advance = AutoPlayWaitCounter == 0 && (kind == wkClick || kind == wkMessageFull) && routine->Timer1 < 1 &&
              !VoicePlaying();
  else if (state_.Mode == smSkip || state_.Mode == smSkipRead)
    advance = kind != wkNone && kind != wkPlay && kind != wkStop;
  // The advance is a click with no position; its last argument is true, unlike every action's
  // click.
  if (advance) HandleClick(kNoPosition, kNoPosition, true);
}

}  // namespace kiv
