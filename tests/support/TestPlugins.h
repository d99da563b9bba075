// The plug-in libraries built for the tests (tests/objects/testlib), put
// where a game would keep them, and the log of the calls they received.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kiv::test {

// <build>/testplugins/<name>.so ("KivTestPlugin", "KivTestPlugin_NoObjectOP" ...).
std::filesystem::path TestPluginFile(const std::string& name);

// Makes the test plug-ins log their calls to a file of its own for the
// fixture's life (the environment variable KIV_TEST_PLUGIN_LOG).
class TPluginCallLog {
 public:
  explicit TPluginCallLog(const std::filesystem::path& file);
  ~TPluginCallLog();
  TPluginCallLog(const TPluginCallLog&) = delete;
  TPluginCallLog& operator=(const TPluginCallLog&) = delete;

  // The lines logged so far ("A.so init", "A.so op 65536" ...).
  std::vector<std::string> Lines() const;
  void Clear();

 private:
  std::filesystem::path file_;
};

}  // namespace kiv::test
