// What every modal dialog a script opens ("dlg", "dlgs") is wrapped in. The
// dialog stays above the game window (full screen or not); whatever the
// player did to the game window meanwhile is dropped when it closes, the
// input device is reset so that the click that closed the dialog is not
// taken as game input, and the next frame counts no elapsed time.
#pragma once
#include <utility>

#include "engine/thread/KivCommandTable.h"

namespace kiv {

void AfterScriptDialog(TCommandContext& context);

// Runs `show` (the dialog), then AfterScriptDialog; `show`'s answer.
template <class F>
auto RunScriptDialog(TCommandContext& context, F&& show) {
  auto answer = std::forward<F>(show)();
  AfterScriptDialog(context);
  return answer;
}

}  // namespace kiv
