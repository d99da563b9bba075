// Keeps a second copy of the program from running: a lock named
// "Application_" + the program's file name lower-cased, held for the life of
// the process. The lock is a file lock in the user's runtime folder, so it
// goes away with the process however that ends.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::platform {

// "Application_" followed by the file name (without folder), A-Z lower-cased.
std::string SingleInstanceName(std::string_view programPath);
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
