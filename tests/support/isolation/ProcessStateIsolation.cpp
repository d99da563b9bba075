// A test binary runs its tests in one process, in any order, while the
// engine keeps much of its state process-wide (settings, text mode, caches,
// hooks, counters, message table, error log, regular expressions, paths).
// After each test that state goes back to what the program starts with,
// through the same list of resets the program itself calls, so that every
// test begins as it would in a process of its own, whatever ran before it.
// Compiled into each unit-test binary that links the whole engine.
#include <gtest/gtest.h>

#include "engine/app/KivProcessState.h"

namespace kiv::test {
namespace {

class TProcessStateIsolation : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override { ResetProcessState(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { ShutDownProcessState(); }
};

// Registered before main runs (the listener list owns it).
const bool kProcessStateIsolationRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TProcessStateIsolation);
  return true;
}();

}  // namespace
}  // namespace kiv::test
