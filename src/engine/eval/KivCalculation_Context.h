// Working storage of one expression evaluation and the parsed form of an
// expression, shared by the evaluator's source files.
//
// Parsing works on one pool of operand texts: the token list and the postfix
// order hold nodes that point into it, so no byte of a literal is ever taken
// for a separator. A context is reused by every evaluation at the same
// nesting depth, keeping its capacity.
//
// The parsed form (`TExpressionForm`) is what parsing leaves behind: the
// postfix order with every operand already classified (a string literal, a
// number literal or a variable reference split into sign, name and index
// texts), and the effects parsing itself has, in the order it has them:
// "x++" and "x--" step their variable while the text is tokenised, and an
// unclosed bracket is logged there. Parsing depends on nothing but the text,
// so a form is kept per text and the next evaluation of that text replays
// those effects and runs the postfix without parsing again.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

// One operand of a parsed expression, as Resolve would take its text apart.
struct TFormOperand {
  enum Kind : uint8_t {
    StringLiteral,  // begins with a double quote
    NumberLiteral,  // a number literal ("12", "-3", "$FF")
    Reference,      // anything else: a variable, with sign and indices
  };
  // What an index text is, for evaluating it at once.
  enum IndexKind : uint8_t {
    IndexEmpty,   // evaluates to 0 at any depth
    IndexNumber,  // a number literal: its value, unless nesting is exhausted
    IndexOther,   // evaluated as an expression each time
  };

  Kind kind = Reference;
  // The operand as written (messages, and the name side of an assignment).
  std::string text;
  // The value of a literal (type 1 or 0, both sides filled).
  TReturnValue literal;

  // References: "+", "-", "^" or 0.
  char sign = 0;
  std::string name;
  // The index texts in slot order (the last written index first), at most
  // four; `indexed` when the reference ends with "]".
  bool indexed = false;
  std::vector<std::string> indexTexts;
  std::vector<IndexKind> indexKinds;
  TIndexSlots constantIndex{0, 0, 0, 0};
  bool constantIndexed = false;  // every index text is empty or a number
  bool numberIndexed = false;    // at least one of them is a number

  // The folded name and its index hash at level 0 (at other levels it is
  // computed when needed), for the folding mode they were made in.
  std::string folded;
  uint32_t hash0 = 0;
  bool foldMode = false;
  // The hash at the level last asked for (locals of one call level).
  mutable int hashLevel = -1;
  mutable uint32_t hashAtLevel = 0;
  // Where the name was found last, at that level (-1: nothing kept). A
  // local variable is checked where it was found (the locals change with
  // every call); a name found outside the locals holds while `memo` does
  // (kOuterAt: no local added at the level, the same game and system lists).
  mutable int memoLevel = -1;
  mutable TStampSnapshot memo;
  mutable int memoPosition = -1;
  mutable int memoScope = 0;
  mutable TOuterLookup outer;
  // The integer element the operand named last (IntegerOperand), with the
  // lock bits it was checked for. It holds while `elementStamps` does: for
  // a local, the local list it was found in (kLocalList: while a table
  // shows a stamp, each of its positions holds the same variable with the
  // same storage, extents and lock word); for another, kOuterAt.
  mutable int elementLevel = -1;
  mutable uint16_t elementLock = 0;
  mutable TStampSnapshot elementStamps;
  mutable TValueArrayInteger* elementStorage = nullptr;
  mutable int32_t element = 0;
  // Where the variable is (list position and scope).
  mutable int elementPosition = -1;
  mutable uint8_t elementScope = 0;
};

// The index hash of the operand's folded name at a level (computed once
// per level asked for).
inline uint32_t OperandHashAt(const TFormOperand& operand, int level) {
  if (level == 0) return operand.hash0;
  if (operand.hashLevel != level) {
    operand.hashAtLevel = TValueIndex::Hash(static_cast<uint16_t>(level), operand.folded);
    operand.hashLevel = level;
  }
  return operand.hashAtLevel;
}

// An effect of parsing, replayed in order when a kept form is used.
struct TFormEvent {
  enum Kind : uint8_t { Step, Unclosed };
  Kind kind = Step;
  int32_t delta = 0;    // Step: +1 or -1
  int nesting = 0;      // the evaluator's nesting above the evaluation's own
  std::string operand;  // Step: the operand text stepped
};

struct TExpressionForm {
  struct TItem {
    bool isOperator;
    char code;         // operator code
    uint32_t operand;  // index into operands
  };

  // One operand and no operators: the text is resolved directly.
  bool single = false;
  // The deepest parentheses inside the expression: a form may be replayed
  // only where parsing it again would not run out of nesting either.
  int parenDepth = 0;
  std::vector<TFormEvent> events;
  std::vector<TFormOperand> operands;
  std::vector<TItem> postfix;
  // The postfix is well formed, every operand is a number or a variable
  // without indices or with number indices, and every assignment assigns to an operand: when every
  // variable then turns out to be an integer that may be read (or written
  // where it is assigned), the run can work on integers alone, with no
  // message possible.
  bool integerPath = false;
  // Per operand: it is the target of an assignment (not read).
  std::vector<uint8_t> assigned;
  // For the integer run, per operand: the earlier operand naming the same
  // element (found once for both), or -1; and for the first of such a
  // group the lock bits its uses need together.
  std::vector<int32_t> sameElement;
  std::vector<uint16_t> lockBits;
  // The integer run's operators in postfix order, each with where its
  // values come from: the operand it reads when it takes it (or, for an
  // assignment, the operand it writes), or -1 for the result already at
  // its stack place.
  struct TIntegerStep {
    char code;
    int32_t left;
    int32_t right;
    uint32_t place;  // the left value's stack place, where the result goes
  };
  std::vector<TIntegerStep> integerSteps;
  // The variable operands the integer run finds, and those that take the
  // element an earlier one found.
  std::vector<uint32_t> integerReferences;
  std::vector<uint32_t> integerAliases;
  // Per operand found by the integer run: the earlier one of them naming
  // the same variable (at another element), whose lookup it takes, or -1.
  std::vector<int32_t> sameVariable;
  // The integer run names one element (perhaps more than once) and is
  // short: its steps read the one element alone (keep masks the rest).
  static constexpr size_t kShortRun = 16;
  bool oneReference = false;
  // The integer run's operators as they are run, each value worked out
  // from its operand's element read when the operator takes it:
  // (element ^ flip) + add gives the element with its sign ("-x" flips and
  // adds 1, "^x" flips); a number is `add` alone (keep 0); a stacked value
  // is the result at its stack place. The one-element run reads its one
  // element as (element & keep ^ flip) + add, without looking at `operand`.
  struct TRunValue {
    bool stacked = false;
    uint32_t place = 0;
    uint32_t operand = 0;
    uint32_t keep = 0;
    uint32_t flip = 0;
    uint32_t add = 0;
  };
  struct TRunStep {
    char code;
    // The result is written into operand `target`'s element, and the
    // step's value is 1 (an assignment, which takes the operation before
    // it along).
    bool assigns;
    uint32_t target;
    uint32_t place;  // where the step's value goes
    TRunValue left;
    TRunValue right;
  };
  std::vector<TRunStep> runSteps;
  // The run is one step on operands alone, with no stack between steps.
  bool oneStep = false;

  // How a held form may be run by RunKeptIntegers, worked out once: not
  // at all (its parsing has effects to replay), as one operand, or as an
  // integer run (of one element, or general) when no text is wanted.
  enum TKeptRun : uint8_t { KeptNone, KeptOperand, KeptOneReference, KeptIntegers };
  TKeptRun keptRun = KeptNone;
  // Some variable operand of the integer run has a number index (taken one
  // level of nesting in, where it may run out).
  bool numberIndexed = false;

  // The elements the integer run found last, per operand (null for a
  // number), and what they were found under: the level, the folding mode
  // and the tables' stamps. While the snapshot holds, the names find the
  // same variables at the same places, with the same storages, extents and
  // lock words: the run takes the elements again after one test for the
  // whole form. With a local among them the snapshot is of all three lists
  // (kAll); with none, kOuterAt (a local of the level that could
  // hide a name has not been added).
  struct TKeptElements {
    int level = -1;  // -1: nothing kept
    // The deepest nesting the run may start at: its parentheses, and its
    // number indices taken one level in, must not run out of nesting.
    int nestingLimit = 0;
    bool foldMode = false;
    TStampSnapshot stamps;
    std::vector<TValueArrayInteger*> storages;
    std::vector<int32_t> elements;
  };
  mutable TKeptElements kept;

  void Clear() {
    single = false;
    parenDepth = 0;
    events.clear();
    operands.clear();
    postfix.clear();
    integerPath = false;
    assigned.clear();
    sameElement.clear();
    lockBits.clear();
    integerSteps.clear();
    integerReferences.clear();
    integerAliases.clear();
    sameVariable.clear();
    oneReference = false;
    runSteps.clear();
    oneStep = false;
    keptRun = KeptNone;
    numberIndexed = false;
    kept.level = -1;
  }
};

[[gnu::always_inline]] inline void TKivCalculation::FindOperand(const TFormOperand& operand, int level,
                                                                int& position, int& scope) {
  if (operand.memoLevel == level && operand.foldMode == SjisLowerCaseMode) {
    if (operand.memoScope == vsLocal ? LocalTable()->Holds(operand.memoPosition, operand.folded, level)
                                     : operand.memo.Holds(StampSources(level))) {
      position = operand.memoPosition;
      scope = operand.memoScope;
      return;
    }
  }
  FindOperandAgain(operand, level, position, scope);
}

struct TKivCalculation::TExprNode {
  enum Kind : uint8_t {
    Operand,   // a text of the pool
    Operator,  // an operator code standing where an operand was expected
    Join,      // left, right, operator: one reduced operation
    Empty,     // the postfix form of "()" or an unclosed parenthesis
  };
  Kind kind = Empty;
  char code = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  int left = -1;
  int right = -1;
};

struct TKivCalculation::TExprContext {
  struct TPostfixItem {
    bool isOperator;
    char code;
    uint32_t offset;
    uint32_t length;
  };

  std::string pool;
  std::vector<TExprNode> nodes;
  // One token list and one text per depth of parentheses (deques keep
  // references stable while deeper levels are added).
  std::deque<std::vector<int>> tokenLists;
  std::deque<std::string> parenTexts;
  int parenDepth = 0;
  std::vector<TPostfixItem> postfix;
  std::vector<int> walk;
  TValueStack stack;
  // The index pieces of a reference resolved at this depth.
  std::vector<std::string> indexPieces;
  // The form of an expression that is not kept (parsing ran out of nesting,
  // or the text is too long to keep).
  TExpressionForm scratchForm;
  // The integer run's variables and stack.
  std::vector<TValueArrayInteger*> integerStorages;
  std::vector<int32_t> integerElements;
  std::vector<int32_t> integerStack;

  std::vector<int>& TokenList(int depth) {
    while (static_cast<int>(tokenLists.size()) <= depth) tokenLists.emplace_back();
    return tokenLists[static_cast<size_t>(depth)];
  }
  std::string& ParenText(int depth) {
    while (static_cast<int>(parenTexts.size()) <= depth) parenTexts.emplace_back();
    return parenTexts[static_cast<size_t>(depth)];
  }
  std::string_view Text(const TExprNode& node) const {
    return std::string_view(pool).substr(node.offset, node.length);
  }
  // Nodes are built in place, field by field in one go.
  int AddNode(TExprNode::Kind kind, char code, uint32_t offset, uint32_t length, int left, int right) {
    TExprNode& node = nodes.emplace_back();
    node.kind = kind;
    node.code = code;
    node.offset = offset;
    node.length = length;
    node.left = left;
    node.right = right;
    return static_cast<int>(nodes.size()) - 1;
  }
  int AddOperand(size_t offset, size_t length) {
    return AddNode(TExprNode::Operand, 0, static_cast<uint32_t>(offset), static_cast<uint32_t>(length), -1,
                   -1);
  }
  int AddOperator(char code) { return AddNode(TExprNode::Operator, code, 0, 0, -1, -1); }
  int AddJoin(char code, int left, int right) { return AddNode(TExprNode::Join, code, 0, 0, left, right); }
  int AddEmpty() { return AddNode(TExprNode::Empty, 0, 0, 0, -1, -1); }
};

}  // namespace kiv
