#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kiv::platform {

namespace {

// The longest program file name kept in a lock's name, so that the lock
// file's name stays within a file system's 255 bytes.
constexpr size_t kMaxProgramNameInLock = 200;

// 64-bit FNV-1a: the folder's path can be as long as a path goes and hold
// any bytes, so the lock's name carries a hash of it instead.
uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

std::string SingleInstanceName(std::string_view programPath, const std::filesystem::path& gameFolder) {
  size_t slash = programPath.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? programPath : programPath.substr(slash + 1));
  if (name.size() > kMaxProgramNameInLock) name.resize(kMaxProgramNameInLock);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(gameFolder, error);
  if (error) folder = std::filesystem::absolute(gameFolder, error).lexically_normal();
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(folder.native())));
  return "Application_" + name + "_" + hash;
}

std::filesystem::path SingleInstanceLockFile(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path folder = runtime && *runtime ? runtime : "/tmp";
  std::string file = name;
  for (char& c : file)
    if (c == '/') c = '_';
  return folder / (file + ".lock");
}

bool TSingleInstanceLock::Acquire(const std::string& name) {
  Release();
  auto path = SingleInstanceLockFile(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // made by another user
  if (fd < 0) return true;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    bool heldElsewhere = errno == EWOULDBLOCK;
    close(fd);
    return !heldElsewhere;
  }
  fd_ = fd;
  return true;
}

void TSingleInstanceLock::Release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
}

}  // namespace kiv::platform
