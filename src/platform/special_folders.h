// Folders a script may ask for by name, as game texts (Shift-JIS, "\"
// separators, a closing "\"): the program folder and the user's special
// folders, which scripts name by the shell folder ids of the original
// platform and which map to their XDG places here.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::platform {

// The user's home folder: HOME, or the user's entry in the password
// database when HOME is unset or empty.
std::filesystem::path HomeFolder();

// An XDG base folder ("XDG_CONFIG_HOME", "XDG_DATA_HOME" ...) from its
// variable, or UnderHome in the home folder when the variable is unset,
// empty or not an absolute path (as the XDG rules ask).
std::filesystem::path XdgBaseFolder(const char* variable, const char* underHome);

// The program folder (every relative game path starts there) + "\".
std::string ProgramFolderText();

// The special folder with a shell folder id (its flag bits 0xFF00 are
// ignored) + "\", or an empty text for an id without a place here or a
// path longer than 259 bytes:
//   0x00, 0x10 desktop; 0x05 documents; 0x0D music; 0x0E videos;
//   0x27 pictures; 0x15 templates (the XDG user folders of the user's
//   "user-dirs.dirs"; when one is not set, the desktop is "Desktop" in
//   the home folder and any other the home folder itself); 0x1A the user's configuration folder; 0x1C the
//   user's data folder; 0x14 fonts in the data folder; 0x20 the cache
//   folder; 0x28 the home folder.
std::string SpecialFolderText(int32_t id);

// A path that begins with ProgramFolderText() (letter case as given) as the
// game path relative to the program folder; any other path as it is. So a
// path a script built from the program folder's name means the same file as
// the plain relative one.
std::string_view RelativeToProgramFolder(std::string_view sjisPath);

}  // namespace kiv::platform
