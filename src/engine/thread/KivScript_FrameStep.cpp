// The frame step of a script thread: actions, play modes, time, the frame
// event, then the statement loop (KivScript_Dispatch.cpp); and the
// per-frame update of the thread's objects.
#include <algorithm>
#include <cstdint>

#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivMainWindow.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "engine/thread/KivScriptTrace.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/widgets/MessageLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv {

namespace {

// Where the system buttons see the pointer in view mode: outside every
// screen, so that none is hovered.
constexpr int32_t kPointerAway = 4096;

const std::string kFrameEvent = "@@OnFrameEvent";
const std::string kFrameEventFirst = "@@!OnFrameEvent";

}  // namespace

void TKivScript::FrameStep(int64_t elapsed, bool statements, bool actions) {
  if (frame_.Count < kCountCap) ++frame_.Count;
  frame_.StatementsRan = false;
  requests_.Code = srNone;
  requests_.Label.clear();

  TKivMainWindow* window = services_.MainWindow;
  if (window && parts_.TransitionLayer && parts_.TransitionLayer->BackgroundColor() != window->Color())
    window->SetColor(parts_.TransitionLayer->BackgroundColor());
  if (TInput* input = services_.Input) {
    input->SetCursorVisible(state_.CursorVisible != 0);
    input->SetCursorHideDelay(state_.CursorHideDelay);
  }
  if (parts_.ObjectManager)
    parts_.ObjectManager->SetNavigationWeights(state_.NavigationWeight1, state_.NavigationWeight2);
  SystemSettings.SkipActive = state_.Mode == smSkip || state_.Mode == smSkipRead;

  // The engine hands on at most 5000 ms a frame.
  const int32_t ms = static_cast<int32_t>(std::clamp<int64_t>(elapsed, 0, 5000));
  if (!statements) {
    int32_t t = ms;
    if (frame_.ElapsedReset > 0) {
      t = 0;
      frame_.ElapsedReset = 0;
    }
    frame_.AccumulatedTime =
        static_cast<int32_t>(std::min<int64_t>(int64_t{frame_.AccumulatedTime} + t, kCountCap));
    if (requests_.Code == srNone && t > 0) FrameUpdate(t);
    if (trace_) [[unlikely]]
      TraceFrameEnd();
    return;
  }

  if (frame_.FreeClickFrames > 0) --frame_.FreeClickFrames;
  int32_t parameter = 0;
  int32_t action = PollSystemKey(parameter);
  // In view mode the scene is shown without its controls: the pointer
  // reaches no object and an action only leaves the mode.
  const bool viewing = state_.Mode == smView;
  CancelPlayModeByAction(action);
  if (actions && !viewing) {
    MouseToObjects();
    CarryOutAction(action, parameter);
  }

  if ((state_.Mode == smView && (state_.LockBits & _lkView)) ||
      (state_.Mode == smAuto && (state_.LockBits & _lkAuto)) ||
      ((state_.Mode == smSkip || state_.Mode == smSkipRead) && (state_.LockBits & _lkSkip)))
    CancelAutoSkip(true);

  AutomaticAdvance();
  ApplyFrameTime(ms);

  RaiseEvent(kFrameEventFirst, kFrameEvent, std::string());
  if (!frame_.ExtraEventLabel.empty()) RaiseEvent(frame_.ExtraEventLabel, std::string(), std::string());

  RunStatements();
  if (SystemSettings.SkipActive) AutoPlayWaitCounter = 0;
  HandOnHeldLabel();
  if (trace_) [[unlikely]]
    TraceFrameEnd();
}

void TKivScript::TraceFrameEnd() {
  if (requests_.Code != srNone) trace_->Request(name_, requests_.Code, requests_.Label);
  trace_->Flush();
}

void TKivScript::HandOnHeldLabel() {
  if (requests_.Code == srNone) return;
  if (requests_.Label.empty()) requests_.Label = requests_.HeldLabel;
  requests_.HeldLabel.clear();
}

void TKivScript::ApplyFrameTime(int32_t elapsed) {
  int64_t t = int64_t{elapsed} + frame_.AccumulatedTime;
  state_.ThreadTime = static_cast<int32_t>(std::min<int64_t>(int64_t{state_.ThreadTime} + t, kCountCap));
  if (frame_.HoldFrames > 0) --frame_.HoldFrames;
  if (frame_.ElapsedReset > 0) {
    frame_.ElapsedReset = 0;
    t = 0;
  }
  frame_.LastTime = static_cast<int32_t>(t);
  t += frame_.TimeDebt;
  frame_.TimeDebt = 0;
  TScriptRoutine* routine = CurrentRoutine();
  // Timer 1 of a time wait and of a sound-time wait is the time to wait
  // for, not a countdown: it stays as it is.
  const bool countdown = routine && routine->WaitKind != wkTime && routine->WaitKind != wkSoundTime;
  if (countdown && routine->Timer1 > 0) {
    routine->Timer1 = static_cast<int32_t>(std::clamp<int64_t>(routine->Timer1 - t, 0, INT32_MAX));
    routine->Timer2 = static_cast<int32_t>(std::clamp<int64_t>(routine->Timer2 - t, 0, INT32_MAX));
  }
  // Objects already moved on by the time gathered in frames without
  // statements; they get only the rest.
  const int64_t update = t - frame_.AccumulatedTime;
  if (requests_.Code == srNone && update > 0)
    FrameUpdate(static_cast<int32_t>(std::min<int64_t>(update, kCountCap)));
  frame_.AccumulatedTime = 0;
  AutoPlayWaitCounter = static_cast<int32_t>(std::max<int64_t>(AutoPlayWaitCounter - t, 0));
  if (routine) frame_.WaitKindAtStart = routine->WaitKind;
}

void TKivScript::FrameUpdate(int32_t ms) {
  if (parts_.ObjectManager && state_.Mode == smView)
    parts_.ObjectManager->DispatchMouse(state_.InputKindMask, 0, kPointerAway, kPointerAway,
                                        kLayersSystemButtons);
  UpdateSystemButtons();
  if (parts_.Camera) parts_.Camera->Advance(ms);
  WaitIconMotion();
  if (parts_.WaitIcons[0]) parts_.WaitIcons[0]->Update(state_.InputKindMask, ms);
  if (parts_.WaitIcons[1]) {
    if (!requests_.PendingEventText.empty()) {
      parts_.WaitIcons[1]->SetMotionByName(requests_.PendingEventText, true);
      requests_.PendingEventText.clear();
    }
    parts_.WaitIcons[1]->Update(state_.InputKindMask, ms);
  }
  if (parts_.ObjectManager) {
    if (parts_.Camera) {
      const TCameraTransform camera = parts_.Camera->Transform();
      parts_.ObjectManager->SetCamera(camera.X, camera.Y, camera.ZoomX, camera.ZoomY, camera.Angle);
    }
    parts_.ObjectManager->UpdateAll(state_.InputKindMask, ms,
                                    state_.Mode == smView ? kLayersSceneNoSysButton : kLayersScene);
  }
  if (parts_.TransitionLayer) parts_.TransitionLayer->Advance(ms);
}

void TKivScript::SetFrameHold(int32_t frames) {
  if (SystemSettings.SkipActive)
    frame_.HoldFrames = 2;
  else
    // The highest count holds as long as it can instead of wrapping to a
    // negative count, which would hold nothing.
    frame_.HoldFrames = frames >= 2 ? (frames < INT32_MAX ? frames + 1 : INT32_MAX) : 2;
}

}  // namespace kiv
