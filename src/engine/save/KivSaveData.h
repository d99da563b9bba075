// Saved games and the system-data file. TKivSaveData is one save file in
// "SaveData\" (a header with the save time and the description texts, a
// thumbnail and the game save stream of one script thread); it lives for
// one operation. The script thread's save and load calls come here.
//
// The save-file and system-data formats are not written yet: until they
// are, a game is neither saved nor loaded (false, nothing written, nothing
// changed) and the system data are neither read (false) nor written.
#pragma once
#include <string>

namespace kiv {

class TKivScript;

class TKivSaveData {
 public:
  // Saves the thread's game into the file; false when nothing was written.
  static bool SaveGame(TKivScript& thread, const std::string& fileName, bool compress);
  // Loads the thread's game from the file; false, with the thread as it
  // was, when the file is missing or does not load.
  static bool LoadGame(TKivScript& thread, const std::string& fileName);
  // Reads the system variables and both logs from a system-data file;
  // false when it does not read.
  static bool ReadSystemData(TKivScript& thread, const std::string& fileName);
  // Writes them; false when nothing was written.
  static bool WriteSystemData(TKivScript& thread, const std::string& fileName);
};

}  // namespace kiv
