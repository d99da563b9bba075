// A fixture for the control statements: a thread that dispatches through
// the engine's own tables, running the test scripts of
// tests/engine/scripts/control packed at build time, and the general
// statements. Two statements of the tests' own keep the control scripts
// short:
//   \dcl,int,a,b,...   declares game integers (\dcl,str,... game texts);
//   \halt              waits for a click without a time limit.
#pragma once
#include <memory>
#include <string>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/support/TestCommandTable.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptLib.h"
#include "objects/input/KivLabelLog.h"

namespace kiv::test {

// The engine's tables, with the two test statements in front of the
// general statements.
class TControlThread : public TKivScript {
 public:
  explicit TControlThread(std::string name);

 private:
  TTestCommandTable general_;
  TCommandTables tables_;
};

class TControlThreadTest : public TScriptFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads control\<file> and starts it at its label "@@top" with the call
  // stack back to one routine.
  void Load(const std::string& file);
  // Frames until the script reaches its end or waits (at most `frames`).
  void Run(int frames = 20);
  void Step() { thread->FrameStep(10, true, true); }
  // A game variable's element.
  int32_t Int(const std::string& name, int32_t element = 0);
  std::string Str(const std::string& name, int32_t element = 0);
  void DeclareInts(std::initializer_list<const char*> names);

  TLabelLog readLog;
  std::unique_ptr<TControlThread> thread;
};

}  // namespace kiv::test
