// Libraries loaded at run time by path, with their exports found by name.
// The game names them as Windows libraries ("DLL\wuvorbis.dll"); a name
// ending in ".dll" is looked up as ".so" first, "DLL\" is the folder beside
// the executable, and every other relative path is below the program folder.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::platform {

// The disk file a library name stands for (the ".so" form when it exists).
std::filesystem::path ResolveLibraryPath(std::string_view sjisPath);

class TDynamicLibrary {
 public:
  TDynamicLibrary() = default;
  ~TDynamicLibrary() { Free(); }
  TDynamicLibrary(const TDynamicLibrary&) = delete;
  TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

  // Loads the library (freeing any earlier one); false with Error() set when
  // it cannot be loaded.
  bool Load(std::string_view sjisPath);
  void Free();
  bool Loaded() const { return handle_ != nullptr; }
  // The full file name of the loaded library.
  const std::filesystem::path& FileName() const { return fileName_; }

  // The address of an export, or nullptr; a missing export is remembered in
  // MissingExport() and named in Error().
  void* FindExport(const char* name);
  // Finds an export into a function pointer; false when it is missing.
  template <class F>
  bool Bind(F*& function, const char* name) {
    function = reinterpret_cast<F*>(FindExport(name));
    return function != nullptr;
  }

  const std::string& Error() const { return error_; }
  const std::string& MissingExport() const { return missing_; }

 private:
  void* handle_ = nullptr;
  std::filesystem::path fileName_;
  std::string error_;
  std::string missing_;
};

}  // namespace kiv::platform
