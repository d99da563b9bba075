// Files on disk as the game sees them. Game paths are Shift-JIS texts with
// "\" separators, relative to the program folder and matched
// case-insensitively component by component; this layer is the only place
// that turns them into real file names (UTF-8, "/").
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kiv::platform {

// The program folder: the single command-line argument, else the
// executable's own folder. Setting it also makes it the current folder.
const std::filesystem::path& ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);
// Forgets the program folder set so far (the next ProgramFolder() is the
// executable's own folder again) and every cached folder listing. The
// current folder is left as it is.
void ForgetProgramFolder();
// The folder of the running executable ("DLL\" resolves beside it).
std::filesystem::path ExecutableFolder();
// The running executable's own file.
std::filesystem::path ExecutablePath();

// Maps a game path to the disk: "\" -> "/", ".." removed as text, each
// existing component matched case-insensitively, the rest converted to UTF-8
// as written. Relative paths are taken below the program folder; an absolute
// path ("/..." or "X:\...") is kept absolute.
std::filesystem::path MapGamePath(std::string_view sjisPath);
// The same mapping with relative paths taken below another folder (the
// libraries of "DLL\" resolve beside the executable, not in the game).
std::filesystem::path MapGamePathBelow(const std::filesystem::path& base, std::string_view sjisPath);
// Whether a game path stays inside the program folder: false for an absolute
// path ("\...", "/..." or "X:...") and for one whose ".." climbs above the
// folder it starts in (MapGamePath would quietly stop such a climb at the
// program folder instead). Where scripts write, others are refused.
bool GamePathStaysInside(std::string_view sjisPath);
// Whether a script may write the file at a game path: the path names a
// file (not empty, not only separators), stays inside the program folder
// (GamePathStaysInside), and no symbolic link on its way, nor the file
// itself when it is a link, leads out of the program folder; or the player
// chose the file in a file dialog (chosen_files.h). Every file a script
// asks to write is checked here first.
bool ScriptMayWrite(std::string_view sjisPath);
// What the check of ScriptMayWrite found: allowed, a name too long for the
// disk (a part of the path, or the whole), or a path that leads out of the
// program folder.
enum class TWriteCheck { Allowed, NameTooLong, Outside };
TWriteCheck CheckGameWrite(std::string_view sjisPath);
// Makes the missing folders of the folder a file's path lies in.
bool CreateFoldersOf(std::string_view sjisPath);
// The disk path of an existing file or folder, or nothing.
std::optional<std::filesystem::path> ResolveGamePath(std::string_view sjisPath);
// Forget cached folder listings (after the engine itself creates files).
void FlushPathCache();

bool GameFileExists(std::string_view sjisPath);

// While one lives, GameFileExists on the thread that made it answers a path
// it was asked before from memory instead of asking the disk again: a load
// that gives a thousand objects the same picture looks the file up once.
// For short stretches such as a load: a file written, renamed or removed
// through this layer, and FlushPathCache, make it forget what it holds.
// Nested ones share the outermost one's memory.
class TGameFileLookupMemo {
 public:
  TGameFileLookupMemo();
  ~TGameFileLookupMemo();
  TGameFileLookupMemo(const TGameFileLookupMemo&) = delete;
  TGameFileLookupMemo& operator=(const TGameFileLookupMemo&) = delete;

 private:
  bool outermost_;
};

// The names in a game folder, read once for a caller that looks for many
// names in it (a screen's save slots): one read of the folder in place of a
// path lookup per name. Names are matched as paths are, A-Z without regard
// to case, in every folder the path may resolve to (folders whose names
// differ only in case).
class TGameFolderNames {
 public:
  explicit TGameFolderNames(std::string_view sjisFolder);
  // False only when no entry of the name is in the folder: a name it grants
  // is still to be checked as usual (it may be a folder or a broken link).
  bool MayHold(std::string_view sjisName) const;

 private:
  std::unordered_set<std::string> folded_;  // UTF-8, A-Z folded
  bool all_ = false;                        // too many folders: grants every name
};

// What tells whether a file is still the one seen before: the file itself
// (device and inode), its size and its modification time.
struct TFileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of an existing file, or nothing.
std::optional<TFileStamp> GameFileStamp(std::string_view sjisPath);
bool GameFolderExists(std::string_view sjisPath);
// Reads the whole file; false when it cannot be read.
bool ReadGameFile(std::string_view sjisPath, std::string& bytes);
bool DeleteGameFile(std::string_view sjisPath);
// Gives a file another name in one step (replacing a file of that name)
// and makes the change durable; false when the file stays as it was.
bool RenameGameFile(std::string_view sjisFrom, std::string_view sjisTo);
// Every writer below (and DeleteGameFile, RenameGameFile and the folder
// makers) acts only where ScriptMayWrite allows: no link leads a write of
// the engine out of the program folder. A refused write is a false result.
//
// Creates or empties the file, then writes the bytes.
bool WriteGameFile(std::string_view sjisPath, std::string_view bytes);
// Appends to the file, creating it when missing.
bool AppendGameFile(std::string_view sjisPath, std::string_view bytes);
// Writes a temporary file in the same folder, flushes it to the disk, then
// renames it over the target: the old file stays whole until the new one is.
// A link that stays inside the program folder is followed (the file it
// points at is replaced). Temporaries that a writer killed half way left
// beside the file are removed.
bool WriteGameFileAtomic(std::string_view sjisPath, std::string_view bytes);
// The same for a file of the disk outside the game's paths (the player's own
// files, such as the emulated registry).
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
// The same, keeping the file it replaces as Path + ".bak" (which it
// replaces in turn): at every moment the file and its ".bak" are each one
// whole file. False, with the file unchanged, when either cannot be
// written.
bool WriteGameFileKeepingBackup(std::string_view sjisPath, std::string_view bytes);
// One file of a group that ReplaceGameFiles writes: its game path, its new
// bytes, whether the file it replaces is kept as Path + ".bak" (as
// WriteGameFileKeepingBackup does), and whether it was written.
struct TGameFileReplacement {
  std::string SjisPath;
  std::string_view Bytes;  // a view: the bytes must outlive the call
  bool KeepBackup = false;
  bool Written = false;
};
// Writes several files as WriteGameFileAtomic (or, with KeepBackup,
// WriteGameFileKeepingBackup) would write each, in order, sharing the waits
// for the disk: all temporaries are written, then flushed, then renamed, and
// each folder is flushed once. Each file keeps the promise on its own: at
// every moment it (and its ".bak") is the old file or the new one, whole.
// One that cannot be written leaves the others to go ahead. Sets each
// Written; true when every file was written.
bool ReplaceGameFiles(std::span<TGameFileReplacement> files);
// Makes every missing folder of the path.
bool CreateGameFolders(std::string_view sjisPath);
// Removes, in the folder of a game path, the temporary files that writes of
// this layer left when their process died half way (a kill during the
// write). Called for the engine's own folders at start.
void RemoveStaleTemporaryFiles(std::string_view sjisFolder);

}  // namespace kiv::platform
