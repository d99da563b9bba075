#include "platform/frame_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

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

TEST(FrameLog, WritesEachFramesElapsedAndProcessorMicrosecondsAsALine) {
  test::TTempDir folder;
  const std::string path = (folder.Path() / "frames.txt").string();
  TFrameLogVariable variable(path);
  auto log = TFrameLog::FromEnvironment();
  ASSERT_NE(log, nullptr);
  // A frame that sleeps: time passes, the processor is hardly used.
  log->BeginFrame();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  log->EndFrame();
  // A frame that computes for at least 20 ms of processor time.
  log->BeginFrame();
  const auto busyStart = std::chrono::steady_clock::now();
  timespec cpuStart{}, cpuNow{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
  do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuNow);
  while ((cpuNow.tv_sec - cpuStart.tv_sec) * 1000000000LL + (cpuNow.tv_nsec - cpuStart.tv_nsec) < 20000000LL);
  log->EndFrame();
  const long long busyElapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - busyStart).count();
  // Each line is in the file as soon as the frame ends.
  std::ifstream in(path);
  long long sleptElapsed = -1, sleptCpu = -1, busyElapsedLogged = -1, busyCpu = -1;
  ASSERT_TRUE(in >> sleptElapsed >> sleptCpu >> busyElapsedLogged >> busyCpu);
  EXPECT_GE(sleptElapsed, 20000);
  EXPECT_LT(sleptCpu, 10000);
  EXPECT_GE(busyCpu, 20000);
  // The two clocks are not one: the elapsed time follows the system clock's
  // rate corrections (up to 0.05 %), the processor time does not, and each
  // frame end reads one just after the other. A busy frame's processor time
  // may come out slightly above its elapsed time, never by more than 1 %.
  EXPECT_LE(busyCpu, busyElapsedLogged + busyElapsedLogged / 100);
  EXPECT_LE(busyElapsedLogged, busyElapsed + 1000);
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
