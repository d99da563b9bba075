// The expression evaluator of a script thread (`TKivCalculation`). It owns
// the thread's three variable tables (system, game, local), evaluates the
// expressions that statements and commands take as arguments, and declares,
// finds, reads, writes, steps and removes variables.
//
// An expression is tokenised (operators become two-character codes, "*"
// followed by one character), reordered into postfix by precedence level
// (1 binds tightest, left to right within a level) and run on a value stack.
// Every result carries an integer and a text side by side.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/eval/KivReturnValue.h"
#include "engine/eval/KivTableStamps.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivSplitArguments.h"

namespace kiv {

// Where a variable was found.
enum VariableScope : int {
  vsNotFound = 0,
  vsSystem = 1,
  vsGame = 2,
  vsLocal = 3,
};

struct TFormOperand;
struct TExpressionForm;

// The parsed form of an expression text (KivCalculation_Context.h). The
// evaluator keeps one per text it evaluates; a caller that evaluates one
// text again and again (an argument of a script line) may hold it, which
// saves even looking the text up.
using TExpressionFormRef = std::shared_ptr<const TExpressionForm>;

// The evaluation stack: popping an empty stack yields an error record. An
// operand is pushed as a reference to its parsed form and resolved when an
// operator (or the end of the evaluation) takes it.
class TValueStack {
 public:
  // One piece of a text side not yet written out: an operand's literal
  // text, or (text null) the decimal digits of a number.
  struct TPiece {
    const std::string* text;
    int32_t number;
  };
  static constexpr uint8_t kMaxPieces = 4;

  struct TSlot {
    TReturnValue value;
    const TFormOperand* pending = nullptr;  // not resolved yet
    // The text side while it is kept as pieces (most results of integer
    // work never need theirs): their concatenation. 0: value.StrValue
    // holds the text side.
    uint8_t pieceCount = 0;
    std::array<TPiece, kMaxPieces> pieces;
  };

  TValueStack() { items_.resize(8); }
  int Count() const { return count_; }
  void Clear() { count_ = 0; }
  // A slot on top of the stack, to be filled by the caller (its text keeps
  // its capacity between evaluations).
  TSlot& Push() {
    if (count_ == static_cast<int>(items_.size())) items_.resize(items_.size() * 2);
    TSlot& slot = items_[static_cast<size_t>(count_++)];
    slot.pending = nullptr;
    slot.pieceCount = 0;
    return slot;
  }
  TSlot& Top(int fromTop = 0) { return items_[static_cast<size_t>(count_ - 1 - fromTop)]; }
  void Drop() { --count_; }

  // Writes out a slot's text side kept as pieces (or drops it).
  static void MakeText(TSlot& slot);
  static void DropText(TSlot& slot);

 private:
  std::vector<TSlot> items_;
  int count_ = 0;
};

// Where a name was found outside the local table (game, then system
// table), valid while both tables show the stamps it was found under: the
// locals change with every call, the other tables seldom.
struct TOuterLookup {
  TStampSnapshot stamps;  // kOuter
  int position = -1;
  int scope = 0;  // vsGame, vsSystem or vsNotFound
};

// A variable name that is looked up again and again (a statement's own
// fixed name): folded once, with its hash at level 0.
struct TVariableName {
  explicit TVariableName(std::string_view name);
  std::string Name;
  std::string Folded;
  uint32_t Hash0 = 0;
  bool FoldMode = false;  // the folding mode it was folded in
  // The index hash at a level: computed once per level asked for.
  uint32_t HashAt(int level) const;
  mutable TOuterLookup Outer;

 private:
  mutable int hashLevel_ = -1;
  mutable uint32_t hashAtLevel_ = 0;
};

class TKivCalculation {
 public:
  // Parentheses and indices nested deeper than this (counted together) make
  // the expression fail with one logged line.
  static constexpr int kMaxNesting = 200;
  // Parsed forms kept by text: at most this many (all are dropped when
  // more come), and only of texts up to this length.
  static constexpr size_t kMaxKeptForms = 4096;
  static constexpr size_t kMaxKeptFormText = 1024;

  // True when an operator character or a parenthesis stands before the last
  // character; otherwise the text is a single operand.
  static bool NeedsParsing(std::string_view text);
  // A variable reference taken apart: a leading "+", "-" or "^" is the sign
  // (the rest is cut to 255 bytes), the name, and for a reference ending
  // in "]" the content of its first bracket pair.
  static void SplitReference(std::string_view text, char& sign, std::string& name,
                             std::string_view& indexContent, bool& indexed);

  // The callbacks reach the script objects of object variables; the script
  // thread passes them here or installs them later with SetObjectCallbacks.
  explicit TKivCalculation(const TValueObjectCallbacks& callbacks = {});
  virtual ~TKivCalculation();
  TKivCalculation(const TKivCalculation&) = delete;
  TKivCalculation& operator=(const TKivCalculation&) = delete;

  // Evaluates at the call level `level` (the routine depth, which selects the
  // visible locals). False when the result is an error (type 4).
  bool Evaluate(std::string_view expression, int level, TReturnValue& result);
  // The same, with the parsed form of the text held by the caller: empty at
  // first, filled by the first evaluation. The text must stay the same.
  // Without `wantText` the result's text side is left empty, for a caller
  // that looks only at its type and integer (a condition): making the text
  // of a result costs more than most integer work.
  bool Evaluate(std::string_view expression, int level, TReturnValue& result, TExpressionFormRef& form,
                bool wantText = true) {
    if (form && RunKeptIntegers(*form, level, result, wantText)) return true;
    return EvaluateWithForm(expression, level, result, &form, wantText);
  }
  // A held form run for its effects and its integer value alone (a \cal
  // argument, a loop's step and condition): true, with `value` set, when
  // the form went straight to its kept integer run, which cannot fail;
  // false, having done nothing, when it must be evaluated (Evaluate). A
  // null form is never run.
  bool RunHeld(const TExpressionForm* form, int level, int32_t& value);
  // Drops the parsed forms kept by text (they are made again as texts are
  // evaluated); forms a caller holds stay valid.
  void ForgetForms() { forms_.clear(); }
  // The "==" rule: integers when the left is an integer, else the texts
  // without regard to case. Neither may be an error.
  static bool SameValue(const TReturnValue& left, const TReturnValue& right);
  // The value of one operand: a number, a string literal or a variable
  // reference with indices.
  bool GetVariableValue(std::string_view text, int level, TReturnValue& result);

  bool SetVariable(std::string_view reference, int level, const TReturnValue& value);
  bool SetIntVariable(std::string_view reference, int level, int32_t value);
  // Declares in scope 1 (system), 2 (game) or 3 (local, at `level`); false
  // for an empty text, a name visible in any scope or another scope.
  bool DeclareVariable(std::string_view reference, std::string_view typeName, bool noObjects,
                       uint16_t lockWord, int scope, uint8_t valueType, int level);
  bool RemoveVariable(std::string_view name, int level);
  bool InitVariable(std::string_view name, int level);
  // Adds `delta` to the integer side of the variable and writes it back.
  bool StepVariable(std::string_view reference, int level, int32_t delta);
  // Finds the name of the reference (indices are not evaluated): the local
  // table at `level`, then the game and the system table at level 0.
  void FindVariable(std::string_view reference, int level, int& position, int& scope);
  void FindVariable(const TVariableName& name, int level, int& position, int& scope);
  int VariableExists(std::string_view reference, int level);

  // Splits a reference into sign, name and up to four indices; with
  // `evaluateIndexes` the indices are evaluated at `level`.
  void ParseVariableAddress(std::string_view text, int level, bool evaluateIndexes, TValueAdr& address);

  TValue* SystemTable() const { return tables_[vsSystem]; }
  TValue* GameTable() const { return tables_[vsGame]; }
  TValue* LocalTable() const { return tables_[vsLocal]; }
  // Asked for by every operand: kept inline.
  TValue* Table(int scope) const {
    return static_cast<unsigned>(scope) <= vsLocal ? tables_[static_cast<unsigned>(scope)] : nullptr;
  }
  // Tables used in place of the own ones (not owned); null for the own one.
  void SetTableOverrides(TValue* system, TValue* game, TValue* local);

  // Installs the object callbacks in the three own tables, for variables
  // made from now on.
  void SetObjectCallbacks(const TValueObjectCallbacks& callbacks);

  // Switches the messages of the evaluator and of its current tables.
  void SetErrorReporting(bool on);
  bool ErrorReporting() const { return reportErrors_; }
  // With caching off nothing is kept between evaluations: no parsed form
  // (every text is parsed anew), no place of a name, no element. The
  // results, tables and messages are the same either way; the switch is
  // there to show that (the differential checks run both).
  void SetCaching(bool on);
  bool Caching() const { return caching_; }
  // The tables in use, at the level, for taking and checking stamp
  // snapshots; with caching off no snapshot taken holds.
  TStampSources StampSources(int level) const {
    return {tables_[vsLocal], tables_[vsGame], tables_[vsSystem], level, caching_};
  }
  // Set when the last evaluation performed an assignment.
  bool AssignmentFlag() const { return assignmentFlag_; }

 private:
  struct TExprContext;
  struct TExprNode;

  void ReportError(std::string_view message, std::string_view detail = {});
  // Enters one level of nesting; false (logged once per evaluation) when the
  // limit is reached.
  bool EnterNesting() {
    if (nesting_ >= kMaxNesting) {
      NestingExhausted();
      return false;
    }
    ++nesting_;
    return true;
  }
  void LeaveNesting() {
    if (--nesting_ == 0) nestingFailed_ = false;
  }
  void NestingExhausted();

  // Turns a type-3 record into its value (see GetVariableValue).
  void Resolve(TReturnValue& value, int level);
  void FindName(std::string_view name, int level, int& position, int& scope);
  // Parses a reference and finds its table; an undeclared name is reported.
  TValue* FindDeclaredVariable(std::string_view reference, int level, TValueAdr& address, int& position);
  void EvaluateIndexes(std::string_view content, int level, TIndexSlots& index);

  // The expression machinery (KivCalculation_Postfix.cpp).
  bool EvaluateWithForm(std::string_view expression, int level, TReturnValue& result,
                        TExpressionFormRef* held, bool wantText);
  // Parses the text, with its effects taking place as they are met, into a
  // form; a form that may be kept is kept under the text (and in `held`).
  const TExpressionForm& ParseForm(std::string_view expression, int level, TExprContext& context,
                                   TExpressionFormRef* held);
  void ReplayEvents(const TExpressionForm& form, int level);
  void Tokenise(std::string_view text, int level, TExprContext& context, std::vector<int>& tokens);
  int ReduceByPrecedence(std::vector<int>& tokens, int level, TExprContext& context);
  int ConvertParenthesised(int node, int level, TExprContext& context);
  void Flatten(int root, TExprContext& context);
  bool RunPostfix(const TExpressionForm& form, int level, TExprContext& context);
  // The postfix run on integers alone (TExpressionForm::integerPath); false,
  // having done nothing, when a variable is no integer open to it.
  bool RunIntegers(const TExpressionForm& form, int level, TExprContext& context, TReturnValue& result);
  // The integer storage of a variable operand with constant indices, and
  // in `element` its element, when the operand is found, may be used as
  // `lockBits` say and the element exists; null otherwise (the full run
  // reports it). The element found last is taken again while nothing it
  // was found under changed.
  TValueArrayInteger* IntegerOperand(const TFormOperand& operand, int level, uint16_t lockBits,
                                     int32_t& element);
  // IntegerOperand when the element must be found, which it keeps.
  TValueArrayInteger* FindIntegerOperand(const TFormOperand& operand, int level, uint16_t lockBits,
                                         int32_t& element);
  // The element the operand kept at the level, when the tables it was
  // kept under changed but it still holds, found without a search (and
  // kept under the new stamps); null otherwise.
  TValueArrayInteger* RecheckElement(const TFormOperand& operand, int level, uint16_t lockBits,
                                     int32_t& element);
  // The element the operand kept, while it holds; null otherwise.
  TValueArrayInteger* KeptElement(const TFormOperand& operand, int level, uint16_t lockBits,
                                  int32_t& element) const;
  // Keeps a found element and where its variable is (the caller sets the
  // stamps it holds under).
  static void KeepElement(const TFormOperand& operand, int level, uint16_t lockBits, int position, int scope,
                          TValueArrayInteger* storage, int32_t element);
  // IntegerOperand for an operand naming the variable an earlier operand
  // `found` of the same run has just found.
  TValueArrayInteger* IntegerOperandBeside(const TFormOperand& operand, const TFormOperand& found, int level,
                                           uint16_t lockBits, int32_t& element);
  // RunIntegers for a held form of integers alone, as the full evaluation
  // would start it.
  bool RunKeptForm(const TExpressionForm& form, int level, TReturnValue& result);
  // True when the elements a short form's integer run kept (TExpressionForm::
  // kept) are still those its names stand for at the level, and the
  // nesting lets the run start.
  bool KeptElementsHold(const TExpressionForm& form, int level) const;
  // Keeps for the form the elements its integer run has just found:
  // `found(i, storage, element)` gives those of variable operand i.
  template <class TFound>
  void KeepElements(const TExpressionForm& form, int level, TFound&& found) const;
  // The integer run of a form on its elements found (per operand; a stack
  // of at least as many values as the form has items): its value.
  int32_t RunOnElements(const TExpressionForm& form, TValueArrayInteger* const* storages,
                        const int32_t* elements, int32_t* stack);
  // The run of a short held form on the elements it kept, while they hold
  // and nesting allows it: true with its value, else false having done
  // nothing.
  bool RunKeptElements(const TExpressionForm& form, int level, int32_t& value);
  // The common cases of a kept line, run without the text's checks: a
  // number or an integer variable alone, and a held form of integers alone
  // whose result text nobody wants. False, with no trace left, when the
  // full evaluation must take it.
  bool RunKeptIntegers(const TExpressionForm& form, int level, TReturnValue& result, bool wantText);
  // RunKeptIntegers for a form of one operand: a number, or an integer
  // variable that may be read, with constant indices (its text too).
  bool RunKeptOperand(const TFormOperand& operand, int level, TReturnValue& result, bool wantText);
  // Decides whether a parsed form may take the integer run.
  static void FindIntegerPath(TExpressionForm& form);
  // Lays out the integer run's steps of such a form.
  static void MakeRunSteps(TExpressionForm& form);
  bool ApplyOperator(char code, TValueStack::TSlot& left, TValueStack::TSlot& right, int level);
  TExprContext& ContextAt(int depth) {
    if (depth < static_cast<int>(contexts_.size())) return *contexts_[static_cast<size_t>(depth)];
    return AddContexts(depth);
  }
  TExprContext& AddContexts(int depth);

  // Operands (KivCalculationLib.cpp).
  static void MakeOperand(std::string_view text, TFormOperand& operand);
  void ResolveSlot(TValueStack::TSlot& slot, int level);
  // The value of an operand, as Resolve gives it for its text (the text
  // side of a literal or an integer kept as a piece).
  void ResolveOperand(const TFormOperand& operand, int level, TValueStack::TSlot& slot);
  // Writes a value into the variable an operand names (SetVariable); the
  // value's text goes with it.
  bool AssignOperand(const TFormOperand& operand, int level, TValueStack::TSlot& value);
  // The result of an evaluation from its last slot.
  void TakeResult(TValueStack::TSlot& slot, int level, TReturnValue& result, bool wantText);
  void OperandIndex(const TFormOperand& operand, int level, TIndexSlots& index);
  // Where the operand's name is: remembered from the last time while the
  // tables and the level are the same (KivCalculation_Context.h), else
  // looked up again.
  inline void FindOperand(const TFormOperand& operand, int level, int& position, int& scope);
  void FindOperandAgain(const TFormOperand& operand, int level, int& position, int& scope);
  // The game and system tables' answer for a folded name, from `lookup`
  // while their stamps hold.
  void FindOuter(std::string_view folded, uint32_t hash0, TOuterLookup& lookup, int& position, int& scope);

  // Parsed forms by text. Replaced wholesale when it grows past its cap,
  // and only between evaluations, so a form in use is never freed.
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, TExpressionFormRef, TTextHash, std::equal_to<>> forms_;
  // While a text is parsed: its form, which collects the parsing effects,
  // and the nesting at which its evaluation started.
  TExpressionForm* parsing_ = nullptr;
  int parseBase_ = 0;
  int parseDeepest_ = 0;
  // How often nesting ran out (a parse that did is not kept).
  uint32_t nestingFailures_ = 0;

  bool reportErrors_ = true;
  bool caching_ = true;
  std::unique_ptr<TValue> systemTable_;
  std::unique_ptr<TValue> gameTable_;
  std::unique_ptr<TValue> localTable_;
  // The tables in use by scope (index 0 unused): the own ones or those put
  // in their place.
  std::array<TValue*, 4> tables_{};
  bool assignmentFlag_ = false;

  // Scratch space per depth of nested evaluation, kept between evaluations.
  std::vector<std::unique_ptr<TExprContext>> contexts_;
  int evalDepth_ = 0;
  int nesting_ = 0;
  bool nestingFailed_ = false;
};

}  // namespace kiv
