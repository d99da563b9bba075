// Data-file access: the numbered data packs of "GameData\", the one way to
// find and open a data file, and the hooks the engine core installs.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/uFilePack.h"  // PackCrcCheck

namespace kiv {

class TMemoryStream;

// Whether the engine serves a pseudo-file ("$$$...") of that name.
extern std::function<bool(const std::string& name)> DataFileExistsHook;
// Serves the engine's pseudo-files; once it is installed, loose disk files
// no longer open.
extern std::function<std::unique_ptr<TMemoryStream>(const std::string& name)> DataFileOpenHook;
// Reported with the name of a packed file whose checksum failed.
extern std::function<void(const std::string& fileName)> DataReadErrorHook;
// The folder the packs were mounted from; empty when none is mounted.
extern std::string DataFolder;

// Mounts "data0.pack" .. "data15.pack" of a folder ("GameData\"); true when
// at least one is there. The packs' contents are not read here yet: a slot
// counts as mounted when its pack file exists.
bool MountDataPacks(std::string_view baseDir);
void UnmountDataPacks();
bool IsPackSlotMounted(int slot);

// "/" -> "\", no leading or doubled separator, "folder\.." removed.
std::string NormaliseDataPath(std::string_view name);
// The normalised name when the data file exists (a loose disk file, else a
// pseudo-file of the engine), else empty. A loose script (".s") never
// resolves.
std::string ResolveDataFileName(std::string_view name);
// The data file as a memory stream (rewound), or nothing: the engine's hook
// when it is installed, else a loose disk file that is not a script. The
// caller owns the stream.
std::unique_ptr<TMemoryStream> OpenDataFileStream(std::string_view name);

}  // namespace kiv
