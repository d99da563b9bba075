#include "platform/frame_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace kiv::platform {
namespace {

// Sets KIV_FRAME_LOG for one test and takes it away after.
class TFrameLogVariable {
 public:
  explicit TFrameLogVariable(const std::string& value) { setenv("KIV_FRAME_LOG", value.c_str(), 1); }
  ~TFrameLogVariable() { unsetenv("KIV_FRAME_LOG"); }
};

TEST(FrameLog, WritesEachFramesWorkAsALineOfMicroseconds) {
  test::TTempDir folder;
  const std::string path = (folder.Path() / "frames.txt").string();
  TFrameLogVariable variable(path);
  auto log = TFrameLog::FromEnvironment();
  ASSERT_NE(log, nullptr);
  log->BeginFrame();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  log->EndFrame();
  log->BeginFrame();
  log->EndFrame();
  // Each line is in the file as soon as the frame ends.
  std::ifstream in(path);
  long long first = -1, second = -1;
  ASSERT_TRUE(in >> first >> second);
  EXPECT_GE(first, 3000);
  EXPECT_GE(second, 0);
}

TEST(FrameLog, NoneWithoutTheVariableOrAWritableFile) {
  unsetenv("KIV_FRAME_LOG");
  EXPECT_EQ(TFrameLog::FromEnvironment(), nullptr);
  TFrameLogVariable empty("");
  EXPECT_EQ(TFrameLog::FromEnvironment(), nullptr);
  TFrameLogVariable unwritable("/nonexistent-folder/frames.txt");
  EXPECT_EQ(TFrameLog::FromEnvironment(), nullptr);
}

}  // namespace
}  // namespace kiv::platform
