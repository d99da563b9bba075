// Statement dispatch through the reader: which group or object each
// statement of a packed script reaches, how it is split, and the errors for
// statements nobody takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/support/CalcTestSupport.h"
#include "engine/support/ScriptThreadFixture.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "objects/types/KivObjectDataMessage.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

// Three words are routed to named groups, and the two objects are put in scope. The name "FIRST"
// still finds the object "first".
class ScriptDispatch : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    thread->Route("\\blk", "block");
    thread->Route("\\jp", "jump");
    thread->Route("\\gen", "general");
    AddObject(std::make_unique<TKivObjectDataCustom>("first"));
    AddObject(std::make_unique<TKivObjectDataMessage>("second"));
    Routine().ScopeNames[0] = "FIRST";  // names are found in any case
    Routine().ScopeNames[1] = "second";
  }
};

// Routed words reach their group. Every other word (\put, \longword) reaches each scope object in
// scope order, first and then second.
TEST_F(ScriptDispatch, GroupsTakeTheirStatementsInOrderAndTheRestGoesToEachScopeObject) {
  Load("dispatch.s");
  Step();
  EXPECT_EQ(thread->Trace(),
            (TStrings{"label:@@top", "block:\\blk", "jump:\\jp", "general:\\gen", "first:\\put",
                      "second:\\put", "block:\\blk", "general:\\gen", "first:\\put", "second:\\put",
                      "first:\\longword", "second:\\longword"}));
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_TRUE(thread->Parts().Reader->AtEnd());
}

// Commas inside quotes, braces, parentheses or brackets do not split. The list is padded with
// empty strings to nine entries, so \blk,1 gives the word, "1" and seven blanks.
TEST_F(ScriptDispatch, ArgumentsAreSplitOutsideQuotesAndBracketsIntoAtLeastNinePieces) {
  Load("dispatch.s");
  Step();
  ASSERT_GE(thread->calls.size(), 4u);
  EXPECT_EQ(thread->calls[3].args,
            (TStrings{"\\gen", "a", "\"b,c\"", "{d,e}", "f(g,h)", "[i,j]", "", "", ""}));
  EXPECT_EQ(thread->calls[1].args, (TStrings{"\\blk", "1", "", "", "", "", "", "", ""}));
}

// A line runs only if a backslash comes first after blanks, so "x\\gen" and "/\\gen" run nothing.
// Blanks around a statement are dropped.
TEST_F(ScriptDispatch, TextThatIsNoStatementIsIgnored) {
  for (const char* text : {"", "   ", "plain", "x\\gen", "/\\gen"}) thread->ExecuteLine(text);
  EXPECT_TRUE(thread->calls.empty());
  EXPECT_TRUE(TakeErrors().empty());
  thread->ExecuteLine("  \\gen,1  ");
  EXPECT_EQ(thread->Trace(), TStrings{"general:\\gen"});
}

// The scope is read up to the first empty name, so "second" at index 2 is never reached.
TEST_F(ScriptDispatch, ScopeStopsAtTheFirstEmptyName) {
  Routine().ScopeNames[1].clear();
  Routine().ScopeNames[2] = "second";
  thread->ExecuteLine("\\put");
  EXPECT_EQ(thread->Trace(), TStrings{"first:\\put"});
}

// With objectsTake false, each scope object logs one error naming the object, its kind and the
// full statement. A name with no object logs its own error. An empty scope logs a single error
// instead.
TEST_F(ScriptDispatch, StatementsNobodyTakesAreLogged) {
  thread->objectsTake = false;
  Routine().ScopeNames[2] = "ghost";
  thread->ExecuteLine("\\put,1");
  EXPECT_EQ(TakeErrors(), (TStrings{
                              Sjis("未定義の命令：first(none).\\put,1"),
                              Sjis("未定義の命令：second(msg).\\put,1"),
                              Sjis("未定義のオブジェクト：ghost"),
                          }));

  Routine().ScopeNames.fill("");
  thread->ExecuteLine("\\put,1");
  EXPECT_EQ(TakeErrors(), TStrings{Sjis("オブジェクトが指定されていません。\\scpで指定してください。")});
}

// Once \err logs, the frame's remaining statements are dropped, so \s and \err each reach their
// group once.
TEST_F(ScriptDispatch, ALoggedErrorEndsTheFramesStatements) {
  Load("error.s");
  thread->Route("\\s", "general");
  Step();
  EXPECT_TRUE(ErrorPending);
  EXPECT_EQ(thread->Count("\\s"), 1);
  EXPECT_EQ(thread->Count("\\err"), 1);
}

// Each position report adds one empty line to the error log. Statements after the failed one add
// no second report, and a \run that wraps \err adds exactly one more.
TEST_F(ScriptDispatch, AnErrorGetsItsPositionOnceAndOnlyAfterTheStatementThatLoggedIt) {
  Load("error.s");
  const auto reports = [] {
    const std::vector<std::string> lines = ErrorLogLines();
    return std::count(lines.begin(), lines.end(), "");
  };
  thread->ExecuteText("\\err\\gen,1\\gen,2");  // statements after the failed one
  EXPECT_EQ(reports(), 1);
  TakeErrors();
  thread->ExecuteLine("\\run,\\err");  // a statement that ran the failed one
  EXPECT_EQ(reports(), 2);
  EXPECT_EQ(TakeErrors(), TStrings{"test error"});
}

// Without ParentObjects set, a name found only in the parent's object manager counts as undefined.
// With the flag set, the parent's object takes the statement and no error is logged.
TEST_F(ScriptDispatch, WithTheParentObjectsFlagScopeObjectsComeFromTheParent) {
  auto parent = std::make_unique<TRecordingScript>("GameThread");
  ASSERT_TRUE(parent->Setup({&window, &sound, &input, nullptr}, nullptr));
  ASSERT_TRUE(parent->Parts().ObjectManager->Add(std::make_unique<TKivObjectDataCustom>("onlyParent")));
  thread->SetParentForTest(parent.get());
  Routine().ScopeNames = {};
  Routine().ScopeNames[0] = "onlyParent";

  thread->ExecuteLine("\\put");
  EXPECT_EQ(TakeErrors(), TStrings{Sjis("未定義のオブジェクト：onlyParent")});
  thread->State().ParentObjects = 1;
  thread->ExecuteLine("\\put");
  EXPECT_EQ(thread->Trace(), TStrings{"onlyParent:\\put"});
  EXPECT_TRUE(TakeErrors().empty());
}

// Text before the first backslash is dropped. The doubled backslash yields no extra statement, and
// the text from // on is not run.
TEST_F(ScriptDispatch, ExecuteTextRunsEachStatementAfterTheFirstBackslash) {
  thread->ExecuteText("x\\gen, 1\\blk\\\\jp // \\gen");
  EXPECT_EQ(thread->Trace(), (TStrings{"general:\\gen", "block:\\blk", "jump:\\jp"}));
  EXPECT_EQ(thread->calls[0].args[1], "1");  // blanks dropped
}

}  // namespace
}  // namespace kiv::test
