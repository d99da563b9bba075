// The frame loop of the engine object: pacing, the frame state machine, the
// running thread's frame and the request it leaves, the stop and error
// screens and the frame-rate caption.
#include <algorithm>
#include <cstdio>

#include "engine/app/KivSystemLib.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Replace.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/input/uInputDevice.h"
#include "platform/clock.h"

namespace kiv {

namespace {

constexpr int64_t kMaxElapsed = 5000;
constexpr uint32_t kFrameCounterWrap = 16777215;
// The error screen lists this many of the run's error lines.
constexpr size_t kErrorScreenLines = 21;

using frame_texts::kErrorTitle;
using frame_texts::kPositionLabel;
using frame_texts::kStopTitle;

}  // namespace

int64_t FrameIntervalFor(int32_t fpsLimit, bool skipActive, uint8_t stopMode) {
  if (stopMode != stNone) return 100;
  if (skipActive) return 10;
  int64_t interval = 1000 / std::max<int32_t>(fpsLimit, 10);
  if (fpsLimit < 10) interval = 100;
  if (fpsLimit > 100) interval = 10;
  return interval;
}

std::string FrameCaption(const std::string& form, int32_t fpsLimit, int64_t elapsed, int32_t averageWork) {
  const int64_t fps = std::min<int64_t>(fpsLimit, 1000 / std::max<int64_t>(elapsed, 1));
  // A limit outside the settings form's 10..100 would divide by zero.
  const int64_t frameBudget = 1000 / std::clamp<int32_t>(fpsLimit, 10, 100);
  const int64_t cpu = std::min<int64_t>(int64_t{averageWork} * 100 / frameBudget, 100);
  std::string caption = StringReplaceAllIgnoreCase(form, "%%%fps", std::to_string(fps));
  caption = StringReplaceAllIgnoreCase(caption, "%%%limit", std::to_string(fpsLimit));
  return StringReplaceAllIgnoreCase(caption, "%%%cpu", std::to_string(cpu));
}

int64_t TKivSystem::FrameInterval() const {
  return FrameIntervalFor(SystemSettings.FPSLimit, SystemSettings.SkipActive, StopMode);
}

int64_t TKivSystem::WaitFrame(int64_t interval) {
  // One sleep to the boundary itself (repeated only should it end early):
  // the frame starts within the clock's wake-up latency of it, and a frame
  // with nothing to do wakes the program once.
  for (;;) {
    const int64_t remaining = interval + LastFrameTime - clock_.Now();
    if (remaining <= 0 || remaining > kMaxElapsed) break;
    platform::SleepUntil(clock_.LastRaw() + static_cast<uint32_t>(std::min<int64_t>(remaining, 1000)));
  }
  const int64_t now = clock_.Now();
  const int64_t elapsed = std::clamp<int64_t>(now - LastFrameTime, 1, kMaxElapsed);
  LastFrameTime = now;
  return elapsed;
}

uint8_t TKivSystem::RunFrame() {
  // After a rest the window's events are handled first: the frame that
  // reads them comes with the next call.
  if (Rest(FrameInterval())) return FrameState;
  const int64_t elapsed = WaitFrame(FrameInterval());
  const int64_t frameStart = LastFrameTime;
  if (frameLog_) frameLog_->BeginFrame();
  if (ErrorPending) StopMode = stScriptError;
  if ((FrameState == fsConfig || StopMode != stNone) && !(mainWindow_ && mainWindow_->IsActiveWindow())) return 0;
  if (!Active) return 0;
  // Interlaced drawing writes the other half of the rows in the next frame.
  ToggleFrameParity();
  RunStateHandler(elapsed);
  if (StopMode != stNone) {
    UpdateInput();
    LastFrameTime = clock_.Now();
    CurrentThread()->DrawScene(SystemSettings.Interlace == 1, true, 65535);
    Present(false);
    if (StopMode == stScriptError) ErrorPending = false;
    DrawStatusScreen();
  }
  const uint8_t result = FrameState;
  ++FramesInState;
  const int32_t work = static_cast<int32_t>(clock_.Now() - frameStart);
  AverageWork = (AverageWork + work) / 2;
  UpdateCaption(elapsed, work);
  restFrames_ = RestFrames(FrameInterval());
  if (frameLog_) frameLog_->EndFrame();
  return result;
}

void TKivSystem::StepUndrawnFrame(int64_t interval) {
  // What a frame does that frame skipping drops, and the frame's counts; it
  // takes no time of its own.
  ToggleFrameParity();
  CurrentThread()->FrameStep(interval, false, false);
  FrameCounter = (FrameCounter + 1) % kFrameCounterWrap;
  ++FramesInState;
  AverageWork /= 2;
  UpdateCaption(interval, 0);
  LastFrameTime += interval;
}

void TKivSystem::UpdateCaption(int64_t elapsed, int32_t work) {
  CaptionTime += static_cast<int32_t>(elapsed);
  if (CaptionTime <= 1000) return;
  if (mainWindow_)
    mainWindow_->SetCaption(FrameCaption(SystemSettings.FormCaption, SystemSettings.FPSLimit, elapsed, AverageWork));
  CaptionTime = 0;
  AverageWork = work;
}

std::vector<std::string> TKivSystem::StatusLines() const {
  std::vector<std::string> lines;
  if (StopMode == stStopped) {
    lines.push_back(kStopTitle);
    lines.push_back(kPositionLabel + CurrentThread()->PositionText());
  } else if (StopMode == stScriptError) {
    lines.push_back(kErrorTitle);
    const std::vector<std::string> errors = ErrorLogLines();
    for (size_t i = 0; i < errors.size() && i < kErrorScreenLines; ++i) lines.push_back(errors[i]);
  }
  return lines;
}

void TKivSystem::DrawStatusScreen() {
  if (!mainWindow_) return;
  const std::vector<std::string> lines = StatusLines();
  std::vector<TStatusText> texts;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The title at y 100; the position at 150, or the error lines from 150
    // on, 12 pixels apart.
    const int32_t y = i == 0 ? 100 : 150 + 12 * static_cast<int32_t>(i - 1);
    texts.push_back({20, y, lines[i]});
  }
  mainWindow_->DrawStatusTexts(texts);
}

void TKivSystem::RunStateHandler(int64_t elapsed) {
  switch (FrameState) {
    case fsExitQuestion: StateExitQuestion(); break;
    case fsExit: StateExit(); break;
    case fsResetQuestion: StateResetQuestion(); break;
    case fsGameThread:
    case fsSystemThread: StateRun(elapsed); break;
    case fsMenu: StateMenu(elapsed); break;
    case fsLog: StateLog(elapsed); break;
    case fsSave: StateFileSelect(elapsed, 0); break;
    case fsLoad: StateFileSelect(elapsed, 1); break;
    case fsConfig: StateConfig(); break;
    default: break;
  }
}

bool TKivSystem::IsSkippedFrame() const {
  const int32_t n = SystemSettings.ScriptFrameSkip;
  return n >= 1 && FrameCounter % static_cast<uint32_t>(std::min(n, 9) + 1) > 0;
}

void TKivSystem::StateRun(int64_t elapsed) {
  if (StopMode != stNone) return;
  TKivScript* thread = CurrentThread();
  // A frame that frame skipping drops runs no statements and polls no input;
  // the thread only counts its time.
  if (IsSkippedFrame() && !SystemSettings.SkipActive) {
    thread->FrameStep(elapsed, false, false);
  } else {
    UpdateInput();
    thread->FrameStep(elapsed, true, true);
  }
  FrameCounter = (FrameCounter + 1) % kFrameCounterWrap;
  thread->DrawScene(SystemSettings.Interlace == 1, true, 65535);
  if (thread->Requests().Code == srNone) {
    Present(false);
    return;
  }
  DoRequest(*thread);
  InvalidateThread(CurrentThread());
}

void TKivSystem::DoRequest(TKivScript& thread) {
  const uint8_t request = thread.Requests().Code;
  const bool labelFirst = request != srResetToLabel && request != srEnterSystemThread &&
                          request != srLeaveSystemThread && request != srStop;
  if (request >= srExit && request <= srStop && labelFirst && JumpToRequestLabel(thread.Requests().Label))
    return;
  switch (request) {
    case srExit: SetState(fsExit); break;
    case srExitQuestion: SetState(fsExitQuestion); break;
    case srMenu: SetState(fsMenu); break;
    case srLog: SetState(fsLog); break;
    case srScreenMode:
      if (ScreenModeOwner) ScreenModeOwner->ToggleFullScreen();
      break;
    case srResetQuestion: SetState(fsResetQuestion); break;
    case srResetToLabel: ResetToThreadLabel(); break;
    case srSave: SetState(fsSave); break;
    case srLoad: SetState(fsLoad); break;
    case srConfig: SetState(fsConfig, -1); break;
    case srViewMode: ToggleViewMode(); break;
    case srAutoMode: ToggleAutoMode(); break;
    case srSkipMode: ToggleSkipMode(); break;
    case srLogSkipMode: ToggleLogSkipMode(); break;
    case srQuickSave: QuickSave(); break;
    case srQuickLoad: QuickLoad(); break;
    case srSelectLoad: SelectLoad(); break;
    case srConfigLast: SetState(fsConfig, 1); break;
    case srConfigFirst: SetState(fsConfig, 2); break;
    case srSceneReturn: SceneReturn(); break;
    case srEnterSystemThread: EnterSystemThread(thread.Requests().Label); break;
    case srLeaveSystemThread: LeaveSystemThread(); break;
    case srMinimize: Minimize(); break;
    case srStop: StopMode = stStopped; break;
    default: break;
  }
}

}  // namespace kiv
