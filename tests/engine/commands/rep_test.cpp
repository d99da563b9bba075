// The "rep" object's commands on the thread's reader, with the real
// regular-expression library behind the expression rules.
#include <gtest/gtest.h>

#include "engine/reader/BRegExpLib.h"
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

  // A line of the script as the reader hands it on.
  std::string LineText(int offset) {
    EXPECT_TRUE(thread->Parts().Reader->Seek("@@top", offset, 0));
    return std::string(thread->Parts().Reader->CurrentLineText());
  }
  const Rules& RuleList() { return thread->Parts().Reader->Rules().Items(); }

  TKivObjectDataReplace object_{"rep"};
};

TEST_F(RepCommandsTest, PlainAndExpressionRules) {
  ASSERT_TRUE(Command(object_, "a,{abc},{X},0").Taken);
  EXPECT_EQ(LineText(kLineABC), "XX");

  // "$" anchors on the line end; the braces keep the comma and the
  // backslashes as written.
  ASSERT_TRUE(Command(object_, "a,{s/(b)$/[$1]/},{},2").Taken);
  EXPECT_EQ(LineText(kLineCommand), "\\m a,[b]");
  ASSERT_TRUE(Command(object_, "a,{m/^\\\\m /},{\\p },1").Taken);
  EXPECT_EQ(LineText(kLineCommand), "\\p \\m a,[b]");
  ASSERT_TRUE(Command(object_, "a,{/,/},{|},3").Taken);
  EXPECT_EQ(LineText(kLineCommand), "|\\p \\m a|[b]");
  // A pattern the library refuses leaves the line as it was.
  ASSERT_TRUE(Command(object_, "i").Taken);
  ASSERT_TRUE(Command(object_, "a,{s/(/x/},{},4").Taken);
  EXPECT_EQ(LineText(kLineText), "text line");
}

TEST_F(RepCommandsTest, VerbatimAndEvaluatedArguments) {
  ASSERT_TRUE(Command(object_, "a, {a, \"b\"} ,{\\x},0").Taken);
  ASSERT_TRUE(Command(object_, "a,\"p\"+\"q\",\"r\",1+1").Taken);
  EXPECT_EQ(RuleList(), (Rules{{"a, \"b\"", "\\x", 0}, {"pq", "r", 2}}));
  ASSERT_TRUE(Command(object_, "d,\"pq\"").Taken);
  ASSERT_TRUE(Command(object_, "d,{a, \"b\"}").Taken);
  EXPECT_EQ(RuleList(), Rules{});
}

TEST_F(RepCommandsTest, RuleOrderAfterDeleteAndUpdate) {
  for (const char* add : {"a,{bb},{1},0", "a,{aaa},{2},0", "a,{c},{3},0", "a,{dd},{4},0"})
    ASSERT_TRUE(Command(object_, add).Taken);
  ASSERT_TRUE(Command(object_, "d,{bb}").Taken);
  EXPECT_EQ(RuleList(), (Rules{{"aaa", "2", 0}, {"dd", "4", 0}, {"c", "3", 0}}));
  // Same pattern in other letters: updated in place.
  ASSERT_TRUE(Command(object_, "a,{AAA},{5},2").Taken);
  ASSERT_TRUE(Command(object_, "a,{eeee},{6},0").Taken);
  EXPECT_EQ(RuleList(), (Rules{{"eeee", "6", 0}, {"aaa", "5", 2}, {"dd", "4", 0}, {"c", "3", 0}}));
}

TEST_F(RepCommandsTest, LineTexts) {
  ASSERT_TRUE(Command(object_, "nt,{\\empty,1}").Taken);
  ASSERT_TRUE(Command(object_, "et,{\\msg }").Taken);
  EXPECT_EQ(LineText(kLineEmpty), "\\empty,1");
  EXPECT_EQ(LineText(kLineText), "\\msg text line");
  EXPECT_EQ(LineText(kLineBlank), " plain");  // a blank first: no prefix
  EXPECT_EQ(LineText(kLineCommand), "\\m a,b");

  // 127 bytes at most, never half a character.
  std::string hiragana;
  for (int i = 0; i < 63; ++i) hiragana += "\x82\xA0";
  ASSERT_TRUE(Command(object_, "et,{a" + hiragana + "}").Taken);
  EXPECT_EQ(thread->Parts().Reader->TextLinePrefix(), "a" + hiragana);
  ASSERT_TRUE(Command(object_, "et,{aa" + hiragana + "}").Taken);
  EXPECT_EQ(thread->Parts().Reader->TextLinePrefix(), "aa" + hiragana.substr(0, 124));
}

TEST_F(RepCommandsTest, LockQueryAndClear) {
  ASSERT_TRUE(Command(object_, "a,{abc},{X},0").Taken);
  ASSERT_TRUE(Command(object_, "nt,{\\e}").Taken);
  thread->Results().SetIntVariable("ResultInt", 3, 7);
  ASSERT_TRUE(Command(object_, "lk,1").Taken);
  ASSERT_TRUE(Command(object_, "?lk").Taken);
  EXPECT_EQ(Int("ResultInt"), 1);
  EXPECT_EQ(Int("ResultInt", 3), 0);  // a query clears the results first
  EXPECT_EQ(LineText(kLineABC), "ABCabc");
  EXPECT_EQ(LineText(kLineEmpty), "\\e");  // the line texts still apply

  ASSERT_TRUE(Command(object_, "lk,0").Taken);
  EXPECT_EQ(LineText(kLineABC), "XX");
  ASSERT_TRUE(Command(object_, "lk,1").Taken);
  ASSERT_TRUE(Command(object_, "i").Taken);
  ASSERT_TRUE(Command(object_, "?lk").Taken);
  EXPECT_EQ(Int("ResultInt"), 0);
  EXPECT_EQ(RuleList(), Rules{});
  EXPECT_EQ(LineText(kLineEmpty), "");

  EXPECT_FALSE(Command(object_, "x").Taken);
  EXPECT_FALSE(Command(object_, "?a").Taken);
}

}  // namespace
}  // namespace kiv
