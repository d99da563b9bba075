/*
 * Tests TKivCalculation, the script expression evaluator, together with its free helpers
 * SplitArguments and ExtractBracketContent. Each fixture test starts from a fresh evaluator,
 * declares variables through DeclareVariable and a setter, then evaluates expressions and checks
 * the result type, both the integer and the text side, and the variables afterwards. Messages the
 * evaluator logs are drained with TakeLoggedMessages, which also empties the log, and compared
 * against UTF-8 texts converted with Sjis, since the log holds Shift JIS.
 */
#include "engine/eval/KivCalculationLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/CalcTestSupport.h"
#include "foundation/support/ExactText.h"

namespace kiv {
namespace {

using test::Sjis;
using test::TakeLoggedMessages;

class CalculationTest : public ::testing::Test {
 protected:
  // Clearing the log here means the first TakeLoggedMessages of a test sees only what that test
  // caused.
  void SetUp() override { test::ResetLoggedLines(); }

  // The level picks which locals are visible: ScopesAndLookupOrder shows a level-2 local read at
  // level 2 and an error at level 1.
  TReturnValue Eval(const std::string& expression, int level = 0) {
    TReturnValue value;
    calc.Evaluate(expression, level, value);
    return value;
  }
  // The fifth argument 255 is what every writable declaration here passes; declarations with 1 are
  // refused writes in RemoveAndInitRespectLocks.
  void DeclareInt(const std::string& reference, int32_t value, int scope = vsGame, int level = 0) {
    ASSERT_TRUE(calc.DeclareVariable(reference, "int", false, 255, scope, svtInteger, level));
    ASSERT_TRUE(calc.SetIntVariable(reference, level, value));
  }
  void DeclareStr(const std::string& reference, const std::string& value) {
    ASSERT_TRUE(calc.DeclareVariable(reference, "str", false, 255, vsGame, svtString, 0));
    ASSERT_TRUE(calc.SetVariable(reference, 0, TReturnValue::Str(value)));
  }
  // EXPECT rather than ASSERT, so an unreadable variable records a failure and still returns
  // whatever IntValue the empty value holds.
  int32_t IntOf(const std::string& reference, int level = 0) {
    TReturnValue value;
    EXPECT_TRUE(calc.GetVariableValue(reference, level, value)) << reference;
    return value.IntValue;
  }

  TKivCalculation calc;
};

// UTF-8 texts of the evaluator's messages; every comparison passes them through Sjis first.
const std::string kMalformed = "計算式が間違っています。";
const std::string kEvalError = "計算中エラーが発生しました。";
const std::string kUndefined = "未定義の変数：";
const std::string kUnclosed = "カッコが正しく閉じられていません";

// A value carries an integer side and a text side at once, so both are checked: "1 + 2" gives 3
// and "12", the text side joining the operand texts.
struct TEvalCase {
  std::string expression;
  ScriptValueType type;
  int32_t integer;
  std::string text;
  std::vector<std::string> messages;  // UTF-8
};

// Expressions over x = 10, s = "abc"; every operator with its result type.
TEST_F(CalculationTest, EvaluatesExpressions) {
  // Draining here drops anything the declarations logged, so each case compares only its own
  // messages.
  DeclareInt("x", 10);
  DeclareStr("s", "abc");
  TakeLoggedMessages();
  // Worked values: "2 + 3 << 1" is (2+3)<<1 = 10; "2 & 3 == 2" is (2&3)==2 = 1; "6 | 9 ^ 5" is
  // (6|9)^5 = 15^5 = 10; "1 << 33" gives 2, the count taken modulo 32; "-1 >> 28" gives 15, a
  // shift that brings in zero bits; "65536 * 65537" keeps the low 32 bits of 4295032832, which is
  // 65536.
  const std::vector<TEvalCase> cases = {
      // precedence and associativity
      {"1 + 2 * 3", svtInteger, 7, "12", {}},
      {"(1 + 2) * 3", svtInteger, 9, "12", {}},
      {"10 - 3 - 2", svtInteger, 5, "10", {}},
      {"2 + 3 << 1", svtInteger, 10, "23", {}},
      {"2 & 3 == 2", svtInteger, 1, "23", {}},
      {"((((((((((1+2))))))))))*2", svtInteger, 6, "12", {}},
      // integer arithmetic: truncation, zero divisors, 32-bit wrap-around
      {"7 / 0", svtInteger, 0, "7", {}},
      {"7 % 0", svtInteger, 0, "7", {}},
      {"-7 / 2", svtInteger, -3, "-7", {}},
      {"-7 % 2", svtInteger, -1, "-7", {}},
      {"-2147483648 / -1", svtInteger, INT32_MIN, "-2147483648", {}},
      {"-2147483648 % -1", svtInteger, 0, "-2147483648", {}},
      {"2147483647 + 1", svtInteger, INT32_MIN, "21474836471", {}},
      {"-2147483648 - 1", svtInteger, INT32_MAX, "-2147483648", {}},
      {"65536 * 65537", svtInteger, 65536, "65536", {}},
      {"1 << 33", svtInteger, 2, "1", {}},
      {"-1 >> 28", svtInteger, 15, "-1", {}},
      {"6 | 9 ^ 5", svtInteger, 10, "6", {}},
      // logic: only exactly 1 is true, and only integers are accepted
      {"2 && 1", svtInteger, 0, "2", {}},
      {"1 && 1", svtInteger, 1, "1", {}},
      {"2 || 1", svtInteger, 1, "2", {}},
      {"2 || 3", svtInteger, 0, "2", {}},
      {"\"a\" && 1", svtError, 0, "", {kMalformed}},
      // comparisons: integers when the left is one, else texts without case
      {"\"ABC\" == \"abc\"", svtInteger, 1, "ABC", {}},
      {"\"b\" > \"A\"", svtInteger, 1, "b", {}},
      {"\"abc\" < \"abd\"", svtInteger, 1, "abc", {}},
      {"\"a\" != \"A\"", svtInteger, 0, "a", {}},
      {"\"b\" <= \"B\"", svtInteger, 1, "b", {}},
      {"10 == \"10\"", svtInteger, 1, "10", {}},
      {"10 >= \"x9\"", svtInteger, 1, "10", {}},
      {"s == \"ABC\"", svtInteger, 1, "abc", {}},
      // text sides: + and & join the texts and keep the left type
      {"\"ab\" + 1", svtString, 1, "ab1", {}},
      {"1 + 2", svtInteger, 3, "12", {}},
      {"\"ab\" & \"cd\"", svtString, 0, "abcd", {}},
      {"\"7\" * 2", svtInteger, 14, "7", {}},
      {"\"a\" - 1", svtInteger, -1, "a", {}},
      {"x - 1", svtInteger, 9, "10", {}},
      {"s + x", svtString, 10, "abc10", {}},
      // operands
      {"$FF", svtInteger, 255, "$FF", {}},
      {"$10 + 0", svtInteger, 16, "$100", {}},
      {"-$10", svtInteger, -16, "-$10", {}},
      {"007", svtInteger, 7, "007", {}},
      {"\"12\"", svtString, 12, "12", {}},
      {"\"ab", svtString, 0, "", {}},
      {"\"a\x01"
       "b\"",
       svtString,
       0,
       "a\x01"
       "b",
       {}},
      {"\"a\x01"
       "b\" + \"\x01\"",
       svtString,
       0,
       "a\x01"
       "b\x01",
       {}},
      {"-x", svtInteger, -10, "-10", {}},
      {"^x", svtInteger, -11, "-11", {}},
      {"+x", svtInteger, 10, "10", {}},
      {"-s", svtString, 0, "abc", {}},
      {"1 + -x", svtInteger, -9, "1-10", {}},
      // malformed input
      {"1 + * 2", svtInteger, 1, "1", {}},
      {"()", svtError, 0, "", {kMalformed}},
      {"\"a+(b\" + \"]\"", svtString, 0, "a+(b]", {}},
      {"1) + 2", svtError, 0, "", {kUnclosed, kUndefined + "1) + 2", kEvalError}},
      {"(1 + 2", svtError, 0, "", {kUnclosed, kMalformed}},
      // an operator in the last position does not count: one operand
      {"1 +", svtError, 0, "", {kUndefined + "1 +", kUndefined + "1 +"}},
      {"1 + 2 +", svtInteger, 3, "12", {}},
      {"4294967296", svtError, 0, "", {kUndefined + "4294967296", kUndefined + "4294967296"}},
      {"y", svtError, 0, "", {kUndefined + "y", kUndefined + "y"}},
      {"y + 1", svtError, 0, "", {kUndefined + "y", kMalformed}},
      {"-(x)", svtError, 0, "", {kUndefined + "-(x)", kEvalError}},
      {"5 = x", svtError, 0, "", {kMalformed}},
      {"", svtInteger, 0, "", {}},
      {"   ", svtInteger, 0, "", {}},
  };
  // Every case runs on the same evaluator, so the cases rely on no earlier case changing x or s.
  for (const TEvalCase& c : cases) {
    const TReturnValue value = Eval(c.expression);
    EXPECT_EQ(value.ValueType, c.type) << c.expression;
    EXPECT_EQ(value.IntValue, c.integer) << c.expression;
    EXPECT_EQ(value.StrValue, c.text) << c.expression;
    std::vector<std::string> expected;
    for (const std::string& m : c.messages) expected.push_back(Sjis(m));
    // Taking the messages also empties the log, keeping the next case's comparison clean.
    EXPECT_EQ(TakeLoggedMessages(), expected) << c.expression;
  }
}

// An assignment writes the variable and yields 1 with text "1" instead of the assigned value, and
// raises AssignmentFlag.
TEST_F(CalculationTest, AssignmentWritesAndYieldsOne) {
  DeclareInt("x", 0);
  DeclareStr("s", "");
  TReturnValue value = Eval("x = 2 + 3");
  EXPECT_EQ(value.ValueType, svtInteger);
  EXPECT_EQ(value.IntValue, 1);
  EXPECT_EQ(value.StrValue, "1");
  EXPECT_TRUE(calc.AssignmentFlag());
  EXPECT_EQ(IntOf("x"), 5);

  // A string variable takes the text side: 2 + 3 carries "23".
  Eval("s = 2 + 3");
  // The string variable received the text side of 2 + 3, which is "23", not "5".
  TReturnValue s;
  calc.GetVariableValue("s", 0, s);
  EXPECT_EQ(s.StrValue, "23");

  // The flag describes only the latest evaluation: a comparison clears it again.
  Eval("x == 5");
  EXPECT_FALSE(calc.AssignmentFlag());

  // A chained assignment performs the first and fails at the second.
  DeclareInt("y", 0);
  TakeLoggedMessages();
  EXPECT_TRUE(Eval("x = y = 7").IsError());
  EXPECT_EQ(IntOf("x"), 0);  // x took the value of y; the second "=" failed
  EXPECT_EQ(TakeLoggedMessages(), std::vector<std::string>{Sjis(kMalformed)});
}

// x++ steps the variable while the expression is tokenised, so its value is the stepped one: x 3
// becomes 4 and yields 4; in "x++ + x" x becomes 5 before either operand is read, so 5 + 5 = 10.
TEST_F(CalculationTest, IncrementAndDecrementStepWhileTokenising) {
  DeclareInt("x", 3);
  DeclareInt("a", 10);
  DeclareInt("b", 4);
  EXPECT_EQ(Eval("x++").IntValue, 4);
  EXPECT_EQ(Eval("x++ + x").IntValue, 10);  // both read x after the step
  EXPECT_EQ(IntOf("x"), 5);
  // a--b steps a and leaves b unused: operands do not alternate any more.
  EXPECT_EQ(Eval("a--b").IntValue, 9);
  // a went from 10 to 9 and the result was that 9, showing b took no part.
  EXPECT_EQ(IntOf("a"), 9);
  EXPECT_EQ(IntOf("b"), 4);
  // The array is declared but never set, so v[1] starts at 0 and two steps leave 2.
  ASSERT_TRUE(calc.DeclareVariable("v[3]", "int", false, 255, vsGame, svtInteger, 0));
  Eval("v[1]++");
  Eval("v[1]++");
  EXPECT_EQ(IntOf("v[1]"), 2);
}

// A 2 by 3 array is stored flat: a[1,2] sits at 1*3 + 2 = 5, and a[0,5] reaches the same position
// because the second index is not checked against its own dimension; a[2,0] is position 6, past
// the 6 elements.
TEST_F(CalculationTest, IndexedReferences) {
  ASSERT_TRUE(calc.DeclareVariable("a[2,3]", "int", false, 255, vsGame, svtInteger, 0));
  DeclareInt("i", 1);
  ASSERT_TRUE(calc.SetIntVariable("a[1,2]", 0, 42));
  EXPECT_EQ(Eval("a[i, i + 1]").IntValue, 42);
  EXPECT_EQ(Eval("a[0,5]").IntValue, 42);  // same flat position 5
  // Spaces and parentheses inside an index are allowed, and the element's value then joins the
  // outer expression: 42 + 1 = 43.
  EXPECT_EQ(Eval("a[ (i) * 1 , 2 ] + 1").IntValue, 43);
  TakeLoggedMessages();
  // Out of range: logged, but the value is the fresh 0, not an error.
  TReturnValue value = Eval("a[2,0]");
  EXPECT_EQ(value.ValueType, svtInteger);
  EXPECT_EQ(value.IntValue, 0);
  EXPECT_EQ(TakeLoggedMessages(), std::vector<std::string>{Sjis("範囲外の配列を読み込もうとしました:a")});
  // An element assignment yields 1 like a plain one, and the write lands at flat position 5.
  EXPECT_EQ(Eval("a[1,2] = 7").IntValue, 1);
  EXPECT_EQ(IntOf("a[0,5]"), 7);
}

TEST_F(CalculationTest, ShiftJisCharactersAreNeverOperators) {
  // "ポ" is 0x83 0x7C: its second byte is "|". "ー" is 0x83 0x5B: "[".
  const std::string po = Sjis("ポ");
  const std::string longVowel = Sjis("ゲーム");
  // The variable's name is Shift JIS bytes, so its trailing "|" byte must stay part of the name
  // rather than start an operator.
  DeclareInt(po, 5);
  ASSERT_TRUE(calc.DeclareVariable(longVowel + "[2]", "int", false, 255, vsGame, svtInteger, 0));
  ASSERT_TRUE(calc.SetIntVariable(longVowel + "[1]", 0, 8));
  EXPECT_EQ(Eval(po + " + 1").IntValue, 6);
  EXPECT_EQ(Eval(po).IntValue, 5);
  EXPECT_EQ(Eval(longVowel + "[1] * 2").IntValue, 16);
  // The "[" trail byte of "ー" inside parentheses must not be taken for an index opener either.
  EXPECT_EQ(Eval("(" + longVowel + "[1]) + 1").IntValue, 9);
  const TReturnValue text = Eval("\"" + po + "\" + \"" + po + "\"");
  EXPECT_EQ(text.StrValue, po + po);
  // A second byte that looks like a quote neither ends a string nor opens one.
  EXPECT_EQ(Eval("\"a\x83\x22\" + \"b\"").StrValue,
            "a\x83\x22"
            "b");
  // The lead byte swallows the quote, so the pair is read as an undefined name, followed by the
  // malformed-expression message.
  EXPECT_TRUE(Eval("\x83\x22 + 1").IsError());
  EXPECT_EQ(TakeLoggedMessages(),
            (std::vector<std::string>{Sjis(kUndefined) + "\x83\x22", Sjis(kMalformed)}));
  // A lead byte at the very end takes nothing with it.
  EXPECT_TRUE(Eval("1 + \x83").IsError());
  // Only that something was logged is checked, not what.
  EXPECT_TRUE(TakeLoggedMessages().size() >= 1);
}

// 1000 levels are past the evaluator's nesting limit; the message appears once, not once per
// level.
TEST_F(CalculationTest, NestingIsBoundedAndLoggedOnce) {
  const int depth = 1000;
  std::string parens = std::string(depth, '(') + "1" + std::string(depth, ')');
  TakeLoggedMessages();
  EXPECT_TRUE(Eval(parens + " + 1").IsError());
  EXPECT_EQ(TakeLoggedMessages(), std::vector<std::string>{Sjis("計算式の入れ子が深すぎます。")});

  // Nested indices count toward the same limit as parentheses.
  ASSERT_TRUE(calc.DeclareVariable("a[2]", "int", false, 255, vsGame, svtInteger, 0));
  std::string indices = "1";
  for (int i = 0; i < depth; ++i) indices = "a[" + indices + "]";
  TakeLoggedMessages();
  EXPECT_TRUE(Eval(indices).IsError());
  EXPECT_EQ(TakeLoggedMessages(), std::vector<std::string>{Sjis("計算式の入れ子が深すぎます。")});

  // Below the limit everything works, and a later evaluation is unaffected.
  std::string fine = std::string(100, '(') + "2" + std::string(100, ')') + " * 3";
  // 100 levels stay within the limit: 2 * 3 = 6, with nothing logged.
  EXPECT_EQ(Eval(fine).IntValue, 6);
  EXPECT_TRUE(TakeLoggedMessages().empty());
}

// VariableExists returns the scope constant of the table holding the name, or vsNotFound.
TEST_F(CalculationTest, ScopesAndLookupOrder) {
  ASSERT_TRUE(calc.DeclareVariable("g", "int", false, 255, vsSystem, svtInteger, 0));
  calc.SetIntVariable("g", 0, 1);
  // Visible in any table: cannot be declared again elsewhere.
  EXPECT_FALSE(calc.DeclareVariable("G", "int", false, 255, vsGame, svtInteger, 0));
  EXPECT_EQ(calc.VariableExists("g", 0), vsSystem);
  // Locals are seen only at their own level.
  ASSERT_TRUE(calc.DeclareVariable("t", "int", false, 255, vsLocal, svtInteger, 2));
  calc.SetIntVariable("t", 2, 9);
  EXPECT_EQ(calc.VariableExists("t", 2), vsLocal);
  EXPECT_EQ(calc.VariableExists("t", 1), vsNotFound);
  EXPECT_EQ(Eval("t + 1", 2).IntValue, 10);
  EXPECT_TRUE(Eval("t", 1).IsError());
  // Scope 4 is refused, as is a name made only of spaces below.
  EXPECT_FALSE(calc.DeclareVariable("x", "int", false, 255, 4, svtInteger, 0));
  EXPECT_FALSE(calc.DeclareVariable("  ", "int", false, 255, vsGame, svtInteger, 0));

  // A second evaluator sharing the first one's system table.
  TKivCalculation other;
  // The override hands over the first evaluator's system table itself: a write through other is
  // read back by calc as 77.
  other.SetTableOverrides(calc.SystemTable(), nullptr, nullptr);
  EXPECT_EQ(other.VariableExists("g", 0), vsSystem);
  other.SetIntVariable("g", 0, 77);
  EXPECT_EQ(IntOf("g"), 77);
}

// Declaring an object array calls Create once per element, named from the level, the variable and
// the index; removing the locals calls Remove for each in the same order.
TEST_F(CalculationTest, ObjectVariablesUseTheInstalledCallbacks) {
  std::vector<std::string> calls;
  TValueObjectCallbacks callbacks;
  callbacks.Create = [&calls](const std::string& type, const std::string&, const std::string& element) {
    calls.push_back("create " + type + " " + element);
    return true;
  };
  callbacks.Remove = [&calls](const std::string& type, const std::string&, const std::string& element) {
    calls.push_back("remove " + type + " " + element);
    return true;
  };
  calc.SetObjectCallbacks(callbacks);
  ASSERT_TRUE(calc.DeclareVariable("pic[2]", "img", false, 253, vsLocal, svtObject, 3));
  TReturnValue value = Eval("pic[1]", 3);
  EXPECT_EQ(value.ValueType, svtObject);
  // An object value reads as its element name, "3_pic,1".
  EXPECT_EQ(value.StrValue, "3_pic,1");
  // The comparison against "3_PIC,0" holds because texts compare without case.
  EXPECT_EQ(Eval("pic[0] == \"3_PIC,0\"", 3).IntValue, 1);
  EXPECT_TRUE(Eval("pic[0] = \"other\"", 3).IsError());  // object variables are not writable
  // Removing level 3 from the locals triggers the Remove callbacks recorded below.
  calc.LocalTable()->RemoveDeeperThan(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"create img 3_pic,0", "create img 3_pic,1", "remove img 3_pic,0",
                                             "remove img 3_pic,1"}));
}

TEST_F(CalculationTest, RemoveAndInitRespectLocks) {
  ASSERT_TRUE(calc.DeclareVariable("r", "int", false, 255, vsGame, svtInteger, 0));
  ASSERT_TRUE(calc.DeclareVariable("k", "int", false, 1, vsGame, svtInteger, 0));
  // Writing straight into the game table with the fourth argument true gives the locked k its 5,
  // which the refused calls below leave unchanged.
  calc.GameTable()->SetIntByName("k", {0, 0, 0, 0}, true, 5, 0);
  calc.SetIntVariable("r", 0, 3);
  TakeLoggedMessages();
  EXPECT_TRUE(calc.InitVariable("r", 0));
  EXPECT_EQ(IntOf("r"), 0);
  EXPECT_FALSE(calc.InitVariable("k", 0));
  EXPECT_FALSE(calc.SetIntVariable("k", 0, 1));
  EXPECT_FALSE(calc.RemoveVariable("k", 0));
  EXPECT_FALSE(calc.StepVariable("k", 0, 1));
  EXPECT_EQ(IntOf("k"), 5);
  // Four calls on k fail but three lock messages appear.
  EXPECT_EQ(TakeLoggedMessages(), (std::vector<std::string>{Sjis("変数に書き込みロックがかかっています:k"),
                                                            Sjis("変数に書き込みロックがかかっています:k"),
                                                            Sjis("変数に書き込みロックがかかっています:k")}));
  EXPECT_TRUE(calc.RemoveVariable("r", 0));
  EXPECT_EQ(calc.VariableExists("r", 0), vsNotFound);
  // After removal r is gone, so InitVariable fails with the undeclared-variable message rather
  // than a lock one.
  EXPECT_FALSE(calc.InitVariable("r", 0));
  EXPECT_EQ(TakeLoggedMessages(), std::vector<std::string>{Sjis("変数が宣言されていません:r")});
}

// With reporting off, failures still show in return values but nothing is logged; switched back
// on, "nothing + 1" logs two messages.
TEST_F(CalculationTest, ErrorReportingCanBeSwitchedOff) {
  calc.SetErrorReporting(false);
  EXPECT_TRUE(Eval("nothing + 1").IsError());
  ASSERT_TRUE(calc.DeclareVariable("k", "int", false, 1, vsGame, svtInteger, 0));
  EXPECT_FALSE(calc.SetIntVariable("k", 0, 1));
  EXPECT_TRUE(TakeLoggedMessages().empty());
  calc.SetErrorReporting(true);
  EXPECT_TRUE(Eval("nothing + 1").IsError());
  EXPECT_EQ(TakeLoggedMessages().size(), 2u);
}

// SplitArguments cuts at the separator only outside quotes, parentheses, brackets and braces,
// trims spaces, drops one empty trailing piece, and pads with empty pieces up to minCount; an
// unmatched closer as in "a)),b" prevents any cut.
TEST(SplitArgumentsTest, CutsOutsideQuotesBracesAndBrackets) {
  struct TCase {
    std::string text;
    int minCount;
    std::vector<std::string> pieces;
  };
  const std::vector<TCase> cases = {
      {"", 0, {}},
      {"", 3, {"", "", ""}},
      {"  a , b ,c  ", 0, {"a", "b", "c"}},
      {"a,,b", 0, {"a", "", "b"}},
      {",a", 0, {"", "a"}},
      {"a,b,", 0, {"a", "b"}},
      {"a,b, ", 4, {"a", "b", "", ""}},
      {"f(1,2),a[3,4],\"x,y\",{p,\"q}\",r}", 0, {"f(1,2)", "a[3,4]", "\"x,y\"", "{p,\"q}\",r}"}},
      {"{a,(},b", 0, {"{a,(}", "b"}},
      {"\"(\",x", 0, {"\"(\"", "x"}},
      {"a)),b", 0, {"a)),b"}},
      {"\x83\x2C"
       "1,2",
       0,
       {"\x83\x2C"
        "1",
        "2"}},
      // Second bytes that look like a quote, a bracket or a brace.
      {"\x83\x22,\x81\x5b,\x83\x7b,\x83\x28,b", 0, {"\x83\x22", "\x81\x5b", "\x83\x7b", "\x83\x28", "b"}},
      {"a,\x83", 0, {"a", "\x83"}},  // a lone lead byte at the end
  };
  // TExactText passes each case's bytes as they stand, lone lead bytes included.
  for (const TCase& c : cases)
    EXPECT_EQ(SplitArguments(test::TExactText(c.text), ',', c.minCount), c.pieces) << c.text;
  // A plain literal works as well: two pieces padded with empty ones to 9.
  EXPECT_EQ(SplitArguments("sys,ex", ',', 9).size(), 9u);
}

// ExtractBracketContent returns the text between the first real opener and its matching closer,
// counting nested pairs and skipping quoted text and two-byte characters; with no opener or no
// closer the result is empty.
TEST(ExtractBracketContentTest, FindsTheMatchingCloser) {
  struct TCase {
    std::string text;
    char open, close;
    std::string content;
  };
  const std::vector<TCase> cases = {
      {"a[1,2]", '[', ']', "1,2"},
      {"a[b[1],2]", '[', ']', "b[1],2"},
      {"f((1)+(2))*3", '(', ')', "(1)+(2)"},
      {"a[\"]\"]", '[', ']', "\"]\""},  // a closer in a string does not count
      {"](x)", '(', ')', "x"},          // a closer before the opener does not count
      {"abc", '[', ']', ""},
      {"a[1", '[', ']', ""},
      {"\x81\x5b[x]", '[', ']', "x"},        // "[" as a second byte opens nothing
      {"[\x83\x5d]", '[', ']', "\x83\x5d"},  // "]" as a second byte closes nothing
      {"[\x83", '[', ']', ""},               // a lone lead byte at the end
      {"\x83", '[', ']', ""},
      {"\"ab\"c\"", '"', '"', "ab"},
      {"\"\x83\x22\"", '"', '"', "\x83\x22"},
      {"\"ab", '"', '"', ""},
  };
  // With the quote as both opener and closer, the first quote after the opener closes, as the "ab"
  // case shows.
  for (const TCase& c : cases)
    EXPECT_EQ(ExtractBracketContent(test::TExactText(c.text), c.open, c.close), c.content) << c.text;
}

}  // namespace
}  // namespace kiv
