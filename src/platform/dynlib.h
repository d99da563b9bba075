// Libraries loaded at run time by path, with their exports found by name.
// The game names them as Windows libraries ("DLL\wuvorbis.dll"); a name
// ending in ".dll" is looked up as ".so" first, "DLL\" is the folder beside
// the executable, and every other relative path is below the program folder.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace kiv::platform {

// The disk file a library name stands for (the ".so" form when it exists).
std::filesystem::path ResolveLibraryPath(std::string_view sjisPath);
// Whether that file exists.
bool LibraryFileExists(std::string_view sjisPath);

// The existing disk file of a library that a game's settings name (a
// plug-in): always below the program folder, "DLL\" included (the game's
// own folder of that name, not the install's), the ".so" form first.
// Nothing when no such file exists, and for a path that leaves the program
// folder (absolute, or climbing out with ".."), which could name any
// library of the machine.
std::optional<std::filesystem::path> ResolveGameLibraryPath(std::string_view sjisPath);

// One export of a set bound by TDynamicLibrary::BindExports: its name and the
// typed function pointer that receives its address.
class TExportSlot {
 public:
  template <class F>
  requires std::is_function_v<F> TExportSlot(F*& function, const char* name)
      : name_(name), target_(&function), assign_(&Assign<F>) {}

  const char* Name() const { return name_; }
  void Set(void* address) const { assign_(target_, address); }

 private:
  template <class F>
  static void Assign(void* target, void* address) {
    *static_cast<F**>(target) = reinterpret_cast<F*>(address);
  }

  const char* name_;
  void* target_;
  void (*assign_)(void* target, void* address);
};

class TDynamicLibrary {
 public:
  TDynamicLibrary() = default;
  ~TDynamicLibrary() { Free(); }
  TDynamicLibrary(const TDynamicLibrary&) = delete;
  TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

  // Loads the library (freeing any earlier one); false with Error() set when
  // it cannot be loaded.
  bool Load(std::string_view sjisPath);
  // The same for a disk path (absolute, as the resolvers above give it).
  bool LoadFile(const std::filesystem::path& path);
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

  // Binds every export of the set, in order, all or nothing: when one is
  // missing (or no library is loaded), every pointer of the set is left
  // null, the first missing name is in MissingExport() and Error(), and the
  // answer is false. The library stays loaded either way.
  bool BindExports(std::initializer_list<TExportSlot> exports);

  const std::string& Error() const { return error_; }
  const std::string& MissingExport() const { return missing_; }

 private:
  void* handle_ = nullptr;
  std::filesystem::path fileName_;
  std::string error_;
  std::string missing_;
};

}  // namespace kiv::platform
