#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kiv::platform {

std::string SingleInstanceName(std::string_view programPath) {
  size_t slash = programPath.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? programPath : programPath.substr(slash + 1));
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return "Application_" + name;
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
