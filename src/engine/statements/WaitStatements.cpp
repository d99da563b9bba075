// The waits: each statement only sets the wait kind, timers, channel and
// labels of the current routine; the frame step tests and ends the waits.
// Timers are milliseconds, -1 meaning no time limit.
#include <algorithm>
#include <cstdint>

#include "engine/statements/GeneralStatementGroups.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/SystemConfigLib.h"
#include "objects/widgets/MessageLib.h"
#include "sound/uSoundLib.h"

namespace kiv::general {

namespace {

const char kResultClkInt[] = "ResultClkInt";

// A time of 0 means no limit.
int32_t LimitOrEndless(int32_t ms) {
  return ms == 0 ? -1 : ms;
}

// The innermost routine that waits in \stop or \play; null when none.
TScriptRoutine* StoppedRoutine(TKivScript& thread) {
  if (!thread.Parts().CallStack) return nullptr;
  for (int32_t i = thread.Parts().CallStack->Count() - 1; i >= 0; --i) {
    TScriptRoutine* routine = thread.Parts().CallStack->Routine(i);
    if (routine->WaitKind == wkPlay || routine->WaitKind == wkStop) return routine;
  }
  return nullptr;
}

}  // namespace

// \time: waits until the thread time reaches the given ms; without an
// argument it starts the thread time again from 0. A click during the wait
// jumps to the label.
void Time(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  thread.Results().SetIntVariable(kResultClkInt, 0, 0);
  if (CommandArgument(context, 1).empty()) {
    thread.State().ThreadTime = 0;
    return;
  }
  TScriptRoutine* routine = thread.CurrentRoutine();
  const int32_t ms = IntArgument(context, 1);
  const std::string label = CommandArgument(context, 3).empty()
                                ? std::string()
                                : thread.Control().ResolveLabelArgument(CommandArgument(context, 3));
  if (!routine) return;
  routine->Timer1 = ms;
  routine->JumpLabel = label;
  routine->WaitKind = wkTime;
}

// \sndt: waits until a stream channel stops or reaches the given ms; a
// channel past the last waits on the last.
void SoundTime(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  thread.Results().SetIntVariable(kResultClkInt, 0, 0);
  int32_t channel = IntArgument(context, 1);
  const int32_t ms = IntArgument(context, 2);
  const std::string label = CommandArgument(context, 3).empty()
                                ? std::string()
                                : thread.Control().ResolveLabelArgument(CommandArgument(context, 3));
  const TSSound* streams = thread.Services().Sound ? thread.Services().Sound->Streams() : nullptr;
  if (streams && streams->ChannelCount() > 0) channel = std::min(channel, streams->ChannelCount() - 1);
  TScriptRoutine* routine = thread.CurrentRoutine();
  if (!routine) return;
  routine->Channel = channel;
  routine->Timer1 = ms;
  routine->JumpLabel = label;
  routine->WaitKind = wkSoundTime;
}

// \btn: waits for a button click, for at most the given ms (0: no limit).
void Button(TCommandContext& context) {
  const int32_t ms = IntArgument(context, 1);
  TScriptRoutine* routine = context.Thread.CurrentRoutine();
  if (!routine) return;
  routine->Timer1 = LimitOrEndless(ms);
  routine->WaitKind = wkButton;
}

// \wav: waits until the stream channel stops.
void Wave(TCommandContext& context) {
  const int32_t channel = IntArgument(context, 1);
  TScriptRoutine* routine = context.Thread.CurrentRoutine();
  if (!routine) return;
  routine->Channel = channel;
  routine->WaitKind = wkWave;
}

// \msg: waits until the message windows stop typing.
void Message(TCommandContext& context) {
  if (TScriptRoutine* routine = context.Thread.CurrentRoutine()) routine->WaitKind = wkMessage;
}

// \stop,label,ms,ms2: the routine stops, calling the label on each pass,
// for ms (0: until \play); without a label it puts back into \stop the
// routine that \play released.
void Stop(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  if (CommandArgument(context, 1).empty()) {
    if (TScriptRoutine* routine = StoppedRoutine(thread)) routine->WaitKind = wkStop;
    return;
  }
  const std::string label = thread.Control().ResolveLabelArgument(CommandArgument(context, 1));
  const int32_t timer1 = LimitOrEndless(IntArgument(context, 2));
  const int32_t timer2 = CommandArgument(context, 3).empty() ? timer1 : IntArgument(context, 3);
  TScriptRoutine* routine = thread.CurrentRoutine();
  if (!routine) return;
  routine->CallbackLabel = label;
  routine->Timer1 = timer1;
  routine->Timer2 = timer2;
  routine->WaitKind = wkStop;
}

// \play: the \stop wait of the innermost stopped routine ends at the next
// pass.
void Play(TCommandContext& context) {
  if (TScriptRoutine* routine = StoppedRoutine(context.Thread)) routine->WaitKind = wkPlay;
}

// \wait: waits the given ms of frame time; 0 or less does not wait.
void Wait(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  thread.Results().SetIntVariable(kResultClkInt, 0, 0);
  const int32_t ms = IntArgument(context, 1);
  TScriptRoutine* routine = thread.CurrentRoutine();
  if (!routine) return;
  routine->Timer1 = ms;
  if (ms > 0) routine->WaitKind = wkWait;
}

// \clk,ms,ms2,label: waits for a click, for at most ms (0: no limit, and
// auto mode waits its click time first). A click adds ms2 (or ms) less the
// time waited to the next frame.
void Click(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  thread.Results().SetIntVariable(kResultClkInt, 0, 0);
  int32_t timer1 = IntArgument(context, 1);
  if (timer1 == 0) {
    timer1 = -1;
    AutoPlayWaitCounter = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{AutoPlayWaitCounter} + SystemSettings.AutoPlayClickTime, 0, INT32_MAX));
  }
  const int32_t timer2 = CommandArgument(context, 2).empty() ? timer1 : IntArgument(context, 2);
  const std::string label = CommandArgument(context, 3).empty()
                                ? std::string()
                                : thread.Control().ResolveLabelArgument(CommandArgument(context, 3));
  TScriptRoutine* routine = thread.CurrentRoutine();
  if (!routine) return;
  routine->WaitKind = wkClick;
  routine->Timer1 = timer1;
  routine->Timer2 = timer2;
  routine->JumpLabel = label;
}

// \draw,,n: statements pause for the next frames.
void Draw(TCommandContext& context) {
  context.Thread.Actions().SetFrameHold(IntArgument(context, 2));
}

// \zero: the elapsed time of the next frame is not counted.
void Zero(TCommandContext& context) {
  context.Thread.Frame().ElapsedReset = 2;
}

}  // namespace kiv::general
