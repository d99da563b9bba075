// A fixture for reader tests: script files in memory, a program folder of
// its own (the error log is written there) and an empty error log.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/MemoryScriptFiles.h"
#include "support/TempDir.h"

namespace kiv::test {

class TReaderFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every non-empty statement up to the end.
  static std::vector<std::string> ReadAll(TKivReader& Reader);
  // The log line of a load failure.
  static std::string LoadError(std::string_view Message, std::string_view Name = {});
  static bool Logged(const std::string& Line);

  TMemoryScriptFiles files_;

 private:
  TTempDir folder_;
  std::filesystem::path savedProgramFolder_;
  std::filesystem::path savedCurrentFolder_;
};

}  // namespace kiv::test
