#include "foundation/PackLib.h"

#include <cstdio>

#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "platform/files.h"

namespace kiv {

std::function<bool(const std::string& name)> DataFileExistsHook;
std::function<std::unique_ptr<TMemoryStream>(const std::string& name)> DataFileOpenHook;
std::function<void(const std::string& fileName)> DataReadErrorHook;
std::string DataFolder;

namespace {

constexpr int kPackSlots = 16;
bool gSlotMounted[kPackSlots] = {};

bool IsScriptName(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && SjisAsciiLowerCase(name.substr(dot)) == ".s";
}

}  // namespace

bool MountDataPacks(std::string_view baseDir) {
  DataFolder.clear();
  bool any = false;
  for (int n = 0; n < kPackSlots; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "data%d.pack", n);
    const std::string path = std::string(baseDir) + name;
    if (!platform::GameFileExists(path)) continue;
    DataFolder = platform::MapGamePath(baseDir).string();
    gSlotMounted[n] = true;
    any = true;
  }
  return any;
}

void UnmountDataPacks() {
  for (bool& slot : gSlotMounted) slot = false;
  DataFolder.clear();
}

bool IsPackSlotMounted(int slot) { return slot >= 0 && slot < kPackSlots && gSlotMounted[slot]; }

std::string NormaliseDataPath(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  bool lastWasSeparator = false;
  size_t i = 0;
  while (i < name.size()) {
    const size_t n = SjisCharSize(name, i);
    const bool separator = n == 1 && (name[i] == '/' || name[i] == '\\');
    if (separator) {
      // No leading separator, and none doubled.
      if (!result.empty() && !lastWasSeparator) result += '\\';
    } else {
      result.append(name, i, n);
    }
    lastWasSeparator = separator;
    i += n;
  }
  if (SjisPos("..", result) == 0) return result;
  std::vector<std::string> parts = SplitText("\\", result);
  std::vector<std::string> kept;
  for (std::string& part : parts) {
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string joined;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k) joined += '\\';
    joined += kept[k];
  }
  return joined;
}

std::string ResolveDataFileName(std::string_view name) {
  if (name.empty()) return std::string();
  const std::string normalised = NormaliseDataPath(name);
  if (platform::GameFileExists(normalised)) return IsScriptName(name) ? std::string() : normalised;
  if (DataFileExistsHook && DataFileExistsHook(normalised)) return normalised;
  return std::string();
}

std::unique_ptr<TMemoryStream> OpenDataFileStream(std::string_view name) {
  const std::string resolved = ResolveDataFileName(name);
  if (resolved.empty()) return nullptr;
  if (DataFileOpenHook) return DataFileOpenHook(resolved);
  if (IsScriptName(name)) return nullptr;
  std::string bytes;
  if (!platform::ReadGameFile(resolved, bytes)) return nullptr;
  return std::make_unique<TMemoryStream>(bytes.data(), bytes.size());
}

}  // namespace kiv
