// Commands of the "dat" object: saving and loading games, and the small
// operations on the save files of "SaveData\". Saves and loads act on the
// target thread; the results go to the running thread.
#include <string>

#include "engine/save/KivSaveData.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "objects/KivFileIO.h"
#include "platform/files.h"

namespace kiv {

namespace dat_commands {
namespace {

std::string SavePath(const std::string& fileName) {
  return std::string(TKivScript::kSaveFolder) + "\\" + fileName;
}

uint32_t Seed() {
  return static_cast<uint32_t>(SystemSettings.CodeKey);
}

// Whether a script may write the save file of that name; a name that leads
// out of the program folder, or that is too long, is refused with a logged
// error.
bool MayWrite(const std::string& fileName) {
  return ScriptMayWriteOrLog(SavePath(fileName), save_texts::kSaveOutsideRefused,
                             save_texts::kSaveNameTooLong, fileName);
}

void Answer(TCommandContext& context, bool ok) {
  BeginQuery(context);
  SetResultInt(context, 0, ok ? 1 : 0);
}

void Save(TCommandContext& context) {
  const std::string file = TextArgument(context, 1);
  const bool ok = MayWrite(file) && TargetThread(context).SaveGame(file, true);
  Answer(context, ok);
}

void Load(TCommandContext& context) {
  TKivScript& target = TargetThread(context);
  const bool ok = target.LoadGame(TextArgument(context, 1));
  Answer(context, ok);
  // The load replaces this thread's game when the statement ends: the
  // answer must be found in the game it loads.
  if (ok && &target == &context.Thread) target.Saves().AnswerPendingLoad();
}

// New texts 1 to 4 for a save file; its time, text 5, thumbnail and data
// stay.
void ChangeTexts(TCommandContext& context) {
  const std::string file = TextArgument(context, 1);
  bool written = false;
  TKivSaveData save(Seed());
  if (MayWrite(file) && save.LoadFromFile(SavePath(file), true, true)) {
    for (int i = 1; i <= 4; ++i) save.SetText(i, TextArgument(context, static_cast<size_t>(i + 1)));
    written = save.SaveToFile(SavePath(file), true, true);
  }
  Answer(context, written);
}

void Delete(TCommandContext& context) {
  const std::string file = TextArgument(context, 1);
  const bool ok = MayWrite(file) && TargetThread(context).Saves().DeleteSaveFile(file);
  Answer(context, ok);
}

// Whether the file's header loads: container, magic and key block.
bool HeaderLoads(const std::string& file, TKivSaveData& save) {
  return !file.empty() && platform::GameFileExists(SavePath(file)) &&
         save.LoadFromFile(SavePath(file), false, false);
}

void Exists(TCommandContext& context) {
  TKivSaveData save(Seed());
  const bool ok = HeaderLoads(TextArgument(context, 1), save);
  Answer(context, ok);
}

void Details(TCommandContext& context) {
  TKivSaveData save(Seed());
  const bool ok = HeaderLoads(TextArgument(context, 1), save);
  BeginQuery(context);
  if (!ok) return;
  const TSaveTimeParts time = DecodeSaveTime(save.SaveTime());
  const int32_t parts[] = {time.Year, time.Month, time.Day, time.Hour, time.Minute, time.Second};
  for (int32_t i = 0; i < 6; ++i) SetResultInt(context, i, parts[i]);
  for (int32_t i = 0; i < 4; ++i) SetResultStr(context, i, save.Text(i + 1));
}

void Copy(TCommandContext& context) {
  const std::string source = TextArgument(context, 1);
  const std::string destination = TextArgument(context, 2);
  if (source.empty() || destination.empty()) {
    LogError(save_texts::kCopyNamesMissing);
    return;
  }
  BeginQuery(context);
  std::string bytes;
  const bool ok = MayWrite(destination) && platform::ReadGameFile(SavePath(source), bytes) &&
                  platform::WriteGameFileAtomic(SavePath(destination), bytes);
  platform::FlushPathCache();
  SetResultInt(context, 0, ok ? 1 : 0);
}

constexpr TCommandRow kRows[] = {
    {"s", Save},    {"l", Load},     {"c", ChangeTexts}, {"d", Delete}, {"g", Exists},
    {"?g", Exists}, {"gd", Details}, {"?gd", Details},   {"cp", Copy},
};

}  // namespace
}  // namespace dat_commands

extern constinit const TCommandTable kGameDataCommands = CommandTable<dat_commands::kRows>();

}  // namespace kiv
