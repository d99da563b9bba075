#include "engine/app/KivThreadRest.h"

#include <algorithm>
#include <string>

#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

namespace {

// The labels the thread calls at every statement frame when a script has
// them.
const char* const kFrameEventLabels[] = {"@@!OnFrameEvent", "@@OnFrameEvent"};

bool SomeMessageWaitsFull(const TKivObjectManager& Objects) {
  for (int32_t i = 0; i < Objects.Count(); ++i) {
    const TKivObjectDataCustom* object = Objects.Item(i);
    if (object->TypeCode == otMessage &&
        static_cast<const TKivObjectDataMessage*>(object)->Message()->GetState() == msWaitingFull)
      return true;
  }
  return false;
}

// The frames the current routine's wait lets pass; 0 for a wait that acts
// every frame or ends at the next test (and for running statements).
int64_t WaitRestFrames(const TKivScript& Thread, const TScriptRoutine& Routine, int64_t Interval) {
  switch (Routine.WaitKind) {
    case wkWait:
    case wkClick:
    case wkButton:
      // A countdown ends the frame its timer reaches 0; below 0 only input
      // ends it.
      if (Routine.Timer1 < 0) return kRestForever;
      return FramesBefore(int64_t{Routine.Timer1} - Thread.Frame().AccumulatedTime, Interval);
    case wkTime:
      return FramesBefore(
          int64_t{Routine.Timer1} - Thread.State().ThreadTime - Thread.Frame().AccumulatedTime, Interval);
    case wkMessageFull:
      return Thread.Parts().ObjectManager && SomeMessageWaitsFull(*Thread.Parts().ObjectManager)
                 ? kRestForever
                 : 0;
    default:
      // Sound waits follow a channel the sound thread plays; the stop wait
      // calls its label each frame; no wait runs statements.
      return 0;
  }
}

}  // namespace

int64_t FramesBefore(int64_t Ms, int64_t Interval) {
  if (Ms <= 0 || Interval <= 0) return 0;
  return (Ms + Interval - 1) / Interval - 1;
}

bool TransitionAtRest(const TKivGraphic& Layer) {
  const TKivGraphicState& s = Layer.State();
  if (s.Afterimage) return false;
  switch (s.Mode) {
    case gmLive:
    case gmFrozen:
      return true;
    case gmColorFade:
      // A colour left over the scene stays; a clear one ends the fade.
      return s.Elapsed >= s.Duration && (s.Color >> 24) != 0;
    default:
      return false;
  }
}

int64_t ThreadRestFrames(TKivScript& Thread, int64_t Interval) {
  TKivScript& t = Thread;
  if (t.Requests().Code != srNone || t.State().Mode != smNormal) return 0;
  // Counters that run out frame by frame, time owed to the next frame, and
  // events waiting to be raised.
  if (t.Frame().HoldFrames > 0 || t.Frame().FreeClickFrames > 0 || t.Frame().TimeDebt != 0 ||
      t.Frame().ElapsedReset > 0)
    return 0;
  if (!t.Requests().PendingEventText.empty() || !t.Frame().ExtraEventLabel.empty()) return 0;
  // What the statements of this frame changed may show only in the next.
  if (t.Frame().StatementsRan) return 0;
  if (!t.Parts().Reader || !t.Parts().CallStack) return 0;
  for (const char* label : kFrameEventLabels)
    if (t.Parts().Reader->FindLabel(label) >= 0) return 0;
  const TScriptRoutine* routine = t.CurrentRoutine();
  if (!routine) return 0;
  const int64_t frames = WaitRestFrames(t, *routine, Interval);
  if (frames == 0) return 0;

  if (t.Actions().VideoPlaying()) return 0;
  if (t.Parts().Camera && t.Parts().Camera->Elapsed < t.Parts().Camera->Duration) return 0;
  if (t.Parts().TransitionLayer && !TransitionAtRest(*t.Parts().TransitionLayer)) return 0;
  // The first wait icon takes up the motion of a wait the statements just
  // began only in the next frame's update: that frame must be drawn.
  if (TImageLib* icon = t.Parts().WaitIcons[0].get()) {
    const int32_t next = icon->FindMotion(t.WaitIconMotionName(*icon));
    if (next >= 0 && next != icon->GetMotion()) return 0;
  }
  for (const auto& icon : t.Parts().WaitIcons)
    if (icon && !icon->AtRest()) return 0;
  if (t.Parts().ObjectManager)
    for (int32_t i = 0; i < t.Parts().ObjectManager->Count(); ++i)
      if (!t.Parts().ObjectManager->Item(i)->AtRest()) return 0;
  return frames;
}

}  // namespace kiv
