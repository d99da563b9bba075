/*
 * Builds and reads the system data file: a header holding a magic text and a scrambled key block,
 * then three sections, each a 32-bit length followed by its bytes. The sections are the system
 * variable table (byte-pair packed, then scrambled), the file-use log and the read-text log, and
 * the checked stream wraps the whole payload. ReadSystemDataFile parses and checks the whole file
 * before it touches the thread, and puts the table back if it fails to load. WriteSystemDataFile
 * asks PrepareSystemDataFile whether to write, skip or fail, and skips an unchanged file.
 */
#include "engine/save/KivSystemData.h"

#include <cstring>
#include <exception>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_CheckedStream.h"
#include "foundation/uMisc_Scramble.h"
#include "objects/input/KivLabelLog.h"
#include "platform/files.h"

namespace kiv {

namespace {

// The key block starts at byte 16 of the header, after the magic, and spans 32 bytes;
// ParseSystemData reads the magic only from the first 16 bytes.
constexpr size_t kKeyBlockOffset = 16;
constexpr size_t kKeyBlockSize = 32;

std::string SaveFolderPath(const std::string& fileName) {
  return std::string(TKivScript::kSaveFolder) + "\\" + fileName;
}

// The length goes first as 32 bits, so larger sections are refused rather than given a length that
// wraps.
bool WriteSection(TMemoryStream& out, const void* bytes, size_t size) {
  if (size > UINT32_MAX) return false;
  return out.WriteU32(static_cast<uint32_t>(size)) && out.Write(bytes, size) == size;
}

// The stored length is checked against what remains, so a damaged length fails instead of reading
// past the end; for example a length of 12 with 10 bytes left returns false.
bool ReadSection(TMemoryStream& in, std::string& bytes) {
  uint32_t size = 0;
  if (!in.ReadU32(size) || size > in.Remaining()) return false;
  return in.ReadBytes(bytes, size);
}

// Whether the bytes load into a log (into a scratch one).
bool LogLoads(const std::string& bytes) {
  TLabelLog scratch;
  TMemoryStream stream(bytes.data(), bytes.size());
  return scratch.LoadFromStream(stream);
}

// The scramble seed comes from the configured code key, cut to 32 bits, so files only read back
// under the same key.
uint32_t Seed() {
  return static_cast<uint32_t>(SystemSettings.CodeKey);
}

// Whether the file on disk already is these bytes (and, when a backup is
// kept, has its ".bak"): the system data is written on every save, and
// rewriting an unchanged file would only wait for the disk twice. Reading it
// back costs no sync; a file changed or removed behind the engine's back
// still differs and is written.
bool FileAlreadyHolds(const std::string& path, const std::string& bytes, bool keepBackup) {
  // With keepBackup, an equal file that has no ".bak" beside it still counts as different, so
  // writing it creates the backup.
  std::string current;
  if (!platform::ReadGameFile(path, current) || current != bytes) return false;
  return !keepBackup || platform::GameFileExists(path + ".bak");
}

}  // namespace

std::string BuildSystemData(const TValue& systemTable, const TLabelLog* fileUseLog,
                            const TLabelLog* readTextLog, uint32_t seed) {
  TMemoryStream payload;
  // The header is zeroed first, so the bytes between the magic and offset 16 are zero and strnlen
  // stops at the end of the magic when the file is parsed.
  uint8_t header[kSystemDataHeaderSize] = {};
  std::memcpy(header, kSystemDataMagic.data(), kSystemDataMagic.size());
  std::memcpy(header + kKeyBlockOffset, TKivSaveData::kKeyText.data(), kKeyBlockSize);
  ScrambleBuffer(header + kKeyBlockOffset, kKeyBlockSize, false, seed);
  payload.Write(header, sizeof(header));

  auto table = std::make_unique<TMemoryStream>();
  if (!systemTable.SaveToStream(*table)) return {};
  // The table is packed and then scrambled; ParseSystemData undoes these in reverse order. Any
  // failure returns an empty string, which the caller takes as failure.
  table = BytePairPackStream(std::move(table), false);
  if (!table) return {};
  ScrambleBuffer(table->Memory(), static_cast<size_t>(table->Size()), false, seed);
  if (!WriteSection(payload, table->Memory(), static_cast<size_t>(table->Size()))) return {};

  // A missing log is written as an empty one, so the file always holds both log sections in this
  // order.
  for (const TLabelLog* log : {fileUseLog, readTextLog}) {
    TMemoryStream section;
    if (log) {
      if (!log->SaveToStream(section)) return {};
    } else {
      TLabelLog empty;
      if (!empty.SaveToStream(section)) return {};
    }
    if (!WriteSection(payload, section.Memory(), static_cast<size_t>(section.Size()))) return {};
  }

  TMemoryStream file;
  if (!WriteCheckedStream(&payload, &file)) return {};
  return std::string(reinterpret_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()));
}

bool ParseSystemData(TStream& file, uint32_t seed, TSystemDataSections& sections) {
  // Sections are cleared up front and again in the catch, so a failed parse leaves nothing
  // half-filled.
  sections = {};
  try {
    std::unique_ptr<TMemoryStream> payload = ReadCheckedStream(&file);
    if (!payload || payload->Size() < static_cast<int64_t>(kSystemDataHeaderSize)) return false;
    uint8_t* header = payload->Memory();
    const char* magic = reinterpret_cast<const char*>(header);
    if (std::string_view(magic, strnlen(magic, 16)) != kSystemDataMagic) return false;
    // The key block is unscrambled in place and must equal the key text; a different seed leaves
    // other bytes, and the file is refused.
    ScrambleBuffer(header + kKeyBlockOffset, kKeyBlockSize, true, seed);
    const char* key = reinterpret_cast<const char*>(header + kKeyBlockOffset);
    if (std::string_view(key, strnlen(key, kKeyBlockSize)) != TKivSaveData::kKeyText) return false;
    payload->SetPosition(kSystemDataHeaderSize);

    std::string table;
    if (!ReadSection(*payload, table)) return false;
    if (!ReadSection(*payload, sections.FileUseLog) || !ReadSection(*payload, sections.ReadTextLog))
      return false;
    // Both logs are test-loaded into scratch logs here, because ReadSystemDataFile later loads
    // them without checking the result.
    if (!LogLoads(sections.FileUseLog) || !LogLoads(sections.ReadTextLog)) return false;

    ScrambleBuffer(table.data(), table.size(), true, seed);
    sections.Table = BytePairPackStream(std::make_unique<TMemoryStream>(table.data(), table.size()), true);
    if (!sections.Table) return false;
    // The unpacked table is rewound so that LoadFromStream reads it from its first byte.
    sections.Table->Rewind();
    return true;
  } catch (const std::exception&) {
    sections = {};
    return false;
  }
}

bool ReadSystemDataFile(TKivScript& thread, const std::string& fileName) {
  // Only a thread with no parent and with an evaluator reads system data.
  if (thread.Config().Parent() || !thread.Parts().Evaluator) return false;
  std::string bytes;
  if (!platform::ReadGameFile(SaveFolderPath(fileName), bytes)) return false;
  TMemoryStream file(bytes.data(), bytes.size());
  bytes = std::string();
  TSystemDataSections sections;
  if (!ParseSystemData(file, Seed(), sections)) return false;

  // The file checked out; only the variable table can still fail (an object
  // that does not load): then the table is put back as it was.
  TValue& table = *thread.Parts().Evaluator->SystemTable();
  // The current table is saved first, so a load that fails part way can restore it.
  TMemoryStream before;
  table.SaveToStream(before);
  if (!table.LoadFromStream(*sections.Table)) {
    before.Rewind();
    table.LoadFromStream(before);
    return false;
  }
  auto loadLog = [](TLabelLog* log, const std::string& section) {
    if (!log) return;
    TMemoryStream stream(section.data(), section.size());
    log->LoadFromStream(stream);
  };
  loadLog(thread.Services().FileUseLog, sections.FileUseLog);
  loadLog(thread.Services().ReadTextLog, sections.ReadTextLog);
  return true;
}

TSystemDataWrite PrepareSystemDataFile(TKivScript& thread, const std::string& fileName, bool keepBackup,
                                       std::string& path, std::string& bytes) {
  // Before setup is done there is nothing to write, and WriteSystemDataFile reports success.
  if (!thread.Config().SetupDone()) return TSystemDataWrite::Nothing;
  if (thread.Config().Parent() || !thread.Parts().Evaluator) return TSystemDataWrite::Failed;
  try {
    bytes = BuildSystemData(*thread.Parts().Evaluator->SystemTable(), thread.Services().FileUseLog,
                            thread.Services().ReadTextLog, Seed());
    if (bytes.empty()) return TSystemDataWrite::Failed;
    path = SaveFolderPath(fileName);
    // A file that leads out of the program folder through a link is not
    // written; the game goes on without it.
    if (!platform::ScriptMayWrite(path)) {
      AppendErrorLogLine(std::string("[ERROR]:") + save_texts::kSystemDataWriteRefused + path);
      return TSystemDataWrite::Failed;
    }
    // An unchanged file on disk gives Nothing, so the save succeeds with no write.
    if (FileAlreadyHolds(path, bytes, keepBackup)) return TSystemDataWrite::Nothing;
    return TSystemDataWrite::Write;
  } catch (const std::exception&) {
    return TSystemDataWrite::Failed;
  }
}

bool WriteSystemDataFile(TKivScript& thread, const std::string& fileName, bool keepBackup) {
  std::string path, bytes;
  switch (PrepareSystemDataFile(thread, fileName, keepBackup, path, bytes)) {
    case TSystemDataWrite::Nothing:
      return true;
    case TSystemDataWrite::Failed:
      return false;
    case TSystemDataWrite::Write:
      break;
  }
  // With keepBackup the previous file is kept as the backup that FileAlreadyHolds looks for;
  // otherwise the file is replaced in one atomic write.
  return keepBackup ? platform::WriteGameFileKeepingBackup(path, bytes) : platform::WriteGameFileAtomic(path, bytes);
}

}  // namespace kiv
