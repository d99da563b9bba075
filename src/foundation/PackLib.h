// Data-file access: the one way the engine reads a game's data files
// (scripts, images, animations, sounds, layouts, settings, fonts).
//
// Names are relative data paths such as "System\etc\Game.dat" (Shift-JIS,
// "\" separators, any letter case). A name is looked up on the disk (loose
// files below the program folder), in the up to 16 numbered data packs of
// the data folder from the highest slot down, and last through the engine's
// hooks, which serve its in-memory pseudo-files ("$$$" names). Files up to
// 2 MiB read from packs are kept as copies in a memory cache.
//
// Script files (".s") come only from packs: a loose ".s" file is never
// read, and its presence makes the packed twin unresolvable, so a game's
// scripts cannot be changed by dropping a file beside the program.
//
// Used on the window's thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/uCache.h"
#include "foundation/uFilePack.h"  // PackCrcCheck: pack reads verify entry checksums
#include "foundation/uMisc_ByteBuffer.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

// Pack slots 0..15: the packs are the files "data0.pack" .. "data15.pack".
constexpr int32_t kDataPackSlotCount = 16;
// Files read from packs up to this size are copied into FileMemoryCache.
constexpr int64_t kFileMemoryCacheLimit = 0x200000;

// The data-file cache: copies of files read from packs, keyed by the name
// lowered with SjisLowerCase.
class TFileMemoryCache : public TMemoryStreamCache {
 public:
  std::string MakeKey(std::string_view name) const override;
};

// Hooks the engine installs; each is called only when assigned.
// Whether the engine serves a data file of this (normalised) name.
using TDataFileExistsHook = std::function<bool(const std::string& Name)>;
// The engine's stream for a (resolved) name, or nothing.
using TDataFileOpenHook = std::function<std::unique_ptr<TMemoryStream>(const std::string& Name)>;
// Told the name of a data file whose packed entry failed its checksum.
using TDataReadErrorHook = std::function<void(const std::string& FileName)>;

extern TDataFileExistsHook DataFileExistsHook;
extern TDataFileOpenHook DataFileOpenHook;
extern TDataReadErrorHook DataReadErrorHook;

// The folder the packs were mounted from, as MountDataPacks was given it
// (a game path ending in "\"); empty until a pack is mounted. Loose movie and Flash files live in its
// "movie\" folder.
extern std::string DataFolder;

// Created by MountDataPacks with a budget of 0 bytes (so nothing stays
// until the settings give it a budget), freed by UnmountDataPacks.
extern std::unique_ptr<TFileMemoryCache> FileMemoryCache;

// The plain form of a data path, character-wise (a 0x5C trail byte of a
// two-byte character is no separator): "/" becomes "\", leading separators
// are dropped, a run of separators becomes one, and a ".." part removes
// itself and the part before it unless that part is "..". Leading ".."
// parts stay.
void NormaliseDataPath(std::string_view Name, std::string& Result);
std::string NormaliseDataPath(std::string_view Name);

// Mounts BaseDir + "data" + n + ".pack" (with its ".hash") for every slot
// n = 0..15 whose file exists, replacing whatever was mounted before, and
// starts an empty FileMemoryCache. True when at least one pack was mounted;
// false when none was, or at once when a pack is broken (the slots mounted
// before it stay).
bool MountDataPacks(std::string_view BaseDir);
// Mounts BaseDir again after the game's settings were read, which may have
// changed how names are lower-cased. When the packs were mounted from the
// same folder under the same lower-casing and every slot's ".pack" and
// ".hash" file is still the file it was then (same file, size and change
// time), the mounted packs stay as they are (reading them again would give
// the same) and only FileMemoryCache starts afresh; otherwise as
// UnmountDataPacks and MountDataPacks.
bool RemountDataPacks(std::string_view BaseDir);
// Frees every mounted pack and FileMemoryCache, and clears DataFolder.
void UnmountDataPacks();
// True when N is a slot 0..15 that holds a pack.
bool IsPackSlotMounted(int32_t N);

// Whether, and under which normalised name, a data file exists: on the disk
// (a loose ".s" file answers "not found" without looking further), in the
// packs from slot 15 down, then through DataFileExistsHook. Resolved is
// empty when the file is not found.
void ResolveDataFileName(std::string_view Name, std::string& Resolved);
std::string ResolveDataFileName(std::string_view Name);

// The data file's bytes in a new stream at position 0 (the caller owns
// it), or nothing: from FileMemoryCache, else the packs from slot 15 down,
// else (when assigned) whatever DataFileOpenHook answers, else a loose file
// on the disk that is not a script.
std::unique_ptr<TMemoryStream> OpenDataFileStream(std::string_view Name);

// A data file's bytes, read into room that is kept for the next read where
// that can be: a pack entry goes to Buffer (a compressed one's stored bytes
// to Scratch first); a file from FileMemoryCache, DataFileOpenHook or the
// disk comes as Stream.
struct TDataFileBytes {
  bool InBuffer = false;
  std::unique_ptr<TMemoryStream> Stream;
  TByteBuffer Buffer;
  TByteBuffer Scratch;
  std::string_view View() const {
    if (InBuffer) return {reinterpret_cast<const char*>(Buffer.Data()), Buffer.Size()};
    if (Stream) return {reinterpret_cast<const char*>(Stream->Memory()), Stream->Bytes().size()};
    return {};
  }
  // The same bytes, to be written over.
  char* Data() {
    if (InBuffer) return reinterpret_cast<char*>(Buffer.Data());
    return Stream ? reinterpret_cast<char*>(Stream->Memory()) : nullptr;
  }
};

// The same bytes as OpenDataFileStream, into Bytes (whose room is used
// again); false when that answers nothing.
bool ReadDataFile(std::string_view Name, TDataFileBytes& Bytes);

// Puts a copy of a stream read from a pack into FileMemoryCache under Name
// (when the cache exists and the stream holds at most 2 MiB) and hands the
// stream back rewound.
std::unique_ptr<TMemoryStream> CacheDataFileStream(std::unique_ptr<TMemoryStream> Stream,
                                                   std::string_view Name);

// Evicts the unused copies of FileMemoryCache, when it exists.
void FlushDataFileCache();

// The error procedure of every mounted pack: hands the entry name to
// DataReadErrorHook.
void ForwardPackReadError(const std::string& FileName);

// True when a file name's extension, lowered, is ".s".
bool IsScriptFileName(std::string_view Name);

}  // namespace kiv
