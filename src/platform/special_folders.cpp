#include "platform/special_folders.h"

#include <glib.h>

#include <filesystem>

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

fs::path UserFolder(GUserDirectory kind) {
  const char* folder = g_get_user_special_dir(kind);
  return folder && *folder ? fs::path(folder) : fs::path(g_get_home_dir());
}

fs::path SpecialFolder(int32_t id) {
  switch (id) {
    case 0x00:
    case 0x10:
      return UserFolder(G_USER_DIRECTORY_DESKTOP);
    case 0x05:
      return UserFolder(G_USER_DIRECTORY_DOCUMENTS);
    case 0x0D:
      return UserFolder(G_USER_DIRECTORY_MUSIC);
    case 0x0E:
      return UserFolder(G_USER_DIRECTORY_VIDEOS);
    case 0x27:
      return UserFolder(G_USER_DIRECTORY_PICTURES);
    case 0x15:
      return UserFolder(G_USER_DIRECTORY_TEMPLATES);
    case 0x1A:
      return g_get_user_config_dir();
    case 0x1C:
      return g_get_user_data_dir();
    case 0x14:
      return fs::path(g_get_user_data_dir()) / "fonts";
    case 0x20:
      return g_get_user_cache_dir();
    case 0x28:
      return g_get_home_dir();
    default:
      return fs::path();
  }
}

}  // namespace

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
