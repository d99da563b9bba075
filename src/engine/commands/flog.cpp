// Commands of the "flog" object: the running thread's folder prefixes of the
// file-use log and its stop flag, and the engine's file-use log itself
// (shared by both threads).
//
// A prefix is stored lower-cased and cut to kPrefixBytes at a character
// boundary; "d" lowers and cuts its argument the same way, so that it finds
// the prefixes "a" stored.
#include <string>

#include "engine/reader/KivReplaceRules.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/input/KivLabelLog.h"

namespace kiv {

namespace flog_commands {
namespace {

// The bytes of a prefix slot of the saved state, less its length byte.
constexpr size_t kPrefixBytes = 15;

std::string StoredPrefix(TCommandContext& context) {
  return CutSjisText(SjisLowerCase(TextArgument(context, 1)), kPrefixBytes);
}

// Into the first free slot; nothing when all are used.
void AddPrefix(TCommandContext& context) {
  const std::string prefix = StoredPrefix(context);
  for (std::string& slot : LogSwitchesOf(context.Thread).FileUsePrefixes)
    if (slot.empty()) {
      slot = prefix;
      return;
    }
}

void RemovePrefix(TCommandContext& context) {
  const std::string prefix = StoredPrefix(context);
  if (prefix.empty()) return;
  for (std::string& slot : LogSwitchesOf(context.Thread).FileUsePrefixes)
    if (slot == prefix) slot.clear();
}

void Reset(TCommandContext& context) {
  for (std::string& slot : LogSwitchesOf(context.Thread).FileUsePrefixes) slot.clear();
  LogSwitchesOf(context.Thread).FileUseOff = 0;
}

// The count is stored whatever was there.
void SetCount(TCommandContext& context) {
  const std::string file = TextArgument(context, 1);
  const int32_t count = IntArgument(context, 2);
  if (TLabelLog* log = ServicesOf(context.Thread).FileUseLog) log->SetValue(file, count, true);
}

void QueryCount(TCommandContext& context) {
  const std::string file = SjisLowerCase(TextArgument(context, 1));
  BeginQuery(context);
  TLabelLog* log = ServicesOf(context.Thread).FileUseLog;
  SetResultInt(context, 0, log ? log->GetValue(file) : -1);
}

void ClearCounts(TCommandContext& context) {
  if (TLabelLog* log = ServicesOf(context.Thread).FileUseLog) log->Clear();
}

void Stop(TCommandContext& context) {
  LogSwitchesOf(context.Thread).FileUseOff = IntArgument(context, 1) == 1 ? 1 : 0;
}

void QueryStop(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, LogSwitchesOf(context.Thread).FileUseOff ? 1 : 0);
}

constexpr TCommandRow kRows[] = {
    {"a", AddPrefix},       {"d", RemovePrefix}, {"i", Reset}, {"s", SetCount},
    {"g", QueryCount},      {"cc", ClearCounts}, {"lk", Stop}, {"?lk", QueryStop},
};

}  // namespace
}  // namespace flog_commands

extern constinit const TCommandTable kFileLogCommands = CommandTable<flog_commands::kRows>();

}  // namespace kiv
