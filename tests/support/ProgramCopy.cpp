#include "support/ProgramCopy.h"

#include <unistd.h>

#include "KivBuildPaths.h"

namespace kiv::test {

std::filesystem::path CopyOfProgram(const TTempDir& folder, const std::string& name) {
  const std::filesystem::path copy = folder.Path() / (name + "_" + std::to_string(getpid()));
  std::filesystem::copy_file(std::filesystem::path(KIV_BUILD_DIR) / "kiv", copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

}  // namespace kiv::test
