// Commands of plug-in objects (type 35): handed to the library instance the
// object holds.
#include "engine/commands/PluginCommands.h"
#include "engine/eval/KivReturnValue.h"
#include "engine/thread/KivObjectCommands.h"
#include "objects/types/KivObjectDataDLLObject.h"
#include "objects/uScriptObjectDLL.h"

namespace kiv {

namespace {

// The library's answers.
constexpr int32_t kNotTaken = 0;
// Any other nonzero answer takes the command but leaves the results alone; only this answer clears
// them and copies the parameter slots back.
constexpr int32_t kTakenWithResults = 2;

void Operate(TCommandContext& context) {
  // Only an object whose type code is otPlugin and which holds an instance takes the command; any
  // other context declines it.
  TScriptObjectClass* instance = context.Object && context.Object->TypeCode == otPlugin
                                     ? static_cast<TKivObjectDataDLLObject&>(*context.Object).Instance()
                                     : nullptr;
  if (!instance) {
    context.Taken = false;
    return;
  }
  OperatePlugin(context, *instance);
}

}  // namespace

void OperatePlugin(TCommandContext& context, TScriptObjectClass& instance) {
  TScriptObjectParams params;
  // Argument slot+1 fills slot slot, with both the integer and the text of its evaluated value; an
  // absent argument leaves its slot untouched.
  for (int32_t slot = 0; slot < TScriptObjectParams::kSlotCount; ++slot) {
    const size_t k = static_cast<size_t>(slot) + 1;
    if (!HasCommandArgument(context, k)) continue;
    TReturnValue value;
    ValueArgument(context, k, value);
    params.SetInteger(slot, value.IntValue);
    params.SetText(slot, value.StrValue);
  }
  // Argument 0 is the command word itself, so the library dispatches on it.
  const int32_t answer = instance.Operate(CommandArgument(context, 0), params);
  if (answer == kNotTaken) {
    context.Taken = false;
    return;
  }
  if (answer != kTakenWithResults) return;
  BeginQuery(context);
  for (int32_t slot = 0; slot < TScriptObjectParams::kSlotCount; ++slot) {
    // Only nonzero integers and nonempty texts are copied, so a slot holding 0 or an empty text
    // keeps its cleared result.
    if (const int32_t integer = params.Integer(slot); integer != 0) SetResultInt(context, slot, integer);
    if (const std::string text = params.Text(slot); !text.empty()) SetResultStr(context, slot, text);
  }
}

extern constinit const TCommandTable kPluginCommands = TCommandTable(Operate);

}  // namespace kiv
