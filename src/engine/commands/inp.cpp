// Commands of the "inp" object: the engine's keyboard and mouse device (key
// tests in the key-query form, the keys in a state, the cursor, synthetic
// keys, the wheel), the target thread's cursor settings, pad and tab
// navigation and navigation weights, the pending click, and the last
// clicked button or changed scroll bar.
//
// Without a device the key tests fail, the lists are empty and the cursor
// reads 0, 0.
#include <charconv>
#include <string>
#include <vector>

#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/input/uInputDevice.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataScrollBar.h"

namespace kiv {

namespace inp_commands {
namespace {

// The most key queries "kl" answers.
constexpr size_t kMaxListedKeys = 16;

TInput* Device(TCommandContext& context) {
  return context.Thread.Services().Input;
}

// The integer arguments from argument 1 up to the first empty one.
std::vector<int32_t> LeadingIntArguments(TCommandContext& context) {
  std::vector<int32_t> values;
  for (size_t k = 1; HasCommandArgument(context, k); ++k) values.push_back(IntArgument(context, k));
  return values;
}

void TestKeys(TCommandContext& context) {
  const std::vector<int32_t> queries = LeadingIntArguments(context);
  BeginQuery(context);
  TInput* input = Device(context);
  bool any = false;
  if (input)
    for (const int32_t query : queries) any = any || input->TestKey(query);
  SetResultInt(context, 0, any ? 1 : 0);
}

void ListKeys(TCommandContext& context) {
  const std::vector<int32_t> states = LeadingIntArguments(context);
  BeginQuery(context);
  const TInput* input = Device(context);
  if (!input) return;
  std::vector<int32_t> keys;
  for (const int32_t state : states) {
    for (const std::string& text : input->GetPressedKeys(state)) {
      if (keys.size() == kMaxListedKeys) break;
      int32_t value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      keys.push_back(value);
    }
  }
  for (size_t i = 0; i < keys.size(); ++i) SetResultInt(context, static_cast<int32_t>(i), keys[i]);
}

// The device posts the key to this program's own window only, and lets go
// of the modifiers it pressed for it.
void SendKey(TCommandContext& context) {
  const int32_t query = IntArgument(context, 1);
  if (TInput* input = Device(context)) input->SendKey(query);
}

void QueryCursor(TCommandContext& context) {
  BeginQuery(context);
  const TInput* input = Device(context);
  SetResultInt(context, 0, input ? input->CursorX : 0);
  SetResultInt(context, 1, input ? input->CursorY : 0);
}

void SetCursor(TCommandContext& context) {
  const int32_t x = IntArgument(context, 1);
  const int32_t y = IntArgument(context, 2);
  if (TInput* input = Device(context)) input->SetCursorPos(x, y);
}

void QueryWheel(TCommandContext& context) {
  BeginQuery(context);
  const TInput* input = Device(context);
  SetResultInt(context, 0, input ? input->WheelDelta : 0);
}

// The frame step hands both to the device every frame.
void CursorVisible(TCommandContext& context) {
  TargetThread(context).State().CursorVisible = IntArgument(context, 1) == 1 ? 1 : 0;
}

void CursorHideDelay(TCommandContext& context) {
  TargetThread(context).State().CursorHideDelay = IntArgument(context, 1);
}

// Moves the navigation point from the cursor by a pad direction or by tab
// order, then puts the cursor there.
void Navigate(TCommandContext& context) {
  const std::string direction = SjisAsciiLowerCase(TextArgument(context, 1));
  struct TPad {
    const char* word;
    int32_t dx, dy;
  };
  static constexpr TPad kPads[] = {{"up", 0, -1}, {"down", 0, 1}, {"left", -1, 0}, {"right", 1, 0}};
  struct TTab {
    const char* word;
    int32_t step;
  };
  static constexpr TTab kTabs[] = {
      {"tabnext", 1}, {"tabprev", -1}, {"tab100next", 100}, {"tab100prev", -100}};

  TKivScript& target = TargetThread(context);
  TInput* input = Device(context);
  TKivObjectManager* manager = target.Parts().ObjectManager.get();
  if (!input || !manager) return;
  int32_t x = input->CursorX;
  int32_t y = input->CursorY;
  const int32_t w = SystemSettings.ScreenWidth;
  const int32_t h = SystemSettings.ScreenHeight;
  bool moved = false;
  for (const TPad& pad : kPads) {
    if (direction != pad.word) continue;
    manager->NavigatePad(x, y, pad.dx, pad.dy, w, h, target.State().InputKindMask, x, y);
    moved = true;
  }
  for (const TTab& tab : kTabs) {
    if (direction != tab.word) continue;
    manager->NavigateTab(x, y, tab.step, w, h, target.State().InputKindMask, x, y);
    moved = true;
  }
  if (moved) input->SetCursorPos(x, y);
}

// The frame step hands them to the object manager every frame, which
// raises weights below 1.
void NavigationWeights(TCommandContext& context) {
  const int32_t a = IntArgument(context, 1);
  const int32_t b = IntArgument(context, 2);
  TKivScript& target = TargetThread(context);
  target.State().NavigationWeight1 = a;
  target.State().NavigationWeight2 = b;
}

void QueryNavigationWeights(TCommandContext& context) {
  BeginQuery(context);
  const TKivScript& target = TargetThread(context);
  SetResultInt(context, 0, target.State().NavigationWeight1);
  SetResultInt(context, 1, target.State().NavigationWeight2);
}

// A click no object or wait took; asking keeps it for this frame only.
// Asking when there is none leaves none: the counter is lowered to 1, never
// raised, so that a second question in the same frame finds no click that
// was never made.
void QueryFreeClick(TCommandContext& context) {
  BeginQuery(context);
  TKivScript& target = TargetThread(context);
  const bool pending = target.Frame().FreeClickFrames >= 1;
  SetResultInt(context, 0, pending ? 1 : 0);
  if (pending) target.Frame().FreeClickFrames = 1;
}

// The name, four user integers and four user texts of a widget as results.
template <class TWidget>
void SetUserResults(TCommandContext& context, const std::string& name, const TWidget& widget) {
  context.Thread.Results().SetObjVariable("ResultObj", 0, name);
  for (int32_t i = 0; i < 4; ++i) {
    SetResultInt(context, i, widget.UserInt(i));
    SetResultStr(context, i, widget.UserText(i));
  }
}

void LastClickedButton(TCommandContext& context) {
  BeginQuery(context);
  const TKivObjectManager* manager = TargetThread(context).Parts().ObjectManager.get();
  if (!manager) return;
  for (int32_t i = 0; i < manager->Count(); ++i) {
    TKivObjectDataCustom* object = manager->Item(i);
    if (!object || object->TypeCode != otButton) continue;
    TButtonLib* button = static_cast<TKivObjectDataButton*>(object)->Button();
    if (!button || button->ClickMarker() <= 0) continue;
    button->ClearClickMarker();
    SetUserResults(context, object->Name(), *button);
    return;
  }
}

void LastChangedScrollBar(TCommandContext& context) {
  BeginQuery(context);
  const TKivObjectManager* manager = TargetThread(context).Parts().ObjectManager.get();
  if (!manager) return;
  for (int32_t i = 0; i < manager->Count(); ++i) {
    TKivObjectDataCustom* object = manager->Item(i);
    if (!object || object->TypeCode != otScrollBar) continue;
    TImageScrollBar* bar = static_cast<TKivObjectDataScrollBar*>(object)->Bar();
    if (!bar || bar->State().ChangeMarker <= 0) continue;
    bar->ClearChangeMarker();
    SetUserResults(context, object->Name(), *bar);
    return;
  }
}

constexpr TCommandRow kRows[] = {
    {"k", TestKeys},
    {"kl", ListKeys},
    {"sk", SendKey},
    {"mp", QueryCursor},
    {"smp", SetCursor},
    {"mw", QueryWheel},
    {"ms", CursorVisible},
    {"mh", CursorHideDelay},
    {"bs", Navigate},
    {"bsv", NavigationWeights},
    {"?bsv", QueryNavigationWeights},
    {"sc", QueryFreeClick},
    {"gbc", LastClickedButton},
    {"gsc", LastChangedScrollBar},
};

}  // namespace
}  // namespace inp_commands

extern constinit const TCommandTable kInputCommands = CommandTable<inp_commands::kRows>();

}  // namespace kiv
