// The "rep" object's commands on the thread's reader, with the real
// regular-expression library behind the expression rules.
#include <gtest/gtest.h>

#include "engine/reader/BRegExpLib.h"
#include "engine/reader/KivSplitArguments.h"
#include "engine/support/ScriptThreadFixture.h"
#include "objects/types/KivObjectDataHolders.h"

namespace kiv {
namespace {

using Rules = std::vector<TReplaceData>;

// Lines of thread/replace.s below "@@top".
enum { kLineABC = 1, kLineEmpty = 2, kLineBlank = 3, kLineText = 4, kLineCommand = 5 };

class RepCommandsTest : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    ASSERT_TRUE(LoadBregExpDLL("DLL\\BREGEXP.dll"));
    Load("replace.s");
  }
  void TearDown() override {
    FreeBregExpDLL();
    TScriptThreadTest::TearDown();
  }

  // Runs one statement on a "rep" object through the engine's table; false
  // when the type has no such command.
  bool Rep(const std::string& statement) {
    const std::vector<std::string> args = SplitArguments(statement, ',', 9);
    const int32_t code = TKivScript::PackCommand(args[0]);
    const TCommandHandler handler = kEngineCommandTables.Objects[otReplace]->Find(code);
    if (!handler) return false;
    TCommandContext context{*thread, &object_, code, args};
    handler(context);
    return context.Taken;
  }
  // A line of the script as the reader hands it on.
  std::string LineText(int offset) {
    EXPECT_TRUE(thread->Reader->Seek("@@top", offset, 0));
    return thread->Reader->CurrentLineText();
  }
  const Rules& RuleList() { return thread->Reader->Rules().Items(); }

  TKivObjectDataReplace object_{"rep"};
};

TEST_F(RepCommandsTest, PlainAndExpressionRules) {
  ASSERT_TRUE(Rep("a,{abc},{X},0"));
  EXPECT_EQ(LineText(kLineABC), "XX");

  // "$" anchors on the line end; the braces keep the comma and the
  // backslashes as written.
  ASSERT_TRUE(Rep("a,{s/(b)$/[$1]/},{},2"));
  EXPECT_EQ(LineText(kLineCommand), "\\m a,[b]");
  ASSERT_TRUE(Rep("a,{m/^\\\\m /},{\\p },1"));
  EXPECT_EQ(LineText(kLineCommand), "\\p \\m a,[b]");
  ASSERT_TRUE(Rep("a,{/,/},{|},3"));
  EXPECT_EQ(LineText(kLineCommand), "|\\p \\m a|[b]");
  // A pattern the library refuses leaves the line as it was.
  ASSERT_TRUE(Rep("i"));
  ASSERT_TRUE(Rep("a,{s/(/x/},{},4"));
  EXPECT_EQ(LineText(kLineText), "text line");
}

TEST_F(RepCommandsTest, VerbatimAndEvaluatedArguments) {
  ASSERT_TRUE(Rep("a, {a, \"b\"} ,{\\x},0"));
  ASSERT_TRUE(Rep("a,\"p\"+\"q\",\"r\",1+1"));
  EXPECT_EQ(RuleList(), (Rules{{"a, \"b\"", "\\x", 0}, {"pq", "r", 2}}));
  ASSERT_TRUE(Rep("d,\"pq\""));
  ASSERT_TRUE(Rep("d,{a, \"b\"}"));
  EXPECT_EQ(RuleList(), Rules{});
}

TEST_F(RepCommandsTest, RuleOrderAfterDeleteAndUpdate) {
  for (const char* add : {"a,{bb},{1},0", "a,{aaa},{2},0", "a,{c},{3},0", "a,{dd},{4},0"})
    ASSERT_TRUE(Rep(add));
  ASSERT_TRUE(Rep("d,{bb}"));
  EXPECT_EQ(RuleList(), (Rules{{"aaa", "2", 0}, {"dd", "4", 0}, {"c", "3", 0}}));
  // Same pattern in other letters: updated in place.
  ASSERT_TRUE(Rep("a,{AAA},{5},2"));
  ASSERT_TRUE(Rep("a,{eeee},{6},0"));
  EXPECT_EQ(RuleList(), (Rules{{"eeee", "6", 0}, {"aaa", "5", 2}, {"dd", "4", 0}, {"c", "3", 0}}));
}

TEST_F(RepCommandsTest, LineTexts) {
  ASSERT_TRUE(Rep("nt,{\\empty,1}"));
  ASSERT_TRUE(Rep("et,{\\msg }"));
  EXPECT_EQ(LineText(kLineEmpty), "\\empty,1");
  EXPECT_EQ(LineText(kLineText), "\\msg text line");
  EXPECT_EQ(LineText(kLineBlank), " plain");  // a blank first: no prefix
  EXPECT_EQ(LineText(kLineCommand), "\\m a,b");

  // 127 bytes at most, never half a character.
  std::string hiragana;
  for (int i = 0; i < 63; ++i) hiragana += "\x82\xA0";
  ASSERT_TRUE(Rep("et,{a" + hiragana + "}"));
  EXPECT_EQ(thread->Reader->TextLinePrefix(), "a" + hiragana);
  ASSERT_TRUE(Rep("et,{aa" + hiragana + "}"));
  EXPECT_EQ(thread->Reader->TextLinePrefix(), "aa" + hiragana.substr(0, 124));
}

TEST_F(RepCommandsTest, LockQueryAndClear) {
  ASSERT_TRUE(Rep("a,{abc},{X},0"));
  ASSERT_TRUE(Rep("nt,{\\e}"));
  thread->SetIntVariable("ResultInt", 3, 7);
  ASSERT_TRUE(Rep("lk,1"));
  ASSERT_TRUE(Rep("?lk"));
  EXPECT_EQ(Int("ResultInt"), 1);
  EXPECT_EQ(Int("ResultInt", 3), 0);  // a query clears the results first
  EXPECT_EQ(LineText(kLineABC), "ABCabc");
  EXPECT_EQ(LineText(kLineEmpty), "\\e");  // the line texts still apply

  ASSERT_TRUE(Rep("lk,0"));
  EXPECT_EQ(LineText(kLineABC), "XX");
  ASSERT_TRUE(Rep("lk,1"));
  ASSERT_TRUE(Rep("i"));
  ASSERT_TRUE(Rep("?lk"));
  EXPECT_EQ(Int("ResultInt"), 0);
  EXPECT_EQ(RuleList(), Rules{});
  EXPECT_EQ(LineText(kLineEmpty), "");

  EXPECT_FALSE(Rep("x"));
  EXPECT_FALSE(Rep("?a"));
}

}  // namespace
}  // namespace kiv
