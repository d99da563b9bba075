#include "engine/support/ScriptThreadFixture.h"

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivNumberText.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/eval/KivValueLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "platform/files.h"

namespace kiv::test {

std::vector<std::string> TRecordingScript::Trace() const {
  std::vector<std::string> trace;
  for (const TCall& call : calls) trace.push_back(call.group + ":" + call.args[0]);
  return trace;
}

int TRecordingScript::Count(const std::string& word) const {
  int count = 0;
  for (const TCall& call : calls)
    if (call.args[0] == word) ++count;
  return count;
}

bool TRecordingScript::Take(const std::string& group, int32_t code, const TArguments& args) {
  auto it = groups_.find(code);
  if (it == groups_.end() || it->second != group) return false;
  calls.push_back({group, args});
  return true;
}

bool TRecordingScript::ExecuteJumpStatement(int32_t code, const TArguments& args) {
  if (code == PackCommand("sub")) {
    calls.push_back({"jump", args});
    const std::string file = Reader->CurrentFile();
    const std::string label = Reader->CurrentLabel();
    const int32_t lineOffset = Reader->LineOffset();
    const int32_t column = Reader->Column();
    if (!Reader->JumpTo("self", args[1])) return true;
    TScriptBlock* entry = CallStack->AddRoutine()->AddBlock();
    entry->Kind = kBlockEntry;
    entry->File = file;
    entry->Label = label;
    entry->LineOffset = lineOffset;
    entry->Column = column;
    return true;
  }
  if (code == PackCommand("ret")) {
    calls.push_back({"jump", args});
    if (CallStack->Count() < 2) return true;
    const TScriptBlock* entry = CurrentRoutine()->Block(0);
    Reader->Seek(entry->Label, entry->LineOffset, entry->Column);
    CallStack->DeleteLast();
    return true;
  }
  if (code == PackCommand("loop")) {
    calls.push_back({"jump", args});
    Reader->Seek(args[1], 0, 0);
    return true;
  }
  return Take("jump", code, args);
}

bool TRecordingScript::ExecuteLabelLine(const TArguments& args) {
  calls.push_back({"label", args});
  return true;
}

bool TRecordingScript::ExecuteGeneral(int32_t code, const TArguments& args) {
  if (code == PackCommand("tw")) {
    TScriptRoutine& routine = *CurrentRoutine();
    routine.WaitKind = static_cast<uint8_t>(DecimalToIntDef(args[1], 0));
    routine.Timer1 = DecimalToIntDef(args[2], 0);
    routine.Timer2 = DecimalToIntDef(args[3], 0);
    calls.push_back({"general", args});
    return true;
  }
  if (code == PackCommand("ri")) {
    calls.push_back({"general", args});
    SetIntVariable("ResultInt", 0, DecimalToIntDef(args[1], 0));
    return true;
  }
  if (code == PackCommand("run")) {
    calls.push_back({"general", args});
    ExecuteText(args[1]);
    return true;
  }
  if (code == PackCommand("err")) {
    calls.push_back({"general", args});
    LogError("test error");
    return true;
  }
  return Take("general", code, args);
}

bool TRecordingScript::ExecuteObjectCommand(TKivObjectDataCustom& object, int32_t, const TArguments& args) {
  calls.push_back({object.Name(), args});
  return objectsTake;
}

void TScriptThreadTest::SetUp() {
  savedProgramFolder_ = platform::ProgramFolder();
  savedCurrentFolder_ = std::filesystem::current_path();
  platform::SetProgramFolder(folder.Path());
  ClearErrorLog();
  ErrorPending = false;
  SystemSettings.OldPlayModeAutoCancel = false;
  SystemSettings.SkipActive = false;
  AutoPlayWaitCounter = 0;
  // The pack the build made of tests/engine/scripts goes into the game's
  // "GameData\", and the reader reads it through the data-file layer.
  const std::filesystem::path built = std::filesystem::path(KIV_BUILD_DIR) / "fixtures/scripts";
  std::filesystem::create_directories(folder.Path() / "GameData");
  for (const char* name : {"data0.pack", "data0.hash"})
    std::filesystem::copy_file(built / name, folder.Path() / "GameData" / name);
  SetScriptFileSource(nullptr);
  ASSERT_TRUE(MountDataPacks("GameData\\"));

  thread = std::make_unique<TRecordingScript>("GameThread");
  ASSERT_TRUE(thread->Setup({&window, &sound, &input, nullptr}, nullptr));
  // The marker statements of the test scripts.
  for (const char* word : {"\\done", "\\cbk", "\\ev", "\\bang", "\\xtra", "\\tick", "\\s", "\\ok"})
    thread->Route(word, "general");
  // The result variables the waits write.
  TKivCalculation& calc = *thread->Evaluator;
  for (const char* name : {"ResultInt[16]", "ResultBtnInt[4]", "ResultStopInt", "ResultClkInt"})
    ASSERT_TRUE(calc.DeclareVariable(name, "int", true, 3, vsGame, svtInteger, 0));
  for (const char* name : {"ResultStr[16]", "ResultBtnStr[4]"})
    ASSERT_TRUE(calc.DeclareVariable(name, "str", true, 3, vsGame, svtString, 0));
  for (const char* name : {"ResultObj[16]", "ResultBtn"})
    ASSERT_TRUE(calc.DeclareVariable(name, "obj", true, 3, vsGame, svtObject, 0));
}

void TScriptThreadTest::TearDown() {
  thread.reset();
  UnmountDataPacks();
  ClearErrorLog();
  ErrorPending = false;
  SystemSettings.SkipActive = false;
  platform::SetProgramFolder(savedProgramFolder_);
  std::filesystem::current_path(savedCurrentFolder_);
}

void TScriptThreadTest::Load(const std::string& file) {
  ASSERT_TRUE(thread->Reader->LoadScript("thread\\" + file, true)) << file;
  ASSERT_TRUE(thread->Reader->Seek("@@top", 0, 0)) << file;
}

int32_t TScriptThreadTest::Int(const std::string& name, int32_t element) {
  TValue& table = *thread->Evaluator->GameTable();
  TReturnValue value;
  EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {element, 0, 0, 0}, true, value)) << name;
  return value.IntValue;
}

std::string TScriptThreadTest::Str(const std::string& name, int32_t element) {
  TValue& table = *thread->Evaluator->GameTable();
  TReturnValue value;
  EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {element, 0, 0, 0}, true, value)) << name;
  return value.StrValue;
}

std::vector<std::string> TScriptThreadTest::TakeErrors() {
  const std::vector<std::string> lines = ErrorLogLines();
  std::vector<std::string> errors;
  const std::string prefix = "[ERROR]:";
  for (size_t i = errorLinesTaken_; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) errors.push_back(lines[i].substr(prefix.size()));
  errorLinesTaken_ = lines.size();
  ErrorPending = false;
  return errors;
}

TClickManager& TScriptThreadTest::UseClickManager() {
  auto manager = std::make_unique<TClickManager>(&sound, nullptr);
  TClickManager& result = *manager;
  thread->ObjectManager = std::move(manager);
  return result;
}

}  // namespace kiv::test
