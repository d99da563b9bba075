// Mounting the data packs, resolving data-file names and opening data files.
#include "foundation/PackLib.h"

#include <array>
#include <exception>
#include <optional>
#include <utility>

#include "foundation/uMisc_Sjis.h"
#include "platform/files.h"

namespace kiv {

TDataFileExistsHook DataFileExistsHook;
TDataFileOpenHook DataFileOpenHook;
TDataReadErrorHook DataReadErrorHook;
std::string DataFolder;
std::unique_ptr<TFileMemoryCache> FileMemoryCache;

namespace {

std::array<std::unique_ptr<THashFilePack>, kDataPackSlotCount> gPacks;

// What the packs were mounted from, for RemountDataPacks.
using TPackStamps = std::array<std::optional<platform::TFileStamp>, 2 * kDataPackSlotCount>;
struct TMountRecord {
  bool complete = false;  // the last mount answered true
  std::string folder;
  bool lowerCaseMode = true;
  TPackStamps stamps;
};
TMountRecord gMount;

std::string SlotFileName(const std::string& folder, int32_t slot, const char* extension) {
  return folder + "data" + std::to_string(slot) + extension;
}

TPackStamps PackStamps(const std::string& folder) {
  TPackStamps stamps;
  for (int32_t slot = 0; slot < kDataPackSlotCount; ++slot) {
    stamps[size_t(2 * slot)] = platform::GameFileStamp(SlotFileName(folder, slot, ".pack"));
    stamps[size_t(2 * slot + 1)] = platform::GameFileStamp(SlotFileName(folder, slot, ".hash"));
  }
  return stamps;
}

void NewFileMemoryCache() {
  FileMemoryCache = std::make_unique<TFileMemoryCache>();
  FileMemoryCache->SetMaxSize(0);
}

void FreePacks() {
  for (auto& pack : gPacks) pack.reset();
}

// The pack of a slot, or nothing when the slot is empty.
std::unique_ptr<THashFilePack> OpenPack(const std::string& fileName) {
  try {
    auto pack = std::make_unique<THashFilePack>(fileName, true);
    if (pack->Broken()) return nullptr;
    return pack;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TMemoryStream> CopyOf(const TMemoryStream& source) {
  auto copy = std::make_unique<TMemoryStream>(source.Bytes());
  copy->Rewind();
  return copy;
}

}  // namespace

std::string TFileMemoryCache::MakeKey(std::string_view name) const {
  return SjisLowerCase(name);
}

bool MountDataPacks(std::string_view BaseDir) {
  // Mounting again (after the game's settings changed the lower-casing of
  // names) replaces the packs and the cache of the first mount.
  FreePacks();
  DataFolder.clear();
  NewFileMemoryCache();
  gMount.complete = false;

  // The program folder stays the current folder for the whole run, so the
  // folder as given names the same place throughout. The files are noted
  // before they are read: a file changed meanwhile counts as changed.
  const std::string folder(BaseDir);
  TPackStamps stamps = PackStamps(folder);
  bool mounted = false;
  for (int32_t slot = 0; slot < kDataPackSlotCount; ++slot) {
    const std::string fileName = SlotFileName(folder, slot, ".pack");
    if (!platform::GameFileExists(fileName)) continue;
    DataFolder = folder;
    std::unique_ptr<THashFilePack> pack = OpenPack(fileName);
    if (!pack) return false;
    pack->SetErrorProc(&ForwardPackReadError);
    gPacks[static_cast<size_t>(slot)] = std::move(pack);
    mounted = true;
  }
  if (mounted) gMount = {true, folder, SjisLowerCaseMode, std::move(stamps)};
  return mounted;
}

bool RemountDataPacks(std::string_view BaseDir) {
  if (gMount.complete && gMount.folder == BaseDir && gMount.lowerCaseMode == SjisLowerCaseMode &&
      gMount.stamps == PackStamps(gMount.folder)) {
    NewFileMemoryCache();
    return true;
  }
  UnmountDataPacks();
  return MountDataPacks(BaseDir);
}

void UnmountDataPacks() {
  gMount.complete = false;
  FreePacks();
  DataFolder.clear();
  FileMemoryCache.reset();
}

bool IsPackSlotMounted(int32_t N) {
  return N >= 0 && N < kDataPackSlotCount && gPacks[static_cast<size_t>(N)] != nullptr;
}

// Whether a name is a script as the disk would see it: the name as given,
// and the file the path layer maps it to (which drops "." components, so
// "a.s\." is "a.s" there).
static bool IsLooseScriptName(std::string_view Name, std::string_view Normalised) {
  if (IsScriptFileName(Name) || IsScriptFileName(Normalised)) return true;
  std::string disk = platform::MapGamePath(Normalised).string();
  while (!disk.empty() && disk.back() == '/') disk.pop_back();
  return IsScriptFileName(disk);
}

void ResolveDataFileName(std::string_view Name, std::string& Resolved) {
  Resolved.clear();
  if (Name.empty()) return;
  std::string normalised = NormaliseDataPath(Name);

  if (platform::GameFileExists(normalised)) {
    // A loose script hides its packed twin instead of replacing it.
    if (!IsLooseScriptName(Name, normalised)) Resolved = std::move(normalised);
    return;
  }
  for (int32_t slot = kDataPackSlotCount - 1; slot >= 0; --slot) {
    const auto& pack = gPacks[static_cast<size_t>(slot)];
    if (pack && pack->Exists(normalised)) {
      Resolved = std::move(normalised);
      return;
    }
  }
  if (DataFileExistsHook && DataFileExistsHook(normalised)) Resolved = std::move(normalised);
}

std::string ResolveDataFileName(std::string_view Name) {
  std::string resolved;
  ResolveDataFileName(Name, resolved);
  return resolved;
}

namespace {

// The highest slot whose pack holds Resolved, or -1.
int32_t PackSlotOf(const std::string& Resolved) {
  for (int32_t slot = kDataPackSlotCount - 1; slot >= 0; --slot) {
    const auto& pack = gPacks[static_cast<size_t>(slot)];
    if (pack && pack->Exists(Resolved)) return slot;
  }
  return -1;
}

// A file no pack holds: what the open hook answers, else a loose file on
// the disk that is not a script.
std::unique_ptr<TMemoryStream> OpenOutsidePacks(std::string_view Name, const std::string& Resolved) {
  // Once the engine serves its pseudo-files, loose files no longer open.
  if (DataFileOpenHook) return DataFileOpenHook(Resolved);
  if (IsLooseScriptName(Name, Resolved) || !platform::GameFileExists(Resolved)) return nullptr;
  auto stream = std::make_unique<TMemoryStream>();
  if (!stream->LoadFromFile(platform::MapGamePath(Resolved))) return nullptr;
  stream->Rewind();
  return stream;
}

// Where a data file is found, in the order every read looks: a copy of
// the memory cache's, else the highest pack that holds it (Slot), else
// outside the packs (Slot -1). False for a name that resolves to nothing.
struct TDataFileSource {
  std::string Resolved;
  std::unique_ptr<TMemoryStream> Cached;
  int32_t Slot = -1;
};

bool FindDataFile(std::string_view Name, TDataFileSource& Source) {
  Source.Resolved = ResolveDataFileName(Name);
  if (Source.Resolved.empty()) return false;
  if (FileMemoryCache) {
    if (const TMemoryStream* cached = FileMemoryCache->Lookup(Source.Resolved, false, true)) {
      Source.Cached = CopyOf(*cached);
      return true;
    }
  }
  Source.Slot = PackSlotOf(Source.Resolved);
  return true;
}

}  // namespace

std::unique_ptr<TMemoryStream> OpenDataFileStream(std::string_view Name) {
  TDataFileSource source;
  if (!FindDataFile(Name, source)) return nullptr;
  if (source.Cached) return std::move(source.Cached);
  if (source.Slot >= 0) {
    std::unique_ptr<TMemoryStream> stream = gPacks[static_cast<size_t>(source.Slot)]->Read(source.Resolved);
    if (!stream) return nullptr;  // e.g. a failed checksum
    return CacheDataFileStream(std::move(stream), source.Resolved);
  }
  return OpenOutsidePacks(Name, source.Resolved);
}

bool ReadDataFile(std::string_view Name, TDataFileBytes& Bytes) {
  Bytes.Stream.reset();
  Bytes.Buffer.Resize(0);
  Bytes.InBuffer = false;
  TDataFileSource source;
  if (!FindDataFile(Name, source)) return false;
  if (source.Cached) {
    Bytes.Stream = std::move(source.Cached);
    return true;
  }
  if (source.Slot >= 0) {
    Bytes.InBuffer = gPacks[static_cast<size_t>(source.Slot)]->Read(source.Resolved, Bytes.Buffer, Bytes.Scratch);
    if (!Bytes.InBuffer) return false;  // e.g. a failed checksum
    // Small files are kept in the cache as OpenDataFileStream keeps them.
    if (FileMemoryCache && Bytes.Buffer.Size() <= static_cast<size_t>(kFileMemoryCacheLimit))
      CacheDataFileStream(std::make_unique<TMemoryStream>(Bytes.Buffer.Data(), Bytes.Buffer.Size()),
                          source.Resolved);
    return true;
  }
  Bytes.Stream = OpenOutsidePacks(Name, source.Resolved);
  return Bytes.Stream != nullptr;
}

std::unique_ptr<TMemoryStream> CacheDataFileStream(std::unique_ptr<TMemoryStream> Stream,
                                                   std::string_view Name) {
  if (!Stream) return Stream;
  if (FileMemoryCache && Stream->Size() <= kFileMemoryCacheLimit) {
    // Kept only while the budget and the ageing allow: nobody holds it.
    FileMemoryCache->Release(FileMemoryCache->GetOrLoadStream(Stream.get(), Name));
  }
  Stream->Rewind();
  return Stream;
}

void FlushDataFileCache() {
  if (FileMemoryCache) FileMemoryCache->Flush();
}

void ForwardPackReadError(const std::string& FileName) {
  if (DataReadErrorHook) DataReadErrorHook(FileName);
}

}  // namespace kiv
