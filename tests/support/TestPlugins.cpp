/*
 * Points the test plug-ins at a log file through an environment variable for the object's life and
 * reads back the lines they append to it.
 */
#include "support/TestPlugins.h"

#include <cstdlib>
#include <fstream>

#include "KivBuildPaths.h"

namespace kiv::test {

std::filesystem::path TestPluginFile(const std::string& name) {
  return std::filesystem::path(KIV_BUILD_DIR) / "testplugins" / (name + ".so");
}

TPluginCallLog::TPluginCallLog(const std::filesystem::path& file) : file_(file) {
  setenv("KIV_TEST_PLUGIN_LOG", file_.c_str(), 1);
  // Truncating, or creating, the file here means a new fixture never sees an earlier run's lines.
  Clear();
}

TPluginCallLog::~TPluginCallLog() {
  unsetenv("KIV_TEST_PLUGIN_LOG");
}

std::vector<std::string> TPluginCallLog::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(file_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void TPluginCallLog::Clear() {
  std::ofstream(file_, std::ios::trunc);
}

}  // namespace kiv::test
