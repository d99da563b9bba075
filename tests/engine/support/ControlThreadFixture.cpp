/*
 * Builds the test thread and the fixture around it. TControlThread copies the engine's command
 * tables and puts a test table in place of the general one, holding \dcl and \halt and handing
 * every other word to the engine's general statements. SetUp makes a parentless "GameThread" that
 * logs read labels into the fixture's readLog. Load resets the call stack and locals before
 * starting a control script at @@top, and Run steps frames until the script ends, waits, or an
 * error is pending.
 */
#include "engine/support/ControlThreadFixture.h"

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/statements/KivStatements.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"

namespace kiv::test {

namespace {

void Declare(TCommandContext& context) {
  const TKivScript::TArguments& args = context.Args;
  // Any type word other than "str" declares game integers.
  const bool text = args[1] == "str";
  for (size_t i = 2; i < args.size(); ++i)
    if (!args[i].empty())
      context.Thread.Parts().Evaluator->DeclareVariable(args[i], text ? "str" : "int", false, 255, vsGame,
                                                        text ? svtString : svtInteger, 0);
}

void Halt(TCommandContext& context) {
  context.Thread.CurrentRoutine()->WaitKind = wkClick;
  // Timer1 -1 means the click wait has no time limit.
  context.Thread.CurrentRoutine()->Timer1 = -1;
}

// Every other word goes to the engine's general statements.
void General(TCommandContext& context) {
  const TCommandHandler handler = kGeneralStatements.Find(context.Code);
  if (handler)
    handler(context);
  else
    context.Taken = false;
}

}  // namespace

TControlThread::TControlThread(std::string name)
    : TKivScript(std::move(name)), general_(General), tables_(kEngineCommandTables) {
  general_.Add("dcl", Declare);
  general_.Add("halt", Halt);
  // The test table replaces the general table in the copied chain before the chain is given to the
  // thread's configuration.
  tables_.General = general_.Table();
  Config().SetCommandTables(&tables_);
}

void TControlThreadTest::SetUp() {
  TScriptFolderTest::SetUp();
  // The thread is not made if the base setup failed.
  if (HasFatalFailure()) return;
  thread = std::make_unique<TControlThread>("GameThread");
  TKivScriptServices services;
  services.ReadTextLog = &readLog;
  ASSERT_TRUE(thread->Setup(services, nullptr));
}

void TControlThreadTest::TearDown() {
  // The thread is destroyed before the base fixture tears down what it set up.
  thread.reset();
  TScriptFolderTest::TearDown();
}

void TControlThreadTest::Load(const std::string& file) {
  // A fresh start: one routine with its entry block, no locals.
  thread->Parts().CallStack->TruncateTo(0);
  thread->CurrentRoutine()->TruncateTo(0);
  thread->CurrentRoutine()->WaitKind = wkNone;
  thread->Parts().Evaluator->LocalTable()->RemoveDeeperThan(0);
  ASSERT_TRUE(thread->Parts().Reader->LoadScript("control\\" + file, true)) << file;
  ASSERT_TRUE(thread->Parts().Reader->Seek("@@top", 0, 0)) << file;
}

void TControlThreadTest::Run(int frames) {
  // A pending error stops the run before the next frame.
  for (int i = 0; i < frames && !ErrorPending; ++i) {
    Step();
    // The end and wait checks come after the step, so each call runs at least one frame when no
    // error is pending.
    if (thread->Parts().Reader->AtEnd() || thread->CurrentRoutine()->WaitKind != wkNone) break;
  }
}

int32_t TControlThreadTest::Int(const std::string& name, int32_t element) {
  TValue& table = *thread->Parts().Evaluator->GameTable();
  TReturnValue value;
  // A name that cannot be read fails the expectation, and the value returned is then of no use.
  EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {element, 0, 0, 0}, true, value)) << name;
  return value.IntValue;
}

std::string TControlThreadTest::Str(const std::string& name, int32_t element) {
  TValue& table = *thread->Parts().Evaluator->GameTable();
  TReturnValue value;
  EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {element, 0, 0, 0}, true, value)) << name;
  return value.StrValue;
}

void TControlThreadTest::DeclareInts(std::initializer_list<const char*> names) {
  // A failed declaration stops the test at once.
  for (const char* name : names)
    ASSERT_TRUE(thread->Parts().Evaluator->DeclareVariable(name, "int", false, 255, vsGame, svtInteger, 0));
}

}  // namespace kiv::test
