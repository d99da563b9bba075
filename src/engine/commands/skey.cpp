// Commands of the "skey" object: the target thread's key bindings (a key
// query bound to a system action word) and their lock.
#include <string>

#include "engine/thread/KivObjectCommands.h"
#include "objects/input/KivSystemKey.h"

namespace kiv {

namespace skey_commands {
namespace {

TKivSystemKey* Bindings(TCommandContext& context) {
  return KeyBindingsOf(TargetThread(context));
}

// A key query bound already keeps its binding.
void Bind(TCommandContext& context) {
  const int32_t query = IntArgument(context, 1);
  const std::string action = TextArgument(context, 2);
  const std::string text = TextArgument(context, 3);
  const int32_t parameter = IntArgument(context, 4);
  if (TKivSystemKey* keys = Bindings(context)) keys->Add(query, action, text, std::to_string(parameter), "");
}

void Unbind(TCommandContext& context) {
  const int32_t query = IntArgument(context, 1);
  if (TKivSystemKey* keys = Bindings(context)) keys->Remove(query);
}

// Also unlocks.
void Clear(TCommandContext& context) {
  if (TKivSystemKey* keys = Bindings(context)) keys->Clear();
}

void Lock(TCommandContext& context) {
  const bool locked = IntArgument(context, 1) == 1;
  if (TKivSystemKey* keys = Bindings(context)) keys->Locked = locked ? 1 : 0;
}

void QueryLock(TCommandContext& context) {
  BeginQuery(context);
  const TKivSystemKey* keys = Bindings(context);
  SetResultInt(context, 0, keys && keys->Locked ? 1 : 0);
}

constexpr TCommandRow kRows[] = {
    {"a", Bind}, {"d", Unbind}, {"i", Clear}, {"lk", Lock}, {"?lk", QueryLock},
};

}  // namespace
}  // namespace skey_commands

extern constinit const TCommandTable kSystemKeyCommands = CommandTable<skey_commands::kRows>();

}  // namespace kiv
