// Exchanging two save files so that a crash at any moment keeps both games.
//
// Both files present: the pair is first written down in a journal file
// ("SaveSwap.dat" in their folder, written whole or not at all); then three
// renames exchange them through a third name ("SaveSwap.tmp"), and the
// journal goes last. At every moment each game is one whole file on the
// disk. A swap that was cut short is completed from the journal by
// FinishSaveSwap, which the engine runs at start-up and before every swap.
// One file missing: the other is renamed in one step.
#pragma once
#include <string>
#include <string_view>

namespace kiv {

// Game paths such as "SaveData\SaveData3.svd", both in the same folder.
// Equal names succeed at once. False when a step failed; the files are then
// as they were.
bool SwapSaveFiles(const std::string& a, const std::string& b);
// Completes a swap a crash left behind in the folder (ending in "\"); true
// when nothing is left to do.
bool FinishSaveSwap(std::string_view folder = "SaveData\\");

}  // namespace kiv
