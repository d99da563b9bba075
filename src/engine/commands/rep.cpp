// Commands of the "rep" object: the replacement rules and line texts of the
// target thread's reader. Patterns, replacements and line texts may be
// written verbatim in braces ("{a, b}"), so that expressions full of
// commas, quotes and backslashes need no escaping; any other argument is
// evaluated and its text taken.
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivObjectCommands.h"

namespace kiv {

namespace rep_commands {
namespace {

void AddRule(TCommandContext& context) {
  const std::string pattern = VerbatimOrTextArgument(context, 1);
  const std::string replacement = VerbatimOrTextArgument(context, 2);
  const int32_t kind = IntArgument(context, 3);
  if (TKivReader* reader = TargetReader(context)) reader->AddRule(pattern, replacement, kind);
}

void DeleteRule(TCommandContext& context) {
  const std::string pattern = VerbatimOrTextArgument(context, 1);
  if (TKivReader* reader = TargetReader(context)) reader->RemoveRule(pattern);
}

void ClearRules(TCommandContext& context) {
  if (TKivReader* reader = TargetReader(context)) reader->ClearRules();
}

void SetTextLinePrefix(TCommandContext& context) {
  const std::string text = VerbatimOrTextArgument(context, 1);
  if (TKivReader* reader = TargetReader(context)) reader->SetTextLinePrefix(text);
}

void SetEmptyLineText(TCommandContext& context) {
  const std::string text = VerbatimOrTextArgument(context, 1);
  if (TKivReader* reader = TargetReader(context)) reader->SetEmptyLinePrefix(text);
}

void Lock(TCommandContext& context) {
  const int32_t locked = IntArgument(context, 1);
  if (TKivReader* reader = TargetReader(context)) reader->SetRulesEnabled(locked == 0);
}

void QueryLock(TCommandContext& context) {
  BeginQuery(context);
  const TKivReader* reader = TargetReader(context);
  SetResultInt(context, 0, reader && !reader->RulesEnabled() ? 1 : 0);
}

constexpr TCommandRow kRows[] = {
    {"a", AddRule},           {"d", DeleteRule}, {"i", ClearRules},  {"et", SetTextLinePrefix},
    {"nt", SetEmptyLineText}, {"lk", Lock},      {"?lk", QueryLock},
};

}  // namespace
}  // namespace rep_commands

extern constinit const TCommandTable kRepCommands = CommandTable<rep_commands::kRows>();

}  // namespace kiv
