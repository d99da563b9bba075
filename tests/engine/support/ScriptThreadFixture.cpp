/*
 * Builds the recording thread and the folder fixtures the script-thread tests share.
 * TRecordingScript installs five command tables of its own: block, jump and general hold the test
 * statements below and take words routed to them, while the label table and every object-type slot
 * record whatever reaches them. Each handler appends its group and the statement's arguments to
 * calls, which Trace and Count read back. TScriptFolderTest mounts the built script pack in a
 * fresh program folder, and TScriptThreadTest builds the thread on top of it and routes the marker
 * words to general.
 */
#include "engine/support/ScriptThreadFixture.h"

#include "KivBuildPaths.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivNumberText.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "platform/files.h"

namespace kiv::test {

namespace {

// Valid only when the context's thread is a TRecordingScript, as it is for the tables this file
// installs.
TRecordingScript& Recorder(TCommandContext& context) {
  return static_cast<TRecordingScript&>(context.Thread);
}

void Record(TCommandContext& context, const std::string& group) {
  Recorder(context).calls.push_back({group, context.Args});
}

void RecordBlock(TCommandContext& context) {
  Record(context, "block");
}
void RecordJump(TCommandContext& context) {
  Record(context, "jump");
}
void RecordLabel(TCommandContext& context) {
  Record(context, "label");
}
void RecordGeneral(TCommandContext& context) {
  Record(context, "general");
}

void RecordObject(TCommandContext& context) {
  Record(context, context.Object->Name());
  // The object takes or declines the statement as objectsTake says at the time it runs.
  context.Taken = Recorder(context).objectsTake;
}

void Sub(TCommandContext& context) {
  RecordJump(context);
  TKivScript& thread = context.Thread;
  const std::string file = thread.Parts().Reader->CurrentFile();
  const std::string label = thread.Parts().Reader->CurrentLabel();
  const int32_t lineOffset = thread.Parts().Reader->LineOffset();
  const int32_t column = thread.Parts().Reader->Column();
  // The position is read before JumpTo moves the reader, so the entry block holds where the \sub
  // was read; if the jump fails nothing is pushed and the statement only stays recorded.
  if (!thread.Parts().Reader->JumpTo("self", context.Args[1])) return;
  // A new routine whose first block is the entry block, which Ret reads back through Block(0).
  TScriptBlock* entry = thread.Parts().CallStack->AddRoutine()->AddBlock();
  entry->Kind = kBlockEntry;
  entry->File = file;
  entry->Label = label;
  entry->LineOffset = lineOffset;
  entry->Column = column;
}

void Ret(TCommandContext& context) {
  RecordJump(context);
  TKivScript& thread = context.Thread;
  // With fewer than two routines there is no call to return from, so a top-level \ret is recorded
  // and does nothing else.
  if (thread.Parts().CallStack->Count() < 2) return;
  const TScriptBlock* entry = thread.CurrentRoutine()->Block(0);
  // Seeks back before deleting the routine, because entry belongs to the routine being removed.
  thread.Parts().Reader->Seek(entry->Label, entry->LineOffset, entry->Column);
  thread.Parts().CallStack->DeleteLast();
}

void Loop(TCommandContext& context) {
  RecordJump(context);
  // Offset 0 and column 0 restart at the label itself, and no routine is pushed.
  context.Thread.Parts().Reader->Seek(context.Args[1], 0, 0);
}

void PutInWait(TCommandContext& context) {
  TScriptRoutine& routine = *context.Thread.CurrentRoutine();
  // Arguments that are not decimals count as 0: \tw,2,abc,30 sets wait kind 2, Timer1 0 and Timer2
  // 30; a kind above 255 keeps only its low byte.
  routine.WaitKind = static_cast<uint8_t>(DecimalToIntDef(context.Args[1], 0));
  routine.Timer1 = DecimalToIntDef(context.Args[2], 0);
  routine.Timer2 = DecimalToIntDef(context.Args[3], 0);
  RecordGeneral(context);
}

void ResultInt(TCommandContext& context) {
  RecordGeneral(context);
  context.Thread.Results().SetIntVariable("ResultInt", 0, DecimalToIntDef(context.Args[1], 0));
}

void Run(TCommandContext& context) {
  RecordGeneral(context);
  context.Thread.ExecuteText(context.Args[1]);
}

void Err(TCommandContext& context) {
  RecordGeneral(context);
  LogError("test error");
}

}  // namespace

TRecordingScript::TRecordingScript(std::string name)
    : TKivScript(std::move(name)),
      label_(RecordLabel),
      objects_(RecordObject),
      tables_{block_.Table(), jump_.Table(), label_.Table(), general_.Table(), {}} {
  // Every object type gets the same recording table, so a statement reaching any scope object is
  // recorded under that object's name.
  tables_.Objects.fill(objects_.Table());
  Config().SetCommandTables(&tables_);
  jump_.Add("sub", Sub);
  jump_.Add("ret", Ret);
  jump_.Add("loop", Loop);
  general_.Add("tw", PutInWait);
  general_.Add("ri", ResultInt);
  general_.Add("run", Run);
  general_.Add("err", Err);
}

// Removing from all three first keeps a word in at most one group; a group name other than the
// three only removes it. Example: Route("\\s", "general") leaves \s only in general.
void TRecordingScript::Route(const std::string& word, const std::string& group) {
  block_.Remove(word);
  jump_.Remove(word);
  general_.Remove(word);
  if (group == "block") block_.Add(word, RecordBlock);
  if (group == "jump") jump_.Add(word, RecordJump);
  if (group == "general") general_.Add(word, RecordGeneral);
}

std::vector<std::string> TRecordingScript::Trace() const {
  std::vector<std::string> trace;
  // args[0] is the statement's word, giving entries such as "general:\done".
  for (const TCall& call : calls) trace.push_back(call.group + ":" + call.args[0]);
  return trace;
}

int TRecordingScript::Count(const std::string& word) const {
  int count = 0;
  for (const TCall& call : calls)
    if (call.args[0] == word) ++count;
  return count;
}

void TScriptFolderTest::SetUp() {
  savedProgramFolder_ = platform::ProgramFolder();
  savedCurrentFolder_ = std::filesystem::current_path();
  platform::SetProgramFolder(folder.Path());
  ClearErrorLog();
  ErrorPending = false;
  // Reset here so every test starts the thread from the same values.
  SystemSettings.OldPlayModeAutoCancel = false;
  SystemSettings.SkipActive = false;
  AutoPlayWaitCounter = 0;
  // The pack the build made of tests/engine/scripts goes into the game's
  // "GameData\", and the reader reads it through the data-file layer.
  const std::filesystem::path built = std::filesystem::path(KIV_BUILD_DIR) / "fixtures/scripts";
  std::filesystem::create_directories(folder.Path() / "GameData");
  for (const char* name : {"data0.pack", "data0.hash"})
    std::filesystem::copy_file(built / name, folder.Path() / "GameData" / name);
  // Clears any in-memory source so the reader reads through the mounted packs.
  SetScriptFileSource(nullptr);
  // A failed ASSERT only returns from SetUp; derived fixtures check HasFatalFailure before going
  // on.
  ASSERT_TRUE(MountDataPacks("GameData\\"));
}

void TScriptFolderTest::TearDown() {
  // Unmounted while the program folder is still this test's, before it is restored.
  UnmountDataPacks();
  ClearErrorLog();
  ErrorPending = false;
  SystemSettings.SkipActive = false;
  platform::SetProgramFolder(savedProgramFolder_);
  std::filesystem::current_path(savedCurrentFolder_);
}

std::vector<std::string> TScriptFolderTest::TakeErrors() {
  const std::vector<std::string> lines = ErrorLogLines();
  std::vector<std::string> errors;
  const std::string prefix = "[ERROR]:";
  // Only lines from errorLinesTaken_ on that start with "[ERROR]:" are returned, prefix cut.
  // Example: three lines taken before, then "[ERROR]:x" and a line without the prefix are logged;
  // the call returns {"x"} and next looks from line five.
  for (size_t i = errorLinesTaken_; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) errors.push_back(lines[i].substr(prefix.size()));
  errorLinesTaken_ = lines.size();
  // Cleared with the taken lines, so the next check starts with no error pending.
  ErrorPending = false;
  return errors;
}

void TScriptThreadTest::SetUp() {
  TScriptFolderTest::SetUp();
  // Stops here when the folder failed to mount, so no thread is built on it.
  if (HasFatalFailure()) return;
  thread = std::make_unique<TRecordingScript>("GameThread");
  // window, sound and input are fixture members declared before thread, which must not outlive
  // them; TearDown resets thread first.
  ASSERT_TRUE(thread->Setup({&window, &sound, &input, nullptr}, nullptr));
  // The marker statements of the test scripts.
  for (const char* word : {"\\done", "\\cbk", "\\ev", "\\bang", "\\xtra", "\\tick", "\\s", "\\ok"})
    thread->Route(word, "general");
}

void TScriptThreadTest::TearDown() {
  // The thread goes before the packs are unmounted and the folder restored.
  thread.reset();
  TScriptFolderTest::TearDown();
}

void TScriptThreadTest::Load(const std::string& file) {
  ASSERT_TRUE(thread->Parts().Reader->LoadScript("thread\\" + file, true)) << file;
  ASSERT_TRUE(thread->Parts().Reader->Seek("@@top", 0, 0)) << file;
}

int32_t TScriptThreadTest::Int(const std::string& name, int32_t element) {
  TValue& table = *thread->Parts().Evaluator->GameTable();
  TReturnValue value;
  // A failed read fails the test but still returns value.IntValue as the default-built
  // TReturnValue left it.
  EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {element, 0, 0, 0}, true, value)) << name;
  return value.IntValue;
}

std::string TScriptThreadTest::Str(const std::string& name, int32_t element) {
  TValue& table = *thread->Parts().Evaluator->GameTable();
  TReturnValue value;
  EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {element, 0, 0, 0}, true, value)) << name;
  return value.StrValue;
}

TClickManager& TScriptThreadTest::UseClickManager() {
  // The new manager replaces the thread's; the reference returned is owned by the thread and stays
  // valid until the manager is replaced again or the thread goes.
  auto manager = std::make_unique<TClickManager>(&sound, nullptr);
  TClickManager& result = *manager;
  thread->Parts().ObjectManager = std::move(manager);
  return result;
}

}  // namespace kiv::test
