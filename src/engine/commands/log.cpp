// Commands of the "log" object: the message log (the pages message windows
// committed, newest first) as scripts write and read it. "t" stores its
// speaker, text and voice file as written in the statement; "o" evaluates
// them.
#include <cstdint>
#include <string>

#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "objects/widgets/KivLogdataLib.h"

namespace kiv {

namespace log_commands {
namespace {

TKivLogData* Log(TCommandContext& context) {
  return ServicesOf(TargetThread(context)).LogData;
}

// An entry with an empty text is not stored.
void AddEntry(TCommandContext& context, const std::string& name, const std::string& text,
              const std::string& voice) {
  const int32_t volume = IntArgument(context, 4);
  const int32_t agc = IntArgument(context, 5);
  if (TKivLogData* log = Log(context)) log->Add(text, name, voice, 0, 0, volume, agc);
}

void AddWritten(TCommandContext& context) {
  AddEntry(context, CommandArgument(context, 1), CommandArgument(context, 2), CommandArgument(context, 3));
}

void AddEvaluated(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  const std::string text = TextArgument(context, 2);
  const std::string voice = TextArgument(context, 3);
  AddEntry(context, name, text, voice);
}

void Clear(TCommandContext& context) {
  if (TKivLogData* log = Log(context)) log->Clear();
}

void QueryCount(TCommandContext& context) {
  BeginQuery(context);
  const TKivLogData* log = Log(context);
  SetResultInt(context, 0, log ? log->Count() : 0);
}

// Entry n back from the newest; out of range, empty texts and 0.
void QueryEntry(TCommandContext& context) {
  const int32_t n = IntArgument(context, 1);
  BeginQuery(context);
  const TKivLogData* log = Log(context);
  if (!log) return;
  SetResultStr(context, 0, log->GetName(n));
  SetResultStr(context, 1, log->GetText(n));
  SetResultStr(context, 2, log->GetVoice(n));
  SetResultInt(context, 0, log->GetVolume(n));
  SetResultInt(context, 1, log->GetAgc(n));
}

constexpr TCommandRow kRows[] = {
    {"t", AddWritten}, {"o", AddEvaluated}, {"i", Clear}, {"?c", QueryCount}, {"?o", QueryEntry},
};

}  // namespace
}  // namespace log_commands

extern constinit const TCommandTable kLogCommands = CommandTable<log_commands::kRows>();

}  // namespace kiv
