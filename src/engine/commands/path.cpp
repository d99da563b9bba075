// Commands of the "path" object: the search folders of the target thread's
// path resolver (the parent's while the thread works on its parent's
// objects) and its lock flag.
#include "engine/thread/KivObjectCommands.h"
#include "objects/input/KivPath.h"

namespace kiv {

namespace path_commands {
namespace {

TKivPath* TargetPath(TCommandContext& context) {
  return PathOf(TargetThread(context));
}

// With a backslash put at its end when it has none; a folder listed
// already (in any letter case) is not listed twice.
void AddFolder(TCommandContext& context) {
  const std::string folder = TextArgument(context, 1);
  if (TKivPath* path = TargetPath(context)) path->AddFolder(folder);
}

// The listed folder equal to the text in any letter case; no backslash is
// added, so the text ends with one to match.
void RemoveFolder(TCommandContext& context) {
  const std::string folder = TextArgument(context, 1);
  if (TKivPath* path = TargetPath(context)) path->Remove(folder);
}

void Clear(TCommandContext& context) {
  if (TKivPath* path = TargetPath(context)) path->Clear();
}

void Lock(TCommandContext& context) {
  const bool locked = IntArgument(context, 1) == 1;
  if (TKivPath* path = TargetPath(context)) path->Locked = locked ? 1 : 0;
}

void QueryLock(TCommandContext& context) {
  BeginQuery(context);
  const TKivPath* path = TargetPath(context);
  SetResultInt(context, 0, path && path->Locked ? 1 : 0);
}

constexpr TCommandRow kRows[] = {
    {"a", AddFolder}, {"d", RemoveFolder}, {"i", Clear}, {"lk", Lock}, {"?lk", QueryLock},
};

}  // namespace
}  // namespace path_commands

extern constinit const TCommandTable kPathCommands = CommandTable<path_commands::kRows>();

}  // namespace kiv
