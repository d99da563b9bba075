// Commands of the buttons ("btn", "sbtn"): the button set, offered what the
// image and message sets declined. It sets and reads the checked and locked
// states, clicks the button as the player would, and reports a recent
// click.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptState.h"
#include "objects/widgets/ButtonLib.h"

namespace kiv {

namespace btn_commands {
namespace {

using TButtonHandler = void (*)(TCommandContext&, TButtonLib&);

// Runs H on the context's button; a context without one declines the
// command. Queries (Query) clear the results first.
template <TButtonHandler H, bool Query = false>
void OnButton(TCommandContext& context) {
  TImageLib* widget = ImageWidgetOf(context);
  TButtonLib* button = widget ? dynamic_cast<TButtonLib*>(widget) : nullptr;
  if (!button) {
    context.Taken = false;
    return;
  }
  if (Query) BeginQuery(context);
  H(context, *button);
}

// Only the low 8 bits of the state count (256 clears it).
uint8_t StateArgument(TCommandContext& context) {
  return static_cast<uint8_t>(IntArgument(context, 1) & 0xFF);
}

void Check(TCommandContext& c, TButtonLib& b) {
  b.SetChecked(StateArgument(c));
}

void Lock(TCommandContext& c, TButtonLib& b) {
  b.SetLocked(StateArgument(c));
}

// A click at the button's click point, with the thread's input kinds: an
// enabled, unlocked button that takes those kinds and is hit there plays
// its click motion, reports the click and calls its click hook.
int32_t Sum(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

void Click(TCommandContext& c, TButtonLib& b) {
  const TImageState& s = b.State();
  b.Click(StateOf(TargetThread(c)).InputKindMask, Sum(s.X, s.ClickX), Sum(s.Y, s.ClickY));
}

void QueryChecked(TCommandContext& c, TButtonLib& b) {
  if (b.IsChecked()) SetResultInt(c, 0, 1);
}

void QueryLocked(TCommandContext& c, TButtonLib& b) {
  if (b.IsLocked()) SetResultInt(c, 0, 1);
}

// A click still reported answers 1; once asked, it stays reported only
// until the button's next update.
void QueryClicked(TCommandContext& c, TButtonLib& b) {
  if (b.ClickMarker() < 1) return;
  SetResultInt(c, 0, 1);
  b.SetClickMarker(1);
}

constexpr TCommandRow kRows[] = {
    {"ck", OnButton<Check>},
    {"lk", OnButton<Lock>},
    {"bc", OnButton<Click>},
    {"?ck", OnButton<QueryChecked, true>},
    {"?lk", OnButton<QueryLocked, true>},
    {"?bc", OnButton<QueryClicked, true>},
};

}  // namespace
}  // namespace btn_commands

extern constinit const TCommandTable kButtonCommands = CommandTable<btn_commands::kRows>();

}  // namespace kiv
