// Waits: the end test of each wait kind in the statement loop, what a click
// does to each, and the motion of the first wait icon.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/MessageLib.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

// Names of the result variables in the game table that the wait tests and click handlers below
// write into.
const char kResultStopInt[] = "ResultStopInt";
const char kResultClkInt[] = "ResultClkInt";
const char kResultBtn[] = "ResultBtn";
const char kResultBtnInt[] = "ResultBtnInt";
const char kResultBtnStr[] = "ResultBtnStr";

}  // namespace

// Scans every object for message windows. A window in msWaitingFull wins at once, whatever its
// place in the list; otherwise any window in msTyping gives wkMessage. With no windows, or no
// object manager, the result is wkNone.
uint8_t TKivScript::MessageWaitKind() const {
  if (!parts_.ObjectManager) return wkNone;
  uint8_t kind = wkNone;
  for (int32_t i = 0; i < parts_.ObjectManager->Count(); ++i) {
    const TKivObjectDataCustom* object = parts_.ObjectManager->Item(i);
    if (object->TypeCode != otMessage) continue;
    const int32_t state = static_cast<const TKivObjectDataMessage*>(object)->Message()->GetState();
    if (state == msWaitingFull) return wkMessageFull;
    if (state == msTyping) kind = wkMessage;
  }
  return kind;
}

// Runs on each pass of the statement loop and ends the routine's wait by setting WaitKind to
// wkNone. A play wait ends on its first test: Timer1 goes to ResultStopInt and a positive Timer2
// is carried over as time debt.
void TKivScript::TestWait(TScriptRoutine& routine) {
  const TSSound* streams = services_.Sound ? services_.Sound->Streams() : nullptr;
  switch (routine.WaitKind) {
    case wkPlay:
      SetIntVariable(kResultStopInt, 0, routine.Timer1);
      routine.Timer1 = 0;
      AddTimeDebt(routine.Timer2);
      routine.Timer2 = 0;
      routine.WaitKind = wkNone;
      break;
    case wkStop:
      // While Timer1 is not 0, each test writes Timer1 into ResultStopInt and calls the callback
      // label, if one is set.
      if (routine.Timer1 == 0) {
        routine.WaitKind = wkNone;
      } else {
        SetIntVariable(kResultStopInt, 0, routine.Timer1);
        // The callback may pop or push routines: copy what it needs first.
        const std::string label = routine.CallbackLabel;
        const std::string argument = routine.CallbackArgument;
        if (!label.empty()) CallEventLabel(label, argument);
      }
      break;
    case wkWait:
    case wkClick:
    case wkButton:
      // These waits end once Timer1 reaches 0. A button wait that ends here clears the three
      // button results, so they hold nothing from an earlier button.
      if (routine.Timer1 == 0) {
        if (routine.WaitKind == wkButton) {
          SetObjVariable(kResultBtn, 0, "");
          SetIntVariable(kResultBtnInt, 0, 0);
          SetStrVariable(kResultBtnStr, 0, "");
        }
        routine.WaitKind = wkNone;
      }
      break;
    case wkTime:
      // Timer1 is a deadline in thread time, not a length: the wait ends once thread time reaches
      // it.
      if (routine.Timer1 <= state_.ThreadTime) routine.WaitKind = wkNone;
      break;
    case wkSoundTime:
      // Ends when there is no stream service, the channel is no longer playing, or its position
      // has reached Timer1 milliseconds.
      if (!streams || streams->GetState(routine.Channel) < kChannelPlaying ||
          streams->GetPositionMs(routine.Channel) >= routine.Timer1)
        routine.WaitKind = wkNone;
      break;
    case wkMessage:
    case wkMessageFull:
      // Re-read on every test, so a typing wait can turn into a full wait and back; it ends when
      // no window types or waits.
      routine.WaitKind = MessageWaitKind();
      break;
    case wkWave:
      if (!streams || streams->GetState(routine.Channel) < kChannelPlaying) routine.WaitKind = wkNone;
      break;
    default:
      routine.WaitKind = wkNone;
      break;
  }
}

// Setting FreeClickFrames to 4 marks the click as unused; each handler that takes the click sets
// it back to 0. A click with a position goes to the system buttons first, and if one takes it the
// wait never sees it.
void TKivScript::HandleClick(int32_t x, int32_t y, bool /*automatic*/) {
  AutoPlayWaitCounter = 0;
  frame_.FreeClickFrames = 4;
  if (x != kNoPosition || y != kNoPosition) {
    if (SystemButtonClick(x, y)) {
      frame_.FreeClickFrames = 0;
      return;
    }
  }
  if (TScriptRoutine* routine = CurrentRoutine()) ClickWait(*routine, x, y);
}

void TKivScript::AddTimeDebt(int32_t ms) {
  // A negative timer is "no limit", not time: it carries nothing over.
  if (ms <= 0) return;
  // Saturating add done in 64 bits: a debt of INT32_MAX - 5 plus 10 ms gives INT32_MAX, not a
  // negative number.
  frame_.TimeDebt = static_cast<int32_t>(std::min<int64_t>(int64_t{frame_.TimeDebt} + ms, INT32_MAX));
}

void TKivScript::ClickWait(TScriptRoutine& routine, int32_t x, int32_t y) {
  const TSSound* streams = services_.Sound ? services_.Sound->Streams() : nullptr;
  switch (routine.WaitKind) {
    case wkStop:
      // The click goes to the buttons, but the stop wait itself does not end here.
      if (parts_.ObjectManager && parts_.ObjectManager->ClickAt(state_.InputKindMask, x, y, kLayersButtons))
        frame_.FreeClickFrames = 0;
      break;
    case wkClick:
      if (routine.Timer2 > 0) AddTimeDebt(routine.Timer2);
      // Timer1 is reported before it is zeroed, so the script sees its value at the moment of the
      // click.
      SetIntVariable(kResultClkInt, 0, routine.Timer1);
      routine.Timer1 = 0;
      routine.Timer2 = 0;
      routine.WaitKind = wkNone;
      frame_.FreeClickFrames = 0;
      break;
    case wkTime:
      SetIntVariable(kResultClkInt, 0, state_.ThreadTime);
      // Without a jump label the click is only reported and the time wait goes on.
      ClickJump(routine);
      break;
    case wkSoundTime:
      SetIntVariable(kResultClkInt, 0, streams ? streams->GetPositionMs(routine.Channel) : 0);
      ClickJump(routine);
      break;
    case wkMessage:
    case wkMessageFull:
      // The message windows advance their text on the click.
      if (parts_.ObjectManager) parts_.ObjectManager->ClickAt(state_.InputKindMask, x, y, kLayersMessages);
      frame_.FreeClickFrames = 0;
      break;
    case wkButton: {
      TKivObjectDataCustom* hit =
          parts_.ObjectManager ? parts_.ObjectManager->ClickAt(state_.InputKindMask, x, y, kLayersButtons)
                               : nullptr;
      // Any object hit takes the click, but only a button or system button ends the wait and fills
      // ResultBtn with its name and its user values.
      if (!hit) break;
      frame_.FreeClickFrames = 0;
      if (hit->TypeCode != otButton && hit->TypeCode != otSysButton) break;
      const TButtonLib* button = static_cast<TKivObjectDataButton*>(hit)->Button();
      SetObjVariable(kResultBtn, 0, hit->Name());
      for (int32_t i = 0; i < TImageLib::kUserCount; ++i) {
        SetIntVariable(kResultBtnInt, i, button->UserInt(i));
        SetStrVariable(kResultBtnStr, i, button->UserText(i));
      }
      routine.WaitKind = wkNone;
      break;
    }
    case wkWave:
      // A click ends a wave wait at once.
      routine.WaitKind = wkNone;
      frame_.FreeClickFrames = 0;
      break;
    default:
      break;  // no wait, \wait and \play: the click is left for the script
  }
}

void TKivScript::ClickJump(TScriptRoutine& routine) {
  if (routine.JumpLabel.empty()) return;
  // The label is copied out of the routine before the jump is run, as for the stop wait's
  // callback.
  const std::string label = routine.JumpLabel;
  routine.WaitKind = wkNone;
  frame_.FreeClickFrames = 0;
  ExecuteLine("\\jmp,\"" + label + "\"");
}

// With no current routine the kind is wkNone, so the click case only reads Timer1 when a routine
// exists. Example: a click wait with Timer1 below 0 gives "*OnAuto" in auto mode, but with a timer
// it gives "*Default". A name the icon lacks also falls back to "*Default".
std::string TKivScript::WaitIconMotionName(TImageLib& icon) const {
  const TScriptRoutine* routine = CurrentRoutine();
  const uint8_t kind = routine ? routine->WaitKind : uint8_t{wkNone};
  const char* motion = nullptr;
  switch (kind) {
    case wkWait:
      if (state_.Mode == smNormal) motion = "*OnWait";
      break;
    case wkClick:
      if (routine->Timer1 < 0)
        motion = state_.Mode == smNormal ? "*OnClick" : state_.Mode == smAuto ? "*OnAuto" : nullptr;
      break;
    case wkMessage:
      if (state_.Mode == smNormal) motion = "*OnMessage";
      break;
    case wkMessageFull:
      motion = state_.Mode == smNormal ? "*OnScroll" : state_.Mode == smAuto ? "*OnAuto" : nullptr;
      break;
    case wkButton:
      motion = "*OnButton";
      break;
    case wkWave:
      if (state_.Mode == smNormal) motion = "*OnWave";
      break;
    default:
      break;
  }
  if (!motion || icon.FindMotion(motion) < 0) motion = "*Default";
  return motion;
}

void TKivScript::WaitIconMotion() {
  // Only the first wait icon is moved; nothing happens when it is absent.
  if (TImageLib* icon = parts_.WaitIcons[0].get()) icon->SetMotionByName(WaitIconMotionName(*icon), false);
}

}  // namespace kiv
