// Rest mode of the frame loop: while the scene and the scripts stand still,
// the window thread sleeps until input or the next deadline instead of
// drawing the same frame again, and steps the frames it slept through
// without drawing them when it wakes.
#include <algorithm>
#include <utility>

#include "engine/app/KivSystemLib.h"
#include "engine/app/KivThreadRest.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "objects/input/uInputDevice.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace kiv {

namespace {

// The caption is rewritten once this many ms have passed.
constexpr int32_t kCaptionPeriod = 1000;
// A rest wakes at least this often, so that anything no deadline covers
// (a window that never sends its wake-up) is seen within a second.
constexpr int64_t kLongestWait = 1000;
// The frames drawn after input before the next rest.
constexpr int32_t kSettleFrames = 20;

// Whether the caption's form has a value that may differ at the next
// rewrite ("%%%fps", "%%%limit", "%%%cpu").
bool CaptionHasValues(const std::string& form) {
  return form.find("%%%") != std::string::npos;
}

}  // namespace

int64_t TKivSystem::RestFrames(int64_t interval) {
  if (!RestEnabled || interval <= 0) return 0;
  if (FrameState != fsGameThread && FrameState != fsSystemThread) return 0;
  // Input may take a few frames to show (a hover look that follows the
  // pointer): after it the frames are drawn for a while before a rest.
  if (settleFrames_ > 0) {
    --settleFrames_;
    return 0;
  }
  if (StopMode != stNone || !Active || ErrorPending) return 0;
  // Skip mode draws every tenth frame; interlaced frames draw half the rows
  // each.
  if (SystemSettings.SkipActive || SystemSettings.Interlace == 1) return 0;
  TKivScript* thread = CurrentThread();
  if (!thread) return 0;
  int64_t frames = ThreadRestFrames(*thread, interval);
  auto until = [&](int64_t ms) { frames = std::min(frames, FramesBefore(ms, interval)); };
  if (frames > 0 && Input) {
    const int32_t quiet = Input->QuietMs();
    if (quiet >= 0) until(quiet);
  }
  if (frames > 0 && CaptionHasValues(SystemSettings.FormCaption)) until(kCaptionPeriod + 1 - CaptionTime);
  return frames;
}

uint64_t TKivSystem::RestEventCount() const {
  const platform::TWindow* window = mainWindow_ ? mainWindow_->InputWindow() : nullptr;
  return window ? window->EventCount() : 0;
}

bool TKivSystem::Rest(int64_t interval) {
  // The scene may have changed since the drawn frame found the rest (a
  // window event handled in between): it must rest still.
  const int64_t budget = std::exchange(restFrames_, 0);
  if (budget <= 0 || interval <= 0) return false;
  // Input handled after the drawn frame (the main loop handles waiting
  // events before each frame, so a click may already have been taken off
  // the queue and be waiting in the key table) is read by a drawn frame
  // now, not after the rest.
  if (RestEventCount() != restEvents_) {
    settleFrames_ = kSettleFrames;
    return false;
  }
  const int64_t frames = std::min(budget, RestFrames(interval));
  if (frames <= 0) return false;
  // Up to the last frame that may go undrawn (the one after it is drawn),
  // and never longer at a time than kLongestWait or the window's own timers
  // allow: the window thread then comes back to them and rests on.
  const int64_t longest = RestLimitMs >= 0 ? std::min(RestLimitMs, kLongestWait) : kLongestWait;
  const int64_t span = std::min(frames, std::max<int64_t>(longest / interval, 1));
  const int64_t wait = LastFrameTime + span * interval - clock_.Now();
  bool input = false;
  if (wait > 0) {
    platform::TWindow* window = mainWindow_ ? mainWindow_->InputWindow() : nullptr;
    if (window)
      input = window->WaitEvent(static_cast<uint32_t>(wait));
    else
      platform::Sleep(static_cast<uint32_t>(wait));
  }
  const int64_t due = std::min((clock_.Now() - LastFrameTime) / interval, frames);
  for (int64_t i = 0; i < due; ++i) StepUndrawnFrame(interval);
  // Without input the rest goes on to the end the drawn frame found; input
  // is read by the next frame, drawn at its time.
  if (!input)
    restFrames_ = frames - due;
  else
    settleFrames_ = kSettleFrames;
  return true;
}

}  // namespace kiv
