// Keeps a second copy of a game from running: a lock named "Application_"
// + the program's file name lower-cased + a mark of the game folder, held
// for the life of the process. One installed program serves every game, so
// the lock is per game: two different games run side by side, the same game
// runs once. The lock is a file lock in the user's runtime folder, so it
// goes away with the process however that ends.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::platform {

// "Application_" followed by the program's file name (without folder), A-Z
// lower-cased, "_" and 16 hexadecimal digits of a hash of the game
// folder's canonical path (a folder reached by another path, through a link
// or "..", is the same game).
std::string SingleInstanceName(std::string_view programPath, const std::filesystem::path& gameFolder);
// The lock file for a name: in $XDG_RUNTIME_DIR, else in /tmp.
std::filesystem::path SingleInstanceLockFile(const std::string& name);

class TSingleInstanceLock {
 public:
  TSingleInstanceLock() = default;
  ~TSingleInstanceLock() { Release(); }
  TSingleInstanceLock(const TSingleInstanceLock&) = delete;
  TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

  // Takes the lock; false only when another process holds it. When no lock
  // file can be made at all the program is let run (nothing can tell).
  bool Acquire(const std::string& name);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace kiv::platform
