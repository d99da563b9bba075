#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"

namespace kiv::platform {

namespace fs = std::filesystem;

namespace {

// The longest path the original platform's folder query answers, less its
// terminating zero.
constexpr size_t kMaxFolderText = 259;

// A disk folder as a game text with a closing "\".
std::string FolderText(const fs::path& folder) {
  std::string text = Utf8ToSjis(folder.string());
  for (char& c : text)
    if (c == '/') c = '\\';
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}

// The user folder named Key ("DESKTOP", "MUSIC" ...) in the user's
// "user-dirs.dirs", where each is set by a line such as
//   XDG_MUSIC_DIR="$HOME/Music"
// (blanks allowed around "="; a path in quotes, either "$HOME" and what
// follows it or an absolute path; "\" takes the next character as it is).
// An empty path when the file or the line is missing or the line does not
// read so.
fs::path UserDirsEntry(std::string_view key) {
  std::ifstream file(XdgBaseFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  const std::string name = "XDG_" + std::string(key) + "_DIR";
  std::string line;
  fs::path found;
  const auto skipBlanks = [](std::string_view& rest) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  while (std::getline(file, line)) {
    std::string_view rest(line);
    skipBlanks(rest);
    if (rest.substr(0, name.size()) != name) continue;
    rest.remove_prefix(name.size());
    skipBlanks(rest);
    if (rest.substr(0, 1) != "=") continue;
    rest.remove_prefix(1);
    skipBlanks(rest);
    if (rest.substr(0, 1) != "\"") continue;
    rest.remove_prefix(1);
    std::string path;
    bool closed = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '"') {
        closed = true;
        break;
      }
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      path += rest[i];
    }
    if (!closed) continue;
    // The last line for a key counts, as when the file is read as shell.
    if (path.rfind("$HOME", 0) == 0 && (path.size() == 5 || path[5] == '/'))
      found = HomeFolder() / fs::path(path.substr(5)).relative_path();
    else if (!path.empty() && path.front() == '/')
      found = fs::path(path);
  }
  return found;
}

// An XDG user folder, the home folder's "Desktop" for a desktop not set,
// the home folder for any other.
fs::path UserFolder(std::string_view key) {
  const fs::path folder = UserDirsEntry(key);
  if (!folder.empty()) return folder;
  return key == "DESKTOP" ? HomeFolder() / "Desktop" : HomeFolder();
}

fs::path SpecialFolder(int32_t id) {
  switch (id) {
    case 0x00:
    case 0x10:
      return UserFolder("DESKTOP");
    case 0x05:
      return UserFolder("DOCUMENTS");
    case 0x0D:
      return UserFolder("MUSIC");
    case 0x0E:
      return UserFolder("VIDEOS");
    case 0x27:
      return UserFolder("PICTURES");
    case 0x15:
      return UserFolder("TEMPLATES");
    case 0x1A:
      return XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    case 0x1C:
      return XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    case 0x14:
      return XdgBaseFolder("XDG_DATA_HOME", ".local/share") / "fonts";
    case 0x20:
      return XdgBaseFolder("XDG_CACHE_HOME", ".cache");
    case 0x28:
      return HomeFolder();
    default:
      return fs::path();
  }
}

}  // namespace

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home);
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return fs::path(found->pw_dir);
  return fs::path("/");
}

fs::path XdgBaseFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return fs::path(value);
  return HomeFolder() / underHome;
}

std::string ProgramFolderText() {
  return FolderText(ProgramFolder());
}

std::string SpecialFolderText(int32_t id) {
  if (id < 0) return std::string();
  const fs::path folder = SpecialFolder(id & 0xFF);
  if (folder.empty()) return std::string();
  std::string text = FolderText(folder);
  return text.size() <= kMaxFolderText ? text : std::string();
}

std::string_view RelativeToProgramFolder(std::string_view sjisPath) {
  const std::string folder = ProgramFolderText();
  if (sjisPath.size() >= folder.size() && sjisPath.compare(0, folder.size(), folder) == 0)
    return sjisPath.substr(folder.size());
  return sjisPath;
}

}  // namespace kiv::platform
