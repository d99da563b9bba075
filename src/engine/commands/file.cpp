// Commands of the "file" object: a key=value text file of the game's data,
// read into the object's own store and asked for values and lines.
#include <string>

#include "engine/eval/KivNumberText.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/ErrorLogLib.h"
#include "objects/KivFileIO.h"
#include "objects/types/KivObjectDataFile.h"

namespace kiv {

namespace file_commands {
namespace {

TFileIOLib& File(TCommandContext& context) {
  return *static_cast<TKivObjectDataFile&>(*context.Object).File();
}

// Reads the file the running thread resolves the name to; the store keeps
// what it held when that fails.
void Load(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  const std::string resolved = ResolvedFileOf(context.Thread, name, true);
  if (resolved.empty() || !File(context).LoadFile(resolved))
    LogError(std::string(command_texts::kDataLoadFailed) + name);
}

void QueryFileName(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, File(context).FileName());
}

void QueryCount(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, File(context).Count());
}

void AnswerText(TCommandContext& context, const std::string& text) {
  BeginQuery(context);
  SetResultStr(context, 0, text);
  SetResultInt(context, 0, DecimalToIntDef(text, 0));
}

void QueryValue(TCommandContext& context) {
  const std::string key = TextArgument(context, 1);
  AnswerText(context, File(context).GetValue(key));
}

void QueryLine(TCommandContext& context) {
  const int32_t index = IntArgument(context, 1);
  AnswerText(context, File(context).GetLine(index));
}

void Clear(TCommandContext& context) {
  File(context).Clear();
}

constexpr TCommandRow kRows[] = {
    {"l", Load}, {"?l", QueryFileName}, {"c", QueryCount}, {"g", QueryValue}, {"gl", QueryLine}, {"i", Clear},
};

}  // namespace
}  // namespace file_commands

extern constinit const TCommandTable kFileCommands = CommandTable<file_commands::kRows>();

}  // namespace kiv
