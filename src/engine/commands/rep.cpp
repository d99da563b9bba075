// Commands of the "rep" object: the replacement rules and line texts of the
// target thread's reader. Patterns, replacements and line texts may be
// written verbatim in braces ("{a, b}"), so that expressions full of
// commas, quotes and backslashes need no escaping; any other argument is
// evaluated and its text taken.
#include <algorithm>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptStack.h"

namespace kiv {

namespace {

TReturnValue Evaluate(TKivScript& thread, std::string_view argument) {
  TReturnValue value;
  if (thread.Evaluator) {
    // The current call level: the routines on the call stack less one.
    const int level = thread.CallStack ? std::max(thread.CallStack->Count() - 1, 0) : 0;
    thread.Evaluator->Evaluate(argument, level, value);
  }
  return value;
}

const std::string& Arg(const TCommandContext& context, size_t k) {
  static const std::string empty;
  return k < context.Args.size() ? context.Args[k] : empty;
}

// The raw text of a verbatim argument, else the argument's value as text.
std::string TextOrVerbatim(TCommandContext& context, size_t k) {
  std::string text;
  if (VerbatimText(Arg(context, k), text)) return text;
  return Evaluate(context.Thread, Arg(context, k)).StrValue;
}

// The reader of the target thread: the parent's while the thread works on
// its parent's objects.
TKivReader* TargetReader(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TKivScript* target = thread.ParentObjects != 0 ? thread.ParentThread() : &thread;
  return target->Reader.get();
}

void AddRule(TCommandContext& context) {
  const std::string pattern = TextOrVerbatim(context, 1);
  const std::string replacement = TextOrVerbatim(context, 2);
  const int32_t kind = Evaluate(context.Thread, Arg(context, 3)).IntValue;
  if (TKivReader* reader = TargetReader(context)) reader->AddRule(pattern, replacement, kind);
}

void DeleteRule(TCommandContext& context) {
  const std::string pattern = TextOrVerbatim(context, 1);
  if (TKivReader* reader = TargetReader(context)) reader->RemoveRule(pattern);
}

void ClearRules(TCommandContext& context) {
  if (TKivReader* reader = TargetReader(context)) reader->ClearRules();
}

void SetTextLinePrefix(TCommandContext& context) {
  const std::string text = TextOrVerbatim(context, 1);
  if (TKivReader* reader = TargetReader(context)) reader->SetTextLinePrefix(text);
}

void SetEmptyLineText(TCommandContext& context) {
  const std::string text = TextOrVerbatim(context, 1);
  if (TKivReader* reader = TargetReader(context)) reader->SetEmptyLinePrefix(text);
}

void Lock(TCommandContext& context) {
  const int32_t locked = Evaluate(context.Thread, Arg(context, 1)).IntValue;
  if (TKivReader* reader = TargetReader(context)) reader->SetRulesEnabled(locked == 0);
}

void QueryLock(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  thread.ClearResults();
  const TKivReader* reader = TargetReader(context);
  thread.SetIntVariable("ResultInt", 0, reader && !reader->RulesEnabled() ? 1 : 0);
}

constexpr TCommandRow kRows[] = {
    {"a", AddRule},           {"d", DeleteRule}, {"i", ClearRules},  {"et", SetTextLinePrefix},
    {"nt", SetEmptyLineText}, {"lk", Lock},      {"?lk", QueryLock},
};

}  // namespace

extern constinit const TCommandTable kRepCommands = CommandTable<kRows>();

}  // namespace kiv
