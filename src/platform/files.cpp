#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/chosen_files.h"
#include "platform/codepage.h"

namespace kiv::platform {
namespace fs = std::filesystem;

namespace {

std::mutex gFolderMutex;
fs::path gProgramFolder;
bool gProgramFolderSet = false;

// ---- Case-insensitive lookup, one cached listing per folder ---------------

// Names are compared with only A-Z folded: on the Shift-JIS side that folds
// the single-byte letters and leaves two-byte characters alone; in UTF-8 the
// same letters are the only ASCII bytes a name holds, so folding the ASCII
// of the converted name gives the same match.
std::string FoldAscii(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

struct TFolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  // Folded name -> the names on disk that fold to it, in sorted order.
  std::unordered_map<std::string, std::vector<std::string>> names;
};

// A listing is trusted while the folder is the same one and its change
// time has not moved; the engine's own writes drop it explicitly as well.
constexpr size_t kMaxCachedFolders = 4096;
std::mutex gCacheMutex;
std::unordered_map<std::string, TFolderListing> gListings;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Calls `each` with every name in the folder but "." and ".."; false when
// the folder cannot be read.
template <class F>
bool ForEachFolderName(const char* folder, F each) {
  DIR* dir = opendir(folder);
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(name);
  }
  closedir(dir);
  return true;
}

const TFolderListing* ListFolder(const std::string& folder, const struct stat& info) {
  auto it = gListings.find(folder);
  if (it != gListings.end() && it->second.device == info.st_dev && it->second.inode == info.st_ino &&
      SameTime(it->second.modified, info.st_mtim))
    return &it->second;

  TFolderListing listing;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  if (!ForEachFolderName(folder.c_str(),
                         [&](std::string_view name) { listing.names[FoldAscii(name)].emplace_back(name); }))
    return nullptr;
  for (auto& [key, list] : listing.names) std::sort(list.begin(), list.end());

  if (gListings.size() >= kMaxCachedFolders) gListings.clear();
  return &(gListings[folder] = std::move(listing));
}

// The answers of GameFileExists on this thread while a lookup memo lives;
// every change this layer makes on the disk forgets them.
thread_local std::unordered_map<std::string, bool>* tExistsMemo = nullptr;

void ForgetFolder(const fs::path& folder) {
  if (tExistsMemo) tExistsMemo->clear();
  std::lock_guard lock(gCacheMutex);
  gListings.erase(folder.string());
}

// The names on disk in `folder` that match `name` without regard to A-Z
// case: the exact name first, then the others in name order.
std::vector<std::string> MatchInFolder(const fs::path& folder, const std::string& name) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  std::lock_guard lock(gCacheMutex);
  std::string key = folder.string();
  if (const TFolderListing* listing = ListFolder(key, info)) {
    auto it = listing->names.find(FoldAscii(name));
    if (it != listing->names.end()) {
      std::vector<std::string> matches = it->second;
      auto exact = std::find(matches.begin(), matches.end(), name);
      if (exact != matches.end()) std::rotate(matches.begin(), exact, exact + 1);
      return matches;
    }
  }
  // Not in the listing: a file made since the listing was taken (within the
  // resolution of the folder's change time) is still found by its exact name.
  struct stat entry;
  if (lstat((folder / name).c_str(), &entry) == 0) {
    gListings.erase(key);
    return {name};
  }
  return {};
}

// Maps names[index...] below `folder`. Returns whether every component was
// found; when several names on disk match a folder component, the first one
// under which the whole rest exists wins.
bool MapComponents(const fs::path& folder, const std::vector<std::string>& names, size_t index,
                   fs::path& result) {
  if (index == names.size()) {
    result = folder;
    return true;
  }
  std::vector<std::string> matches = MatchInFolder(folder, names[index]);
  if (matches.empty()) {
    result = folder;
    for (size_t i = index; i < names.size(); ++i) result /= names[i];
    return false;
  }
  fs::path first;
  for (size_t i = 0; i < matches.size(); ++i) {
    fs::path candidate;
    if (MapComponents(folder / matches[i], names, index + 1, candidate)) {
      result = candidate;
      return true;
    }
    if (i == 0) first = candidate;
  }
  result = first;
  return false;
}

// ---- Game path text -------------------------------------------------------

struct TGamePath {
  bool absolute = false;
  std::vector<std::string> components;  // Shift-JIS, without "." and ".."
};

// Splits at "\" and "/" that are characters of their own (a 0x5C trail byte
// of a two-byte character is not a separator) and removes "." and ".." as
// text: ".." drops the component before it and never climbs above the start.
TGamePath SplitGamePath(std::string_view text) {
  TGamePath path;
  size_t i = 0;
  if (!text.empty() && (text[0] == '\\' || text[0] == '/')) {
    path.absolute = true;
  } else if (text.size() >= 2 && text[1] == ':' &&
             ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    path.absolute = true;  // a drive letter: the drive has no meaning here
    i = 2;
  }
  std::string component;
  auto finish = [&] {
    if (component == "..") {
      if (!path.components.empty()) path.components.pop_back();
    } else if (!component.empty() && component != ".") {
      path.components.push_back(component);
    }
    component.clear();
  };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(c) && i + 1 < text.size()) {
      component.append(text.substr(i, 2));
      i += 2;
    } else if (c == '\\' || c == '/') {
      finish();
      ++i;
    } else {
      component += static_cast<char>(c);
      ++i;
    }
  }
  finish();
  return path;
}

// ---- Plain file operations on disk paths ---------------------------------

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool WriteWithFlags(const fs::path& target, std::string_view bytes, int flags) {
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  ok = close(fd) == 0 && ok;
  ForgetFolder(target.parent_path());
  return ok;
}

std::atomic<unsigned> gTempCounter{0};

// The name of a temporary file for Name in its folder: hidden, and carrying
// the writer's process id so that one left by a writer that died can be
// recognised and removed.
std::string TemporaryName(const std::string& name) {
  return "." + name + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter++);
}

// A new temporary file for Name in Folder, open for writing; -1 when none
// can be made.
int OpenTemporary(const fs::path& folder, const std::string& name, fs::path& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder / TemporaryName(name);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the renames in a folder durable.
void SyncFolder(const fs::path& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Whether a file name is a temporary of this layer ("." + name + ".tmp" +
// pid + "-" + counter) of Name (any name when Name is empty) whose writer no
// longer runs (it was killed in the middle of its write).
bool IsStaleTemporary(std::string_view found, std::string_view name) {
  if (found.size() < 2 || found[0] != '.') return false;
  const size_t tmp = found.rfind(".tmp");
  if (tmp == std::string_view::npos || tmp < 2) return false;
  if (!name.empty() && found.substr(1, tmp - 1) != name) return false;
  const std::string_view rest = found.substr(tmp + 4);
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()) return false;
  pid_t pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1))
    if (c < '0' || c > '9') return false;
  return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of Name (of every name when it is empty) that
// writers which no longer run left behind.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir))
    if (IsStaleTemporary(entry->d_name, name)) stale.emplace_back(entry->d_name);
  closedir(dir);
  for (const std::string& file : stale) unlink((folder / file).c_str());
  if (!stale.empty()) ForgetFolder(folder);
}

// Makes Backup the file that Target is now, in one step: a second name for
// the same file where the file system allows it, else a copy written in
// full first.
bool ReplaceBackup(const fs::path& target, const fs::path& backup) {
  const fs::path folder = backup.parent_path();
  const std::string name = backup.filename().string();
  fs::path temp;
  bool made = false;
  for (int attempt = 0; attempt < 100 && !made; ++attempt) {
    temp = folder / TemporaryName(name);
    if (link(target.c_str(), temp.c_str()) == 0)
      made = true;
    else if (errno != EEXIST)
      break;
  }
  if (!made) {
    std::string bytes;
    int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
      ssize_t got = read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ok = false;
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    close(in);
    if (!ok) return false;
    int fd = OpenTemporary(folder, name, temp);
    if (fd < 0) return false;
    ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
      unlink(temp.c_str());
      return false;
    }
  }
  const bool renamed = rename(temp.c_str(), backup.c_str()) == 0;
  // When the backup already is the same file (a writer stopped after making
  // it), the rename leaves both names: the temporary one goes.
  unlink(temp.c_str());
  return renamed;
}

// One file being replaced: written to a temporary file beside its target,
// flushed to the disk, then renamed over the target, so that the target is
// always either the old file or the new one, whole. With a backup path, the
// old file first becomes the backup the same way. A link is followed: the
// file it points at is replaced, not the link (the game-path writers have
// made sure by then that it stays inside the program folder). The steps are
// apart so that several files can share the waits for the disk.
class TReplacement {
 public:
  TReplacement(fs::path target, std::optional<fs::path> backup) : target_(std::move(target)), backup_(std::move(backup)) {}
  TReplacement(const TReplacement&) = delete;
  TReplacement& operator=(const TReplacement&) = delete;
  ~TReplacement() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_ && !temp_.empty()) unlink(temp_.c_str());
  }

  // Writes the temporary file; false (nothing left behind) when it cannot.
  bool Write(std::string_view bytes) {
    struct stat info;
    exists_ = lstat(target_.c_str(), &info) == 0;
    if (exists_ && S_ISLNK(info.st_mode)) {
      std::error_code ec;
      fs::path real = fs::canonical(target_, ec);
      if (!ec) target_ = real;
      exists_ = stat(target_.c_str(), &info) == 0;
    }
    if (exists_ && !S_ISREG(info.st_mode)) return Fail();
    if (target_.filename().empty()) return Fail();
    fd_ = OpenTemporary(Folder(), target_.filename().string(), temp_);
    if (fd_ < 0) {
      temp_.clear();
      return Fail();
    }
    bool ok = WriteAll(fd_, bytes);
    if (ok && exists_) ok = fchmod(fd_, info.st_mode & 07777) == 0;
    return ok || Fail();
  }

  // Flushes the temporary file to the disk and closes it.
  bool Sync() {
    if (failed_) return false;
    bool ok = fsync(fd_) == 0;
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    return ok || Fail();
  }

  // Keeps the old file as the backup (without its backup it is not
  // replaced at all), then renames the temporary file over the target.
  bool Rename() {
    if (failed_) return false;
    if (exists_ && backup_ && !ReplaceBackup(target_, *backup_)) return Fail();
    if (rename(temp_.c_str(), target_.c_str()) != 0) return Fail();
    renamed_ = true;
    return true;
  }

  // The folders whose entries this replacement changed.
  void AddFolders(std::vector<fs::path>& folders) const {
    for (const fs::path* path : {&target_, backup_ ? &*backup_ : nullptr}) {
      if (!path) continue;
      const fs::path folder = path->parent_path();
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
  }

  // Removes what killed writers of the same files left behind, and lets the
  // path cache see the folders anew.
  void Tidy() const {
    if (renamed_) {
      RemoveStaleTemporaries(Folder(), target_.filename().string());
      if (backup_) RemoveStaleTemporaries(backup_->parent_path(), backup_->filename().string());
    }
    ForgetFolder(Folder());
    if (backup_) ForgetFolder(backup_->parent_path());
  }

  bool Renamed() const { return renamed_; }

 private:
  fs::path Folder() const { return target_.parent_path(); }
  bool Fail() {
    failed_ = true;
    return false;
  }

  fs::path target_;
  std::optional<fs::path> backup_;
  fs::path temp_;
  int fd_ = -1;
  bool exists_ = false;
  bool failed_ = false;
  bool renamed_ = false;
};

// Replaces the files in order, each on its own (one that fails leaves the
// others to go ahead), with the waits for the disk shared: every temporary
// is written, then each is flushed, then each renamed, and every folder
// touched is flushed once at the end.
void ReplaceFiles(std::vector<std::unique_ptr<TReplacement>>& files, std::span<const std::string_view> bytes) {
  for (size_t i = 0; i < files.size(); ++i) files[i]->Write(bytes[i]);
  for (auto& file : files) file->Sync();
  std::vector<fs::path> folders;
  for (auto& file : files)
    if (file->Rename()) file->AddFolders(folders);
  for (const fs::path& folder : folders) SyncFolder(folder);
  for (auto& file : files) file->Tidy();
}

bool ReplaceFile(fs::path target, std::string_view bytes, const std::optional<fs::path>& backup) {
  std::vector<std::unique_ptr<TReplacement>> files;
  files.push_back(std::make_unique<TReplacement>(std::move(target), backup));
  const std::string_view all[] = {bytes};
  ReplaceFiles(files, all);
  return files[0]->Renamed();
}

}  // namespace

const fs::path& ProgramFolder() {
  std::lock_guard lock(gFolderMutex);
  if (!gProgramFolderSet) {
    gProgramFolder = ExecutableFolder();
    gProgramFolderSet = true;
  }
  return gProgramFolder;
}

void SetProgramFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec).lexically_normal();
  if (ec) absolute = folder;
  if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
  fs::current_path(absolute, ec);
  std::lock_guard lock(gFolderMutex);
  gProgramFolder = absolute;
  gProgramFolderSet = true;
}

void ForgetProgramFolder() {
  {
    std::lock_guard lock(gFolderMutex);
    gProgramFolder.clear();
    gProgramFolderSet = false;
  }
  FlushPathCache();
}

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path ExecutableFolder() {
  fs::path exe = ExecutablePath();
  std::error_code ec;
  if (exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path MapGamePathBelow(const fs::path& base, std::string_view sjisPath) {
  TGamePath path = SplitGamePath(sjisPath);
  std::vector<std::string> names;
  names.reserve(path.components.size());
  for (const std::string& component : path.components) names.push_back(SjisToUtf8(component));
  fs::path result;
  MapComponents(path.absolute ? fs::path("/") : base, names, 0, result);
  return result;
}

bool GamePathStaysInside(std::string_view sjisPath) {
  if (SplitGamePath(sjisPath).absolute) return false;
  // Depth below the start, component by component; a two-byte character's
  // 0x5C trail byte is no separator.
  int64_t depth = 0;
  std::string component;
  auto finish = [&] {
    if (component == "..")
      --depth;
    else if (!component.empty() && component != ".")
      ++depth;
    component.clear();
    return depth >= 0;
  };
  size_t i = 0;
  while (i < sjisPath.size()) {
    const unsigned char c = static_cast<unsigned char>(sjisPath[i]);
    if (IsSjisLeadByte(c) && i + 1 < sjisPath.size()) {
      component.append(sjisPath.substr(i, 2));
      i += 2;
    } else if (c == '\\' || c == '/') {
      if (!finish()) return false;
      ++i;
    } else {
      component += static_cast<char>(c);
      ++i;
    }
  }
  return finish();
}

// Whether a path lies strictly below a folder (both without links).
static bool LiesBelow(const fs::path& path, const fs::path& folder) {
  auto part = path.begin();
  for (auto base = folder.begin(); base != folder.end(); ++base, ++part)
    if (part == path.end() || *part != *base) return false;
  return part != path.end();
}

bool ScriptMayWrite(std::string_view sjisPath) {
  return CheckGameWrite(sjisPath) == TWriteCheck::Allowed;
}

TWriteCheck CheckGameWrite(std::string_view sjisPath) {
  constexpr TWriteCheck kOutside = TWriteCheck::Outside;
  if (IsChosenFile(sjisPath)) return TWriteCheck::Allowed;
  const TGamePath split = SplitGamePath(sjisPath);
  if (!GamePathStaysInside(sjisPath) || split.components.empty()) return kOutside;
  // A name the disk cannot hold is said as such, not taken for a path that
  // leaves the folder (the checks below fail on it as well).
  for (const std::string& component : split.components)
    if (SjisToUtf8(component).size() > NAME_MAX) return TWriteCheck::NameTooLong;
  const fs::path mapped = MapGamePath(sjisPath);
  if (mapped.native().size() >= PATH_MAX) return TWriteCheck::NameTooLong;
  std::error_code ec;
  const fs::path inside = fs::canonical(ProgramFolder(), ec);
  if (ec) return kOutside;
  // The links of the existing part are followed; what is left must lie
  // below the program folder.
  const fs::path real = fs::weakly_canonical(mapped, ec);
  if (ec || !LiesBelow(real, inside)) return kOutside;
  // A link that leads nowhere is left in the path by that: its target must
  // lie below the folder as well.
  fs::path walked;
  for (const fs::path& part : real) {
    walked /= part;
    struct stat info;
    if (lstat(walked.c_str(), &info) != 0) break;
    if (!S_ISLNK(info.st_mode)) continue;
    fs::path target = fs::read_symlink(walked, ec);
    if (ec) return kOutside;
    if (target.is_relative()) target = walked.parent_path() / target;
    if (!LiesBelow(fs::weakly_canonical(target, ec), inside) || ec) return kOutside;
  }
  return TWriteCheck::Allowed;
}

bool CreateFoldersOf(std::string_view sjisPath) {
  if (!ScriptMayWrite(sjisPath)) return false;
  const fs::path folder = MapGamePath(sjisPath).parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  FlushPathCache();
  return fs::is_directory(folder, ec);
}

fs::path MapGamePath(std::string_view sjisPath) {
  return MapGamePathBelow(ProgramFolder(), sjisPath);
}

std::optional<fs::path> ResolveGamePath(std::string_view sjisPath) {
  fs::path path = MapGamePath(sjisPath);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return path;
}

void FlushPathCache() {
  if (tExistsMemo) tExistsMemo->clear();
  std::lock_guard lock(gCacheMutex);
  gListings.clear();
}

bool GameFileExists(std::string_view sjisPath) {
  const auto ask = [sjisPath] {
    struct stat info;
    return stat(MapGamePath(sjisPath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  };
  if (!tExistsMemo) return ask();
  auto [it, fresh] = tExistsMemo->try_emplace(std::string(sjisPath), false);
  if (fresh) it->second = ask();
  return it->second;
}

TGameFileLookupMemo::TGameFileLookupMemo() : outermost_(tExistsMemo == nullptr) {
  if (outermost_) tExistsMemo = new std::unordered_map<std::string, bool>();
}

TGameFileLookupMemo::~TGameFileLookupMemo() {
  if (!outermost_) return;
  delete tExistsMemo;
  tExistsMemo = nullptr;
}

std::optional<TFileStamp> GameFileStamp(std::string_view sjisPath) {
  struct stat info;
  if (stat(MapGamePath(sjisPath).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  TFileStamp stamp;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.inode = static_cast<uint64_t>(info.st_ino);
  stamp.size = static_cast<int64_t>(info.st_size);
  stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

bool GameFolderExists(std::string_view sjisPath) {
  struct stat info;
  return stat(MapGamePath(sjisPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReadGameFile(std::string_view sjisPath, std::string& bytes) {
  bytes.clear();
  int fd = open(MapGamePath(sjisPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      ssize_t got = read(fd, buffer, sizeof(buffer));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ok = false;
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool DeleteGameFile(std::string_view sjisPath) {
  if (!ScriptMayWrite(sjisPath)) return false;
  fs::path path = MapGamePath(sjisPath);
  bool ok = unlink(path.c_str()) == 0;
  ForgetFolder(path.parent_path());
  return ok;
}

bool RenameGameFile(std::string_view sjisFrom, std::string_view sjisTo) {
  if (!ScriptMayWrite(sjisFrom) || !ScriptMayWrite(sjisTo)) return false;
  const fs::path from = MapGamePath(sjisFrom);
  const fs::path to = MapGamePath(sjisTo);
  const bool ok = rename(from.c_str(), to.c_str()) == 0;
  if (ok) {
    SyncFolder(to.parent_path());
    if (from.parent_path() != to.parent_path()) SyncFolder(from.parent_path());
  }
  ForgetFolder(from.parent_path());
  ForgetFolder(to.parent_path());
  return ok;
}

bool WriteGameFile(std::string_view sjisPath, std::string_view bytes) {
  if (!ScriptMayWrite(sjisPath)) return false;
  return WriteWithFlags(MapGamePath(sjisPath), bytes, O_TRUNC);
}

bool AppendGameFile(std::string_view sjisPath, std::string_view bytes) {
  if (!ScriptMayWrite(sjisPath)) return false;
  return WriteWithFlags(MapGamePath(sjisPath), bytes, O_APPEND);
}

bool WriteGameFileAtomic(std::string_view sjisPath, std::string_view bytes) {
  if (!ScriptMayWrite(sjisPath)) return false;
  return ReplaceFile(MapGamePath(sjisPath), bytes, std::nullopt);
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  return ReplaceFile(path, bytes, std::nullopt);
}

bool WriteGameFileKeepingBackup(std::string_view sjisPath, std::string_view bytes) {
  TGameFileReplacement file{std::string(sjisPath), bytes, true};
  return ReplaceGameFiles({&file, 1});
}

bool ReplaceGameFiles(std::span<TGameFileReplacement> files) {
  std::vector<std::unique_ptr<TReplacement>> replacements;
  std::vector<std::string_view> bytes;
  std::vector<size_t> allowed;
  for (size_t i = 0; i < files.size(); ++i) {
    TGameFileReplacement& file = files[i];
    file.Written = false;
    const std::string backup = file.SjisPath + ".bak";
    if (!ScriptMayWrite(file.SjisPath) || (file.KeepBackup && !ScriptMayWrite(backup))) continue;
    replacements.push_back(std::make_unique<TReplacement>(
        MapGamePath(file.SjisPath), file.KeepBackup ? std::optional<fs::path>(MapGamePath(backup)) : std::nullopt));
    bytes.push_back(file.Bytes);
    allowed.push_back(i);
  }
  ReplaceFiles(replacements, bytes);
  bool all = allowed.size() == files.size();
  for (size_t i = 0; i < allowed.size(); ++i) {
    files[allowed[i]].Written = replacements[i]->Renamed();
    all = all && files[allowed[i]].Written;
  }
  return all;
}

bool CreateGameFolders(std::string_view sjisPath) {
  if (!ScriptMayWrite(sjisPath)) return false;
  fs::path path = MapGamePath(sjisPath);
  std::error_code ec;
  fs::create_directories(path, ec);
  FlushPathCache();
  return fs::is_directory(path, ec);
}

void RemoveStaleTemporaryFiles(std::string_view sjisFolder) {
  // The folder itself is checked as a file in it would be.
  const std::string probe = sjisFolder.empty() ? std::string("x") : std::string(sjisFolder) + "\\x";
  if (!ScriptMayWrite(probe)) return;
  RemoveStaleTemporaries(MapGamePath(sjisFolder), std::string());
}

// ---- Names of a folder, read once ------------------------------------------

TGameFolderNames::TGameFolderNames(std::string_view sjisFolder) {
  // Folders whose names differ only in case are rare: past a handful the
  // reads would cost more than the lookups they spare.
  constexpr size_t kMaxFolders = 8;
  const TGamePath path = SplitGamePath(sjisFolder);
  std::vector<fs::path> folders = {path.absolute ? fs::path("/") : ProgramFolder()};
  for (const std::string& component : path.components) {
    const std::string name = SjisToUtf8(component);
    std::vector<fs::path> next;
    for (const fs::path& folder : folders)
      for (const std::string& match : MatchInFolder(folder, name)) next.push_back(folder / match);
    if (next.size() > kMaxFolders) {
      all_ = true;
      return;
    }
    folders = std::move(next);
  }
  for (const fs::path& folder : folders)
    ForEachFolderName(folder.c_str(), [this](std::string_view name) { folded_.insert(FoldAscii(name)); });
}

bool TGameFolderNames::MayHold(std::string_view sjisName) const {
  return all_ || folded_.count(FoldAscii(SjisToUtf8(sjisName))) != 0;
}

}  // namespace kiv::platform
