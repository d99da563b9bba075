// The program under its own file name, for tests that run it: the
// single-instance lock is named after the file and the game folder, so
// tests that run at the same time, in this test run or in another on the
// same machine (another checkout's, or a player's game), do not take each
// other for a second copy.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/TempDir.h"

namespace kiv::test {

// Copies the built program into the folder under the name given, made
// unique on the machine with this process's id, with its desktop module
// (dialogs, tray, movies) beside it; the path of the copy.
std::filesystem::path CopyOfProgram(const TTempDir& folder, const std::string& name);
// The program alone, without its desktop module.
std::filesystem::path CopyOfProgramWithoutDesktop(const TTempDir& folder, const std::string& name);

// The same, with the named libraries of the build's "DLL" folder in a "DLL"
// folder beside the copy, as an install has them.
std::filesystem::path CopyOfProgramWithLibraries(const TTempDir& folder, const std::string& name,
                                                 std::initializer_list<const char*> libraries);

// The bundled demo's "GameData" copied into the folder, so that the
// program's writes (settings, saves) stay in the test's own game folder.
void CopyDemoGame(const TTempDir& folder);

}  // namespace kiv::test
