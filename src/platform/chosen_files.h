// Files the player chose in a file dialog. Scripts may write only inside
// the program folder and in the places the player chose: a file chosen in a
// dialog is remembered for the rest of the run, so that the script that
// asked for it may then write it, wherever it lies.
#pragma once
#include <filesystem>
#include <string_view>

namespace kiv::platform {

// Remembers a disk path the player chose.
void RememberChosenFile(const std::filesystem::path& path);
// Whether the game path (Shift-JIS) maps to a file the player chose.
bool IsChosenFile(std::string_view sjisPath);
// Forgets every chosen file (tests).
void ForgetChosenFiles();

}  // namespace kiv::platform
