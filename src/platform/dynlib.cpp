/*
 * Maps game library paths to files on disk and loads them with dlopen. A name ending in .dll is
 * first tried with .so in its place, then as given. Paths starting with DLL and a separator map
 * below the executable's folder. TDynamicLibrary keeps one handle, the last error text and the
 * last missing export name. LoadFile frees any earlier library first, and BindExports fills its
 * slots all or none.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/files.h"

namespace kiv::platform {
namespace {

bool EndsWithDll(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view tail = path.substr(path.size() - 4);
  // OR-ing 0x20 folds an ASCII upper-case letter to lower case, so .DLL and .Dll match too.
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'l';
}

// "DLL\..." (any case, either separator) names the install's own folder.
bool InInstallFolder(std::string_view path) {
  return path.size() > 4 && (path[0] | 0x20) == 'd' && (path[1] | 0x20) == 'l' && (path[2] | 0x20) == 'l' &&
         (path[3] == '\\' || path[3] == '/');
}

std::filesystem::path MapLibrary(std::string_view sjisPath) {
  return InInstallFolder(sjisPath) ? MapGamePathBelow(ExecutableFolder(), sjisPath) : MapGamePath(sjisPath);
}

bool IsFile(const std::filesystem::path& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::filesystem::path ResolveLibraryPath(std::string_view sjisPath) {
  if (EndsWithDll(sjisPath)) {
    std::string shared(sjisPath.substr(0, sjisPath.size() - 4));
    shared += ".so";
    auto path = MapLibrary(shared);
    if (IsFile(path)) return path;
  }
  return MapLibrary(sjisPath);
}

bool LibraryFileExists(std::string_view sjisPath) {
  return IsFile(ResolveLibraryPath(sjisPath));
}

std::optional<std::filesystem::path> ResolveGameLibraryPath(std::string_view sjisPath) {
  // Unlike ResolveLibraryPath, a path that GamePathStaysInside rejects, or one with no file found,
  // yields nothing rather than a mapped path.
  if (sjisPath.empty() || !GamePathStaysInside(sjisPath)) return std::nullopt;
  if (EndsWithDll(sjisPath)) {
    std::string shared(sjisPath.substr(0, sjisPath.size() - 4));
    shared += ".so";
    auto path = MapGamePath(shared);
    if (IsFile(path)) return path;
  }
  auto path = MapGamePath(sjisPath);
  if (IsFile(path)) return path;
  return std::nullopt;
}

bool TDynamicLibrary::Load(std::string_view sjisPath) {
  return LoadFile(ResolveLibraryPath(sjisPath));
}

bool TDynamicLibrary::LoadFile(const std::filesystem::path& path) {
  Free();
  error_.clear();
  missing_.clear();
  // Always a path with a folder, so that dlopen never searches elsewhere.
  if (!path.is_absolute()) {
    error_ = "not an absolute library path: " + path.string();
    return false;
  }
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    error_ = reason ? reason : ("cannot load " + path.string());
    return false;
  }
  fileName_ = path;
  return true;
}

void TDynamicLibrary::Free() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  fileName_.clear();
}

void* TDynamicLibrary::FindExport(const char* name) {
  if (!handle_) {
    missing_ = name;
    error_ = std::string("no library loaded to find ") + name;
    return nullptr;
  }
  // Clears any earlier dlerror state before the lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) {
    missing_ = name;
    error_ = std::string("export not found: ") + name;
  }
  return address;
}

bool TDynamicLibrary::BindExports(std::initializer_list<TExportSlot> exports) {
  for (const TExportSlot& slot : exports) {
    void* address = FindExport(slot.Name());
    if (!address) {
      // On the first missing export, each slot in the list gets Set(nullptr), including those
      // already bound, and error_ and missing_ name the export that failed.
      for (const TExportSlot& bound : exports) bound.Set(nullptr);
      return false;
    }
    slot.Set(address);
  }
  return true;
}

}  // namespace kiv::platform
