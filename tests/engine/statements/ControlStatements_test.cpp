// The control statements through the engine's own tables: packed test
// scripts (tests/engine/scripts/control) run frame by frame, and the
// variables they leave; every error text; events, the scene return and the
// read-text test; and the thread's parsed lines following the reader.
#include <gtest/gtest.h>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/support/CalcTestSupport.h"
#include "engine/support/ControlThreadFixture.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;
using ControlStatements = TControlThreadTest;

TEST_F(ControlStatements, IfRunsTheBranchItsConditionChooses) {
  Load("if.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("a"), 0);  // \if,2: neither branch
  EXPECT_EQ(Int("b"), 2);  // \if,0: the \else part
  EXPECT_EQ(Int("c"), 2);
  EXPECT_EQ(Int("d"), 0);
  EXPECT_EQ(Int("e"), 5);
  EXPECT_EQ(Int("f"), 11);
  EXPECT_EQ(thread->CurrentRoutine()->Count(), 1);  // every block closed
}

TEST_F(ControlStatements, ForLoopsBreaksAndContinues) {
  Load("for.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("n"), 5);
  EXPECT_EQ(Int("m"), 7);
  EXPECT_EQ(Int("s"), 1 + 3 + 5);
  EXPECT_EQ(Int("k"), 6);
  EXPECT_EQ(Int("outer"), 3);
  EXPECT_EQ(Int("inner"), 6);
  EXPECT_EQ(thread->CurrentRoutine()->Count(), 1);
}

TEST_F(ControlStatements, ACalArgumentThatFailsAtEveryPassLeavesTheOthersRunning) {
  Load("calmix.s");
  const TStrings pass = {Sjis("未定義の変数：zz"), Sjis("未定義の変数：zz"), Sjis("計算に失敗しました：zz")};
  // The error ends each frame after the statement; from the second pass
  // on, the arguments before and after it run their held forms.
  for (int i = 1; i <= 3; ++i) {
    Step();
    EXPECT_EQ(TakeErrors(), pass) << i;
    EXPECT_EQ(Int("a"), i);
    EXPECT_EQ(Int("b"), i * (i + 1) / 2);
  }
}

// Each return loads the loop's file again: \next still finds the loop's
// start.
TEST_F(ControlStatements, ALoopGoesRoundWhenItsBodyCallsIntoAnotherFile) {
  Load("loopcall.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Str("farName"), "far.s");
  EXPECT_EQ(Int("n"), 30);
  EXPECT_EQ(thread->CurrentRoutine()->Count(), 1);
}

// Calls made again and again from the same statements keep what they
// learnt of them: the parameters given (one left out) and the label's
// place; a label that is not there is reported at every pass (each error
// halts the run, which goes on after it).
TEST_F(ControlStatements, ACallMadeAgainFromTheSameStatementPassesTheSameParameters) {
  Load("subloop.s");
  const TStrings missing = {Sjis("\\sub：不明なファイル名かラベル：@@nowhere:")};
  for (int pass = 0; pass < 3; ++pass) {
    Run();
    EXPECT_EQ(TakeErrors(), missing) << pass;
  }
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("sum"), 11 * (0 + 1 + 2));
  EXPECT_EQ(Int("count"), 3 * 3);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
}

TEST_F(ControlStatements, CaseComparesTheSubjectWithEachValue) {
  Load("case.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("r"), 12);
  EXPECT_EQ(Int("t"), 9);
  EXPECT_EQ(Int("u"), 2);  // the quoted subject matched only itself
  EXPECT_EQ(Int("v"), 0);  // the subject's text never ran
}

TEST_F(ControlStatements, SubPassesParametersAndRetWithALabelReturnsThroughSeveralRoutines) {
  Load("sub.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("count"), 3);
  EXPECT_EQ(Int("p0"), 7);
  EXPECT_EQ(Int("p1"), 0);
  EXPECT_EQ(Int("p2"), 0);
  EXPECT_EQ(Str("s0"), "7");
  EXPECT_EQ(Str("s1"), "");
  EXPECT_EQ(Str("s2"), "abc");  // no expression: passed as written
  EXPECT_EQ(Int("r"), 101);     // @@middle's rest was left out
  EXPECT_EQ(Int("pair"), 2);    // a comma inside quotes splits nothing
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  // The parameters went with their routines.
  EXPECT_EQ(thread->Parts().Evaluator->LocalTable()->Count(), 0);
}

TEST_F(ControlStatements, EachCallStartsWithFreshParametersAndAVisibleParamIntTakesThem) {
  Load("subagain.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("b1"), 5);
  EXPECT_EQ(Int("c1"), 2);
  EXPECT_EQ(Str("s1"), "xy");
  EXPECT_EQ(Str("t1"), "5");
  // The second call's parameters hold nothing of the first call's.
  EXPECT_EQ(Int("a2"), 3);
  EXPECT_EQ(Int("b2"), 0);
  EXPECT_EQ(Int("c2"), 1);
  EXPECT_EQ(Str("s2"), "3");
  EXPECT_EQ(Str("t2"), "");
  // The game's ParamInt was written; ParamCount was still the call's own.
  EXPECT_EQ(Int("ParamInt", 0), 8);
  EXPECT_EQ(Int("ParamInt", 1), 9);
  EXPECT_EQ(Int("gc"), 2);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  EXPECT_EQ(thread->Parts().Evaluator->LocalTable()->Count(), 0);
}

TEST_F(ControlStatements, ParametersTakenBackFromAReturnedCallHoldNothingOfIt) {
  Load("subpark.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("a2"), 1);
  EXPECT_EQ(Int("b2"), 0);
  EXPECT_EQ(Int("c2"), 0);
  EXPECT_EQ(Str("s2"), "");
  EXPECT_EQ(Str("t2"), "");
  // A call from inside a call, and its caller's parameters afterwards.
  EXPECT_EQ(Int("d2"), 2);
  EXPECT_EQ(Int("i2"), 11);
  EXPECT_EQ(Int("e2"), 7);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  EXPECT_EQ(thread->Parts().Evaluator->LocalTable()->Count(), 0);
}

TEST_F(ControlStatements, NumberParametersPassTheirValuesWithTheirDigitsAsWritten) {
  Load("subnumbers.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  const struct {
    const char* Int;
    const char* Str;
    int32_t Value;
    const char* Text;
  } kCases[] = {
      {"n0", "s0", 0, "0"},   {"n1", "s1", 42, "42"}, {"n2", "s2", 999999999, "999999999"},
      {"n3", "s3", 7, "007"}, {"n4", "s4", -3, "-3"}, {"n5", "s5", 16, "$10"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Int(c.Int), c.Value) << c.Int;
    EXPECT_EQ(Str(c.Str), c.Text) << c.Str;
  }
}

TEST_F(ControlStatements, EachLabelNamesItsOwnFileAsACallGoesIntoAnIncludedFileAndBack) {
  Load("selffile.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Str("seen"), "selffile.s,selffile_part.s,selffile.s,selffile_part.s,selffile.s");
}

TEST_F(ControlStatements, JumpsFindFilesBesideTheScriptAndNameTheLabelsFile) {
  Load("jumps.s");
  Run();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Str("farPath"), "control\\");
  EXPECT_EQ(Str("farName"), "far.s");
  EXPECT_EQ(Str("here"), "control\\");
  EXPECT_EQ(Str("name"), "jumps.s");
  EXPECT_EQ(Int("n"), 1);
  EXPECT_EQ(thread->Parts().Reader->CurrentLabel(), "@@end");
}

TEST_F(ControlStatements, ALabelInsideABlockIsAnErrorThatEndsTheFrame) {
  Load("label_in_if.s");
  Step();
  EXPECT_EQ(TakeErrors(), TStrings{Sjis("\\if～\\fi/\\for～\\next間にラベルを設置しないでください")});
  EXPECT_EQ(Int("x"), 0);
}

// Each statement on the thread as it stands after `setup`, and the errors
// it logs, in order.
struct TErrorCase {
  std::vector<std::string> setup;
  std::string statement;
  std::vector<std::string> errors;  // UTF-8
};

TEST_F(ControlStatements, EveryErrorText) {
  DeclareInts({"x", "i"});
  const std::vector<TErrorCase> cases = {
      {{}, "\\then", {"\\then：対となる\\ifがみつかりません"}},
      {{}, "\\else", {"\\else：対となる\\if,\\caseがみつかりません"}},
      {{}, "\\fi", {"\\end : 対となる制御命令(\\if,\\for,\\swit)が見つかりません"}},
      {{}, "\\next", {"\\end : 対となる制御命令(\\if,\\for,\\swit)が見つかりません"}},
      {{"\\if,1"}, "\\ans,1", {"\\ans：対応する\\caseが見つかりません"}},
      {{"\\if,1"}, "\\brk", {"\\brkは\\for～\\nextの中でしか使用できません"}},
      {{}, "\\cnt", {"\\cntは\\for～\\nextの中でしか使用できません"}},
      {{}, "\\jmp,@@nowhere", {"\\jmp：ジャンプ先が見つかりません：@@nowhere:"}},
      {{}, "\\go,@@nowhere,self", {"\\go：ジャンプ先が見つかりません：@@nowhere:self"}},
      {{}, "\\sub,@@nowhere", {"\\sub：不明なファイル名かラベル：@@nowhere:"}},
      {{}, "\\ret", {"\\ret : 対となる\\subが見つかりません : "}},
      {{}, "\\ret,@@nolabel", {"\\ret : 対となる\\subが見つかりません : @@nolabel"}},
      {{}, "\\if,x=1", {"if:評価・比較に『=』は使用できません。"}},
      {{}, "\\if,\"a\"", {"if：評価式が間違っています：\"a\""}},
      {{}, "\\for,i=0,i=3", {"for:評価・比較に『=』は使用できません。"}},
      {{}, "\\cal,zz", {"未定義の変数：zz", "未定義の変数：zz", "計算に失敗しました：zz"}},
  };
  for (const TErrorCase& c : cases) {
    Load("if.s");
    for (const std::string& line : c.setup) thread->ExecuteLine(line);
    TakeErrors();
    thread->ExecuteLine(c.statement);
    TStrings expected;
    for (const std::string& error : c.errors) expected.push_back(Sjis(error));
    EXPECT_EQ(TakeErrors(), expected) << c.statement;
  }
}

TEST_F(ControlStatements, AFailedJumpLeavesTheReaderAndTheStacksAsTheyWere) {
  Load("if.s");
  thread->ExecuteLine("\\if,1");
  for (const char* jump : {"\\jmp,@@nowhere", "\\go,@@nowhere", "\\sub,@@nowhere"}) {
    const int32_t line = thread->Parts().Reader->CurrentLine();
    thread->ExecuteLine(jump);
    EXPECT_EQ(thread->Parts().Reader->CurrentLine(), line) << jump;
    EXPECT_EQ(thread->Parts().CallStack->Count(), 1) << jump;
    EXPECT_EQ(thread->CurrentRoutine()->Count(), 2) << jump;
  }
}

TEST_F(ControlStatements, StacksStopAtTheirLimits) {
  Load("if.s");
  for (int i = 0; i < kMaxScriptBlocks + 5; ++i) thread->ExecuteLine("\\if,1");
  EXPECT_EQ(thread->CurrentRoutine()->Count(), kMaxScriptBlocks);
  EXPECT_EQ(TakeErrors().front(), Sjis("ブロックスタックが限界値を超えました。"));

  Load("if.s");
  thread->CurrentRoutine()->TruncateTo(0);
  for (int i = 0; i < kMaxScriptRoutines + 5; ++i) thread->ExecuteLine("\\sub,@@top");
  EXPECT_EQ(thread->Parts().CallStack->Count(), kMaxScriptRoutines);
  EXPECT_EQ(TakeErrors().front(), Sjis("サブルーチンスタックが限界値を超えました。"));
  EXPECT_EQ(thread->Parts().Reader->CurrentLabel(), "@@top");
}

TEST_F(ControlStatements, TheBangEventRunsInsteadOfThePlainOneAndAGoInsideItStaysInside) {
  DeclareInts({"after", "plain", "bang", "jumped"});
  Load("events.s");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("bang"), 3);
  EXPECT_EQ(Int("plain"), 0);
  EXPECT_EQ(Int("jumped"), 3);
  // The script itself still waits in its subroutine.
  EXPECT_EQ(Int("after"), 0);
  EXPECT_EQ(thread->Parts().CallStack->Count(), 2);
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkClick);
  EXPECT_EQ(thread->Parts().Reader->CurrentLabel(), "@@work");
}

TEST_F(ControlStatements, AReturnInsideAnEventGoesNoFurtherThanTheEventsCaller) {
  DeclareInts({"after", "plain", "bang", "jumped"});
  Load("events.s");
  Step();  // the script waits in @@work
  const int32_t line = thread->Parts().Reader->CurrentLine();
  thread->Control().CallEventLabel("@@retFar", "");
  EXPECT_EQ(thread->Parts().CallStack->Count(), 2);
  EXPECT_EQ(thread->Parts().Reader->CurrentLine(), line);
  EXPECT_EQ(Int("jumped"), 2);
}

TEST_F(ControlStatements, SceneReturnGoesBackToTheRoutineCalledFromTheLabel) {
  Load("scene.s");
  Run();
  ASSERT_EQ(thread->Parts().CallStack->Count(), 3);
  thread->State().LockBits = 0;
  EXPECT_FALSE(thread->Actions().SceneReturnPossible());  // no label set
  thread->State().SceneReturnLabel = "@@deeper";
  EXPECT_FALSE(thread->Actions().SceneReturnPossible());  // the current label
  thread->State().SceneReturnLabel = "@@TOP";
  thread->State().LockBits = _lkJump;
  EXPECT_FALSE(thread->Actions().SceneReturnPossible());
  EXPECT_FALSE(thread->Actions().SceneReturn());
  thread->State().LockBits = 0;
  ASSERT_TRUE(thread->Actions().SceneReturnPossible());
  ASSERT_TRUE(thread->Actions().SceneReturn());
  EXPECT_EQ(thread->Parts().CallStack->Count(), 1);
  EXPECT_EQ(thread->CurrentRoutine()->WaitKind, wkNone);
  Run();
  EXPECT_EQ(Int("back"), 1);
  EXPECT_TRUE(TakeErrors().empty());

  EXPECT_FALSE(thread->Actions().SceneReturnFlag());
  thread->State().SceneReturnFlag = 1;
  EXPECT_TRUE(thread->Actions().SceneReturnFlag());
  thread->State().LockBits = _lkJump;
  EXPECT_FALSE(thread->Actions().SceneReturnFlag());
}

TEST_F(ControlStatements, TextIsReadWhenTheLogHoldsALaterLineOfItsLabel) {
  Load("scene.s");
  Run();  // waits on line 1 of @@deeper
  thread->State().LockBits = 0;
  readLog.SetValue("control\\scene.s@@deeper", 1, true);
  EXPECT_FALSE(thread->Actions().IsTextRead());
  EXPECT_FALSE(thread->Actions().SkipAllowed());
  readLog.SetValue("control\\scene.s@@deeper", 2, true);
  EXPECT_TRUE(thread->Actions().IsTextRead());
  EXPECT_TRUE(thread->Actions().SkipAllowed());

  // Under a "@@!" label the call into it counts: the line of the \sub.
  Load("read.s");
  Run();
  ASSERT_EQ(thread->Parts().Reader->CurrentLabel(), "@@!quiet");
  readLog.SetValue("control\\read.s@@top", 1, true);
  EXPECT_FALSE(thread->Actions().IsTextRead());
  readLog.SetValue("control\\read.s@@top", 2, true);
  EXPECT_TRUE(thread->Actions().IsTextRead());
}

// A loop body is parsed once, but a line the replacement rules change
// between two passes runs as it reads now.
TEST_F(ControlStatements, ALineChangedByARuleRunsInItsNewForm) {
  Load("loop.s");
  Run();
  EXPECT_EQ(Int("n"), 1);
  thread->Parts().Reader->AddRule("n+1", "n+10", 0);
  thread->CurrentRoutine()->WaitKind = wkNone;
  Run();
  EXPECT_EQ(Int("n"), 11);
  thread->Parts().Reader->RemoveRule("n+1");
  thread->CurrentRoutine()->WaitKind = wkNone;
  Run();
  EXPECT_EQ(Int("n"), 12);
  EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
}  // namespace kiv::test
