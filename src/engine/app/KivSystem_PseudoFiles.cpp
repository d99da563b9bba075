// The engine's pseudo-files: pictures of a thread's scene, save-file
// thumbnails and disk files imported by name, served to the data-file layer
// under names beginning with "$$$".
#include "engine/app/KivSystemLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "platform/files.h"

namespace kiv {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool HasBmpExtension(std::string_view lower) {
  return lower.size() >= 4 && lower.substr(lower.size() - 4) == ".bmp";
}

// The thread pictures, named before their ".bmp".
const char* const kThreadImagePrefixes[] = {
    "$$$gamethreadimage,",    "$$$systemthreadimage,",    "$$$gamethreadimagez,",
    "$$$systemthreadimagez,", "$$$gamethreadimagecam,",   "$$$systemthreadimagecam,",
};

// The text after a prefix, without the ".bmp" extension when it has one.
std::string Argument(std::string_view name, size_t prefixLength, bool dropExtension) {
  std::string_view rest = name.substr(prefixLength);
  if (dropExtension && rest.size() >= 4) rest.remove_suffix(4);
  return std::string(rest);
}

}  // namespace

bool TKivSystem::VirtualFileExists(const std::string& name) {
  const std::string lower = SjisLowerCase(name);
  if (HasBmpExtension(lower)) {
    for (const char* prefix : kThreadImagePrefixes)
      if (StartsWith(lower, prefix)) return true;
    if (StartsWith(lower, "$$$saveimage,"))
      return platform::GameFileExists("SaveData\\" + Argument(name, 13, true) + "");
  }
  if (StartsWith(lower, "$$$fileimport,")) return platform::GameFileExists(Argument(name, 14, false));
  return false;
}

// A thread's picture needs its transition layer to write the bitmap, and a
// save thumbnail the save file's reader; without them the name opens as
// nothing. An imported disk file is read whole.
std::unique_ptr<TMemoryStream> TKivSystem::VirtualFileOpen(const std::string& name) {
  const std::string lower = SjisLowerCase(name);
  const size_t at = lower.find("$$$fileimport,");
  if (at != std::string::npos) {
    std::string bytes;
    if (!platform::ReadGameFile(name.substr(at + 14), bytes)) return nullptr;
    return std::make_unique<TMemoryStream>(bytes.data(), bytes.size());
  }
  return nullptr;
}

}  // namespace kiv
