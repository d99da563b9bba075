// Plug-in object commands handed to a real test library (the test plug-in
// of tests/objects/testlib, copied into the game folder): the parameter
// block the library sees, its answers (0 not taken, 2 with results, others
// taken) and a text slot without a terminating zero, read to its end only.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/commands/PluginCommands.h"
#include "engine/support/ScriptThreadFixture.h"
#include "objects/types/KivObjectDataDLLObject.h"
#include "objects/uScriptObjectDLL.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "support/TestPlugins.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// The instance the test's tables hand every plug-in command to.
TScriptObjectClass* gInstance = nullptr;

void ToInstance(TCommandContext& context) {
  OperatePlugin(context, *gInstance);
}

class PluginCommandsTest : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    fs::copy_file(test::TestPluginFile("KivTestPlugin"), folder.Path() / "Plugin.so");
    platform::FlushPathCache();
    library = std::make_unique<TScriptObjectDLL>("Plugin.dll");
    instance = std::make_unique<TScriptObjectClass>(library.get());
    gInstance = instance.get();
    ASSERT_TRUE(steering.Load("Plugin.dll"));
    ASSERT_TRUE(steering.Bind(script, "KivTestPluginScript"));
    ASSERT_TRUE(steering.Bind(reset, "KivTestPluginReset"));
    tables = kEngineCommandTables;
    tables.Objects[otPlugin] = TCommandChain(&table);
  }
  void TearDown() override {
    if (reset) reset();
    instance.reset();
    gInstance = nullptr;
    library.reset();
    TScriptThreadTest::TearDown();
  }

  test::TCommandOutcome Run(const std::string& statement) {
    return test::RunCommand(*thread, object, statement, tables);
  }
  // Makes the library answer `result` after copying the block over its own.
  void Answer(const std::string& block, int32_t result) { script(block.data(), block.size(), result); }

  std::unique_ptr<TScriptObjectDLL> library;
  std::unique_ptr<TScriptObjectClass> instance;
  platform::TDynamicLibrary steering;
  void (*script)(const void*, size_t, int32_t) = nullptr;
  void (*reset)() = nullptr;
  TCommandTable table{ToInstance};
  TCommandTables tables{};
  TKivObjectDataDLLObject object{"plug", nullptr, "counter"};
};

// Unsteered, the library answers 2 with the command's length (integer 0),
// whether its buffer ends in a zero (integer 1), twice the incoming integer
// 0 (integer 2) and the command as it got it (text slot 0).
TEST_F(PluginCommandsTest, ArgumentsReachTheBlockAndResultsComeBack) {
  thread->Results().SetStrVariable("ResultStr", 10, std::string(300, 'x'));
  const test::TCommandOutcome outcome = Run("\\Count,5,ResultStr[10]");
  ASSERT_TRUE(outcome.Taken);
  EXPECT_EQ(outcome.Ints.at(0), 6);  // "\Count", as written
  EXPECT_EQ(outcome.Ints.at(1), 1);
  EXPECT_EQ(outcome.Ints.at(2), 10);
  EXPECT_EQ(outcome.Strs.at(0), "\\Count");
  // The block's text slot 1 came back as the library got it, cut; slots
  // left empty stay cleared.
  EXPECT_EQ(outcome.Strs.at(1), std::string(255, 'x'));
  EXPECT_EQ(outcome.Ints.at(3), 0);
  EXPECT_EQ(outcome.Strs.at(2), "");
}

TEST_F(PluginCommandsTest, TextArgumentsAreCutToTheirSlot) {
  // Answer 2 with the block as the library got it (the script copies
  // nothing over it).
  Answer("", 2);
  thread->Results().SetStrVariable("ResultStr", 10, std::string(300, 'x'));
  thread->Results().SetIntVariable("ResultInt", 10, 0);
  const test::TCommandOutcome outcome = Run("put,5,ResultStr[10],,\"7\",ResultInt[10]");
  ASSERT_TRUE(outcome.Taken);
  EXPECT_EQ(outcome.Ints.at(0), 5);
  EXPECT_EQ(outcome.Strs.at(0), "5");
  EXPECT_EQ(outcome.Ints.at(1), 0);
  EXPECT_EQ(outcome.Strs.at(1), std::string(255, 'x'));
  EXPECT_EQ(outcome.Strs.at(2), "");
  EXPECT_EQ(outcome.Strs.at(3), "7");
  // An integer argument of 0 leaves its integer out of the results.
  EXPECT_EQ(outcome.Ints.at(4), 0);
}

TEST_F(PluginCommandsTest, AnswersDecideTakenAndResults) {
  std::string block(TScriptObjectParams::kSize, '\0');
  const int32_t three = 3, zero = 0;
  std::memcpy(&block[0], &three, 4);
  std::memcpy(&block[12], &zero, 4);
  std::memcpy(&block[32 + 7 * 256], "last", 4);

  struct TCase {
    int32_t answer;
    bool taken;
    bool results;
  };
  const TCase cases[] = {
      {0, false, false}, {1, true, false}, {2, true, true}, {3, true, false}, {-1, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    thread->Results().SetIntVariable("ResultInt", 0, 0);
    thread->Results().SetIntVariable("ResultInt", 3, 9);
    thread->Results().SetStrVariable("ResultStr", 7, "old");
    Answer(block, c.answer);
    const test::TCommandOutcome outcome = Run("cmd,1");
    EXPECT_EQ(outcome.Taken, c.taken);
    EXPECT_EQ(outcome.Ints.at(0), c.results ? 3 : 0);
    EXPECT_EQ(outcome.Ints.at(3), c.results ? 0 : 9);
    EXPECT_EQ(outcome.Strs.at(7), c.results ? "last" : "old");
  }
}

TEST_F(PluginCommandsTest, TextWithoutItsZeroIsReadToTheSlotsEndOnly) {
  std::string block(TScriptObjectParams::kSize, '\0');
  std::memset(&block[32], 'A', 256);
  std::memcpy(&block[32 + 256], "next", 4);
  Answer(block, 2);
  const test::TCommandOutcome outcome = Run("fill");
  EXPECT_EQ(outcome.Strs.at(0), std::string(256, 'A'));
  EXPECT_EQ(outcome.Strs.at(1), "next");
}

// A command the library answers 0 is left untaken (the dispatcher then
// reports it as undefined); so is any command to an object that holds no
// instance, through the engine's own tables.
TEST_F(PluginCommandsTest, RefusedCommandIsLeftUntaken) {
  EXPECT_FALSE(Run("no").Taken);
  const test::TCommandOutcome outcome = test::RunCommand(*thread, object, "cmd");
  EXPECT_FALSE(outcome.Taken);
  EXPECT_TRUE(outcome.Errors.empty());
}

// Through the engine's own tables, a plug-in object hands its commands to
// the instance it holds in its library.
TEST_F(PluginCommandsTest, AnObjectsOwnInstanceTakesItsCommandsThroughTheEngineTables) {
  TKivObjectDataDLLObject own("own", library.get(), "counter");
  ASSERT_NE(own.Instance(), nullptr);
  const test::TCommandOutcome outcome = test::RunCommand(*thread, own, "\\Count,5");
  ASSERT_TRUE(outcome.Taken);
  EXPECT_EQ(outcome.Ints.at(0), 6);
  EXPECT_EQ(outcome.Ints.at(2), 10);
  EXPECT_EQ(outcome.Strs.at(0), "\\Count");
}

}  // namespace
}  // namespace kiv
