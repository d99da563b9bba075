// Whether a script thread can go without its statement frames for a while:
// the thread's part of the engine's rest mode.
#pragma once
#include <cstdint>
#include <limits>

namespace kiv {

class TKivGraphic;
class TKivScript;

// No deadline: nothing ends on its own.
constexpr int64_t kRestForever = std::numeric_limits<int64_t>::max();

// The frames of Interval ms that may pass before something due in Ms
// happens: that frame itself must run (0 when it is the next one).
int64_t FramesBefore(int64_t Ms, int64_t Interval);

// How many of the thread's next frames would only move its time on: no
// statement would run, no wait end, no object, icon, camera or transition
// change, nothing be raised. 0 when the next frame may change something;
// kRestForever when only input can.
int64_t ThreadRestFrames(TKivScript& Thread, int64_t Interval);

// Whether the transition layer stands still (live, frozen, or a colour
// fade whose time is up).
bool TransitionAtRest(const TKivGraphic& Layer);

}  // namespace kiv
