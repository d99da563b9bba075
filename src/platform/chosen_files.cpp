#include "platform/chosen_files.h"

#include <mutex>
#include <set>

#include "platform/files.h"

namespace kiv::platform {
namespace {

std::mutex gMutex;
std::set<std::filesystem::path>& Chosen() {
  static std::set<std::filesystem::path> chosen;
  return chosen;
}

}  // namespace

void RememberChosenFile(const std::filesystem::path& path) {
  if (path.empty() || !path.is_absolute()) return;
  std::lock_guard lock(gMutex);
  Chosen().insert(path.lexically_normal());
}

bool IsChosenFile(std::string_view sjisPath) {
  if (sjisPath.empty()) return false;
  {
    // Mapping a name costs a look at each folder of its path: while no file
    // was chosen (most games never choose one) nothing can match.
    std::lock_guard lock(gMutex);
    if (Chosen().empty()) return false;
  }
  const std::filesystem::path mapped = MapGamePath(sjisPath).lexically_normal();
  std::lock_guard lock(gMutex);
  return Chosen().count(mapped) != 0;
}

void ForgetChosenFiles() {
  std::lock_guard lock(gMutex);
  Chosen().clear();
}

}  // namespace kiv::platform
