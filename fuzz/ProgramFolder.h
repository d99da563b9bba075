// A fuzz target's own program folder: a temporary folder made at the first
// use and removed at exit. What the engine writes below the program folder
// (system data, saves, the error log) then stays with the target: another
// target running beside it never sees it.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "FuzzCheck.h"
#include "WorkingFolderKept.h"
#include "platform/files.h"

namespace kiv::fuzz {

// It lies in memory (/dev/shm) where the system has such a place: the engine
// writes its files whole and flushed, and on a disk each input would wait
// for that.
inline const std::filesystem::path& PrivateFolder() {
  static const std::filesystem::path folder = [] {
    char inMemory[] = "/dev/shm/kiv-fuzz-XXXXXX";
    char onDisk[] = "/tmp/kiv-fuzz-XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (!made) made = mkdtemp(onDisk);
    if (!made) std::abort();
    static const std::filesystem::path removed(made);
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(removed, error);
    });
    return removed;
  }();
  return folder;
}

// Held for one input: the private folder, emptied, is the program folder
// (and the working folder) while it lives, so that nothing an earlier input
// wrote there is found; the fuzzer's own working folder comes back after.
class TFreshProgramFolder {
 public:
  TFreshProgramFolder() {
    const std::filesystem::path& folder = PrivateFolder();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      std::filesystem::remove_all(it->path(), error);
    Check(!error);
    platform::SetProgramFolder(folder);
    platform::FlushPathCache();
  }
  TFreshProgramFolder(const TFreshProgramFolder&) = delete;
  TFreshProgramFolder& operator=(const TFreshProgramFolder&) = delete;

 private:
  TWorkingFolderKept kept_;  // made first, so it is given back last
};

}  // namespace kiv::fuzz
