/*
 * Copies the built program, and the files it needs, into a test's temporary folder, all taken from
 * KIV_BUILD_DIR. The executable is copied first. Each wider helper builds on the narrower one: the
 * desktop module goes beside the copy, then the named libraries go into a DLL subfolder.
 * CopyDemoGame copies the demo's GameData tree recursively.
 */
#include "support/ProgramCopy.h"

#include <unistd.h>

#include "KivBuildPaths.h"

namespace kiv::test {

std::filesystem::path CopyOfProgramWithoutDesktop(const TTempDir& folder, const std::string& name) {
  // The process id is appended to the name, so "x" in process 4321 becomes "x_4321".
  // overwrite_existing lets a second copy under the same name replace the first.
  const std::filesystem::path copy = folder.Path() / (name + "_" + std::to_string(getpid()));
  std::filesystem::copy_file(std::filesystem::path(KIV_BUILD_DIR) / "kiv", copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

std::filesystem::path CopyOfProgram(const TTempDir& folder, const std::string& name) {
  const std::filesystem::path copy = CopyOfProgramWithoutDesktop(folder, name);
  std::filesystem::copy_file(std::filesystem::path(KIV_BUILD_DIR) / "libkiv_desktop.so",
                             folder.Path() / "libkiv_desktop.so",
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

std::filesystem::path CopyOfProgramWithLibraries(const TTempDir& folder, const std::string& name,
                                                 std::initializer_list<const char*> libraries) {
  const std::filesystem::path copy = CopyOfProgram(folder, name);
  std::filesystem::create_directories(folder.Path() / "DLL");
  // copy_file without options fails when the target exists, so a library listed twice throws.
  for (const char* library : libraries)
    std::filesystem::copy_file(std::filesystem::path(KIV_BUILD_DIR) / "DLL" / library,
                               folder.Path() / "DLL" / library);
  return copy;
}

void CopyDemoGame(const TTempDir& folder) {
  std::filesystem::copy(std::filesystem::path(KIV_BUILD_DIR) / "demo" / "GameData", folder.Path() / "GameData",
                        std::filesystem::copy_options::recursive);
}

}  // namespace kiv::test
