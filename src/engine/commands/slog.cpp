// Commands of the "slog" object: the engine's read-text log (shared by both
// threads; a key is a script file and label name, its value the highest
// line read) and the running thread's stop flag, which keeps the log from
// growing while it is set.
#include <string>

#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/input/KivLabelLog.h"

namespace kiv {

namespace slog_commands {
namespace {

// The line is stored whatever was there.
void SetLine(TCommandContext& context) {
  const std::string key = TextArgument(context, 1);
  const int32_t line = IntArgument(context, 2);
  if (TLabelLog* log = ServicesOf(context.Thread).ReadTextLog) log->SetValue(key, line, true);
}

void QueryLine(TCommandContext& context) {
  const std::string key = SjisLowerCase(TextArgument(context, 1));
  BeginQuery(context);
  TLabelLog* log = ServicesOf(context.Thread).ReadTextLog;
  SetResultInt(context, 0, log ? log->GetValue(key) : -1);
}

void QueryRead(TCommandContext& context) {
  const bool read = IsTextRead(context.Thread);
  BeginQuery(context);
  SetResultInt(context, 0, read ? 1 : 0);
}

void ClearLog(TCommandContext& context) {
  if (TLabelLog* log = ServicesOf(context.Thread).ReadTextLog) log->Clear();
}

void Stop(TCommandContext& context) {
  LogSwitchesOf(context.Thread).ReadTextOff = IntArgument(context, 1) == 1 ? 1 : 0;
}

void Resume(TCommandContext& context) {
  LogSwitchesOf(context.Thread).ReadTextOff = 0;
}

void QueryStop(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, LogSwitchesOf(context.Thread).ReadTextOff ? 1 : 0);
}

constexpr TCommandRow kRows[] = {
    {"s", SetLine},   {"g", QueryLine}, {"k", QueryRead},      {"cc", ClearLog},
    {"lk", Stop},     {"i", Resume},    {"?lk", QueryStop},
};

}  // namespace
}  // namespace slog_commands

extern constinit const TCommandTable kSkipLogCommands = CommandTable<slog_commands::kRows>();

}  // namespace kiv
