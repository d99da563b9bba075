// The engine's tests share one process per suite or per program, while the
// settings record (`SystemSettings`, `DefaultSettings`) and the letter-case
// mode the engine's start derives from it are the whole program's, and many
// tests set them up as they need. After each test they go back to what the
// program started with, so that every test begins as it would in a process
// of its own, whatever ran before it.
#include <gtest/gtest.h>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv::test {
namespace {

class TSettingsIsolation : public ::testing::EmptyTestEventListener {
 public:
  // Taken when the tests start, once every global is made.
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    startSettings_ = SystemSettings;
    startDefaults_ = DefaultSettings;
    startLowerCaseMode_ = SjisLowerCaseMode;
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    SystemSettings = startSettings_;
    DefaultSettings = startDefaults_;
    SjisLowerCaseMode = startLowerCaseMode_;
  }

 private:
  TSystemData startSettings_;
  TSystemData startDefaults_;
  bool startLowerCaseMode_ = true;
};

// Registered before main runs (the listener list owns it).
const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TSettingsIsolation);
  return true;
}();

}  // namespace
}  // namespace kiv::test
