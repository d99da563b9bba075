// A kept parsed form stands for parsing its text again: evaluating through
// it gives the same values, the same variable changes ("x++" steps at
// parse time) and the same messages in the same order as an evaluator that
// parses every time, also where nesting runs out. And an evaluation that
// wants no text (which may run on integers alone) gives the same type,
// integer, changes and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "engine/support/CalcTestSupport.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

struct TOutcome {
  ScriptValueType type;
  int32_t integer;
  std::string text;
  std::vector<std::string> messages;
  bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TOutcome& o) {
  out << int(o.type) << "/" << o.integer << "/" << o.text << " [";
  for (const std::string& m : o.messages) out << m << ";";
  return out << "]";
}

void Declare(TKivCalculation& calc) {
  for (const char* name : {"x", "y", "i"})
    ASSERT_TRUE(calc.DeclareVariable(name, "int", false, 255, vsGame, svtInteger, 0));
  ASSERT_TRUE(calc.DeclareVariable("a[10]", "int", false, 255, vsGame, svtInteger, 0));
  ASSERT_TRUE(calc.DeclareVariable("s", "str", false, 255, vsGame, svtString, 0));
  ASSERT_TRUE(calc.DeclareVariable("l", "int", false, 255, vsLocal, svtInteger, 1));
  ASSERT_TRUE(calc.DeclareVariable("ro", "int", false, 1, vsGame, svtInteger, 0));
  calc.SetIntVariable("x", 0, 10);
  calc.SetIntVariable("y", 0, 3);
  calc.SetVariable("s", 0, TReturnValue::Str("ab"));
}

TEST(KeptForms, EvaluateAsAFreshParseWould) {
  const std::string deep = std::string(199, '(') + "1" + std::string(199, ')');
  const std::vector<std::string> expressions = {
      "x + y * 2",
      "x++ + (y-- * 2)",
      "(i++ + (i++)) * a[i++]",
      "a[i+1] = a[i] + 5",
      "a[ 3 ] + a[] + a[,2]",
      "l = l + x",
      "x = y = 1",
      "zz + 1",
      "zz",
      "(x + 1",
      "\"q\" + s + 1",
      "s == \"AB\" && x > 2",
      "-x + ^y",
      "ro = 5",
      "ro++",
      "$10 + 4294967296",
      "1 + * 2",
      "()",
      deep,
      "a[" + deep + "]",
      "a[a[a[1]]]++",
      // Number indices (which may run on integers alone) and elements
      // outside the variable, which must be reported as ever.
      "a[3] = a[2] + a[ 9 ] - 1",
      "a[$2] = a[3] * 2",
      "a[10] + 1",
      "a[-1] = 4",
      "a[1,1] + 1",
      "x = a[2] + -a[3]",
      "ro[0] = 2",
      "l[0] + a[0]",
      // One element named again is found once, with what every use needs.
      "x = x * x - -x",
      "ro = ro + 1",
      "ro + (ro = 2)",
      "a[2] = a[2] + a[$2] + a[2,0]",
      "l = l + L",
      // An assignment between an operand and its operator changes what the
      // operator reads.
      "y + (y = y + 7)",
      "(x = 1) + x * (x = 3)",
      // One element alone, read, written and signed; a number alone.
      "x = x + 1",
      "x % 3 == 0",
      "y = ^y - -y",
      "a[4] = 9 - a[4]",
      "ro = 1 + ro",
      "7",
      "$1F",
      "-12",
      // One variable alone, its text wanted or not.
      "x",
      "-y",
      "^l",
      "a[ 3 ]",
      "a[10]",
      "ro",
      "s",
  };
  TKivCalculation kept;
  TKivCalculation fresh;
  TKivCalculation integers;
  TKivCalculation heldText;
  std::vector<TExpressionFormRef> held(expressions.size() * 2);
  std::vector<TExpressionFormRef> heldWithText(expressions.size() * 2);
  Declare(kept);
  Declare(fresh);
  Declare(integers);
  Declare(heldText);
  test::ResetLoggedLines();
  for (int round = 0; round < 3; ++round) {
    for (size_t e = 0; e < expressions.size(); ++e) {
      const std::string& expression = expressions[e];
      for (const int level : {0, 1}) {
        TOutcome outcomes[4];
        TKivCalculation* calcs[4] = {&kept, &fresh, &integers, &heldText};
        const size_t slot = e * 2 + static_cast<size_t>(level);
        for (int k = 0; k < 4; ++k) {
          if (k == 1) fresh.ForgetForms();
          TReturnValue value;
          if (k == 2)
            integers.Evaluate(expression, level, value, held[slot], false);
          else if (k == 3)
            heldText.Evaluate(expression, level, value, heldWithText[slot], true);
          else
            calcs[k]->Evaluate(expression, level, value);
          outcomes[k] = {value.ValueType, value.IntValue, value.StrValue, test::TakeLoggedMessages()};
        }
        const std::string where =
            expression + " at level " + std::to_string(level) + ", round " + std::to_string(round);
        EXPECT_EQ(outcomes[0], outcomes[1]) << where;
        EXPECT_EQ(outcomes[3], outcomes[1]) << where;
        outcomes[1].text.clear();
        EXPECT_EQ(outcomes[2], outcomes[1]) << where;
      }
    }
  }
  // The variables went the same way.
  for (const char* name : {"x", "y", "i", "l", "a[0]", "a[1]", "a[2]", "a[4]", "a[6]", "s"}) {
    TReturnValue a, b, c, d;
    kept.GetVariableValue(name, 1, a);
    fresh.GetVariableValue(name, 1, b);
    integers.GetVariableValue(name, 1, c);
    heldText.GetVariableValue(name, 1, d);
    EXPECT_EQ(a.StrValue, b.StrValue) << name;
    EXPECT_EQ(c.StrValue, b.StrValue) << name;
    EXPECT_EQ(d.StrValue, b.StrValue) << name;
  }
}

// A form held by its caller is used without looking the text up, and a
// changed variable table (a new declaration) is followed.
// Where a name was found is remembered between evaluations: the locals of
// a call come and go, at other places of their table, and a name of the
// game table stays hidden by a local of its level alone. Each held form
// (with and without its text wanted) follows the tables.
TEST(KeptForms, ARememberedNameFollowsTheLocals) {
  const struct {
    const char* expression;
    int32_t add;
    bool wantText;
  } cases[] = {{"x + 0", 0, true}, {"x + 0", 0, false}, {"x + 1", 1, true}, {"x + 1", 1, false}};
  for (const auto& c : cases) {
    TKivCalculation calc;
    Declare(calc);
    TValue& locals = *calc.LocalTable();
    TExpressionFormRef form;
    auto x = [&](int level) {
      TReturnValue value;
      EXPECT_TRUE(calc.Evaluate(c.expression, level, value, form, c.wantText)) << c.expression;
      EXPECT_NE(form, nullptr);
      return value.IntValue - c.add;
    };
    EXPECT_EQ(x(2), 10);
    ASSERT_TRUE(locals.Declare("x", "int", false, 255, svtInteger, 3, 1, 1, 1, 1));
    EXPECT_EQ(x(2), 10) << "a local of another level";
    ASSERT_TRUE(locals.Declare("x", "int", false, 255, svtInteger, 2, 1, 1, 1, 1));
    calc.SetIntVariable("x", 2, 5);
    EXPECT_EQ(x(2), 5);
    EXPECT_EQ(x(3), 0);
    // The call returns and another one declares its locals in another order.
    locals.RemoveDeeperThan(1);
    EXPECT_EQ(x(2), 10);
    ASSERT_TRUE(locals.Declare("w", "int", false, 255, svtInteger, 2, 1, 1, 1, 1));
    ASSERT_TRUE(locals.Declare("x", "int", false, 255, svtInteger, 2, 1, 1, 1, 1));
    calc.SetIntVariable("x", 2, 7);
    EXPECT_EQ(x(2), 7);
    locals.RemoveDeeperThan(1);
    ASSERT_TRUE(locals.Declare("X", "int", false, 255, svtInteger, 2, 1, 1, 1, 1));
    EXPECT_EQ(x(2), 0) << "a name declared anew starts at 0";
    EXPECT_EQ(x(1), 10);
  }
}

// The element a held form found is taken again only while it is the one
// the name stands for: whatever happens to the tables between two
// evaluations, the held forms give what parsing afresh gives.
TEST(KeptForms, ARememberedElementFollowsItsVariable) {
  struct TCase {
    const char* what;
    // `others` are tables the case may put in place of the evaluator's.
    void (*between)(TKivCalculation&, TValue (&others)[3]);
  };
  const TCase cases[] = {
      {"x declared again as a text",
       [](TKivCalculation& calc, TValue(&)[3]) {
         ASSERT_TRUE(calc.RemoveVariable("x", 0));
         ASSERT_TRUE(calc.DeclareVariable("x", "str", false, 255, vsGame, svtString, 0));
         calc.SetVariable("x", 0, TReturnValue::Str("7a"));
       }},
      {"x declared again to be read only",
       [](TKivCalculation& calc, TValue(&)[3]) {
         ASSERT_TRUE(calc.RemoveVariable("x", 0));
         ASSERT_TRUE(calc.DeclareVariable("x", "int", false, kLockReadable, vsGame, svtInteger, 0));
       }},
      {"a local x hides x",
       [](TKivCalculation& calc, TValue(&)[3]) {
         ASSERT_TRUE(calc.LocalTable()->Declare("x", "int", false, 255, svtInteger, 1, 1, 1, 1, 1));
       }},
      {"the call returns and the next one declares p with one element in its place",
       [](TKivCalculation& calc, TValue(&)[3]) {
         calc.LocalTable()->RemoveDeeperThan(0);
         ASSERT_TRUE(calc.LocalTable()->Declare("p", "int", false, 255, svtInteger, 1, 1, 1, 1, 1));
       }},
      {"the call returns and the next one declares another variable where p was",
       [](TKivCalculation& calc, TValue(&)[3]) {
         calc.LocalTable()->RemoveDeeperThan(0);
         ASSERT_TRUE(calc.LocalTable()->Declare("w", "int", false, 255, svtInteger, 1, 2, 1, 1, 1));
         ASSERT_TRUE(calc.LocalTable()->Declare("p", "int", false, 255, svtInteger, 1, 2, 1, 1, 1));
         calc.SetIntVariable("w[1]", 1, 9);
       }},
      {"p removed, with nothing added",
       [](TKivCalculation& calc, TValue(&)[3]) { ASSERT_TRUE(calc.RemoveVariable("p", 1)); }},
      {"the game table loaded with x as an array",
       [](TKivCalculation& calc, TValue(&)[3]) {
         TValue other;
         ASSERT_TRUE(other.Declare("y", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
         ASSERT_TRUE(other.Declare("x", "int", false, 255, svtInteger, 0, 4, 1, 1, 1));
         TMemoryStream stream;
         other.SaveToStream(stream);
         stream.Rewind();
         ASSERT_TRUE(calc.GameTable()->LoadFromStream(stream));
       }},
      {"other tables put in place",
       [](TKivCalculation& calc, TValue(&others)[3]) {
         ASSERT_TRUE(others[1].Declare("x", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
         calc.SetTableOverrides(&others[0], &others[1], &others[2]);
       }},
  };
  const std::vector<std::pair<std::string, bool>> expressions = {
      {"x = x + 1", false},
      {"x < 5", false},
      {"p[1] = p[1] + 2", false},
      {"p[1]", true},
      {"x = p[0] + p[1] * x", false},
      {"-x", true},
      {"x", false},
  };
  for (const TCase& c : cases) {
    TKivCalculation kept, fresh;
    TValue keptOthers[3], freshOthers[3];
    for (TKivCalculation* calc : {&kept, &fresh}) {
      ASSERT_TRUE(calc->DeclareVariable("x", "int", false, 255, vsGame, svtInteger, 0));
      ASSERT_TRUE(calc->LocalTable()->Declare("p", "int", false, 255, svtInteger, 1, 2, 1, 1, 1));
    }
    std::vector<TExpressionFormRef> held(expressions.size());
    test::ResetLoggedLines();
    for (int round = 0; round < 4; ++round) {
      if (round == 2) {
        c.between(kept, keptOthers);
        c.between(fresh, freshOthers);
      }
      for (size_t e = 0; e < expressions.size(); ++e) {
        const auto& [expression, wantText] = expressions[e];
        TReturnValue a, b;
        kept.Evaluate(expression, 1, a, held[e], wantText);
        const std::vector<std::string> keptMessages = test::TakeLoggedMessages();
        fresh.ForgetForms();
        fresh.Evaluate(expression, 1, b);
        if (!wantText) b.StrValue.clear();
        const TOutcome keptOutcome{a.ValueType, a.IntValue, a.StrValue, keptMessages};
        const TOutcome freshOutcome{b.ValueType, b.IntValue, b.StrValue, test::TakeLoggedMessages()};
        EXPECT_EQ(keptOutcome, freshOutcome) << c.what << ": " << expression << ", round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace kiv
