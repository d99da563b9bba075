/*
 * Evaluates script expressions against three variable tables and carries out the declaring,
 * finding, reading, writing, stepping and removing of variables. EvaluateWithForm enters one
 * nesting level, takes the scratch context for its depth and picks a parsed form: one the caller
 * holds, one kept by text, or one parsed now. It then takes one of three paths: a single operand,
 * the integer-only run, or the full postfix run. Operands become TFormOperand records through
 * MakeOperand and are resolved lazily on the value stack, their text side kept as pieces until
 * MakeText writes it out. Names are looked up in the local table at the call level first, then in
 * the game and system tables at level 0; the nesting counter, evaluation depth and assignment flag
 * are shared by the nested evaluations that index expressions start.
 */
#include "engine/eval/KivCalculationLib.h"

#include <array>
#include <charconv>
#include <functional>

#include "engine/eval/KivCalculation_Context.h"
#include "engine/eval/KivNumberText.h"
#include "engine/eval/KivValueIndex.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_SjisScan.h"

namespace kiv {

namespace {

// The bytes whose presence makes a text an expression to parse rather than a single operand.
constexpr std::string_view kEvaluationCharacters = "()+-*/%&|^><=!";

// Marks the bytes of kEvaluationCharacters.
constexpr auto kIsEvaluationCharacter = [] {
  // Built once at compile time; indexing by unsigned char keeps bytes above 127 from becoming
  // negative indices.
  std::array<bool, 256> table{};
  for (char c : kEvaluationCharacters) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

}  // namespace

// True when an operator character or a parenthesis stands before the last
// character; otherwise the text is a single operand.
bool TKivCalculation::NeedsParsing(std::string_view text) {
  if (text.empty()) return false;
  // The last character is left out, so "x)" (head "x") counts as a single operand while "a+b"
  // (head "a+") is parsed.
  const std::string_view head = text.substr(0, text.size() - 1);
  // The scan gives the position of the first byte the predicate accepts; any position below the
  // head's length means an operator or parenthesis was found.
  return SjisScan(head, 0, [](char c, size_t) {
           return kIsEvaluationCharacter[static_cast<unsigned char>(c)];
         }) < head.size();
}

namespace {

// Position of the first of { " [ ( in a reference, or its length.
size_t NameEnd(std::string_view text) {
  return SjisScan(text, 0, [](char c, size_t) { return c == '{' || c == '"' || c == '[' || c == '('; });
}

// The longest part of a signed reference that is read.
constexpr size_t kMaxSignedReference = 255;

}  // namespace

// ---- value stack ---------------------------------------------------------------

// ---- construction and tables -------------------------------------------------------

TKivCalculation::TKivCalculation(const TValueObjectCallbacks& callbacks)
    : systemTable_(std::make_unique<TValue>(callbacks)),
      gameTable_(std::make_unique<TValue>(callbacks)),
      localTable_(std::make_unique<TValue>(callbacks)) {
  // With no overrides every scope points at its own table.
  SetTableOverrides(nullptr, nullptr, nullptr);
}

// Tables are freed locals first, system last (the reverse of creation).
TKivCalculation::~TKivCalculation() {
  localTable_.reset();
  gameTable_.reset();
  systemTable_.reset();
}

void TKivCalculation::SetTableOverrides(TValue* system, TValue* game, TValue* local) {
  // A null argument selects the own table; a given table is used in place of it but stays owned by
  // the caller.
  tables_[vsSystem] = system ? system : systemTable_.get();
  tables_[vsGame] = game ? game : gameTable_.get();
  tables_[vsLocal] = local ? local : localTable_.get();
}

void TKivCalculation::SetObjectCallbacks(const TValueObjectCallbacks& callbacks) {
  // Only the own tables get the callbacks, not any override installed with SetTableOverrides.
  systemTable_->SetCallbacks(callbacks);
  gameTable_->SetCallbacks(callbacks);
  localTable_->SetCallbacks(callbacks);
}

void TKivCalculation::SetCaching(bool on) {
  caching_ = on;
  // Kept forms are dropped on every switch, so a form kept in one mode is never used after the
  // switch.
  forms_.clear();
}

void TKivCalculation::SetErrorReporting(bool on) {
  reportErrors_ = on;
  // Unlike SetObjectCallbacks, this reaches the tables in use, overrides included.
  SystemTable()->ReportErrors = on;
  GameTable()->ReportErrors = on;
  LocalTable()->ReportErrors = on;
}

void TKivCalculation::ReportError(std::string_view message, std::string_view detail) {
  // After a nesting overflow the evaluation unwinds quietly: one line only.
  if (!reportErrors_ || nestingFailed_) return;
  // Message and detail are joined with no separator between them.
  std::string line(message);
  line += detail;
  LogError(line);
}

void TKivCalculation::NestingExhausted() {
  // Counted on every exhaustion; the report is made before the flag is set, because ReportError
  // stays silent once nestingFailed_ is true.
  ++nestingFailures_;
  if (!nestingFailed_) ReportError(calc_texts::kNestingTooDeep);
  nestingFailed_ = true;
}

TKivCalculation::TExprContext& TKivCalculation::AddContexts(int depth) {
  while (static_cast<int>(contexts_.size()) <= depth) contexts_.push_back(std::make_unique<TExprContext>());
  return *contexts_[static_cast<size_t>(depth)];
}

// ---- evaluation ----------------------------------------------------------------------

bool TKivCalculation::Evaluate(std::string_view expression, int level, TReturnValue& result) {
  // No held form, and the text side is wanted.
  return EvaluateWithForm(expression, level, result, nullptr, true);
}

bool TKivCalculation::EvaluateWithForm(std::string_view expression, int level, TReturnValue& result,
                                       TExpressionFormRef* held, bool wantText) {
  // Only the outermost evaluation clears the flag, so that an assignment is
  // still seen when an index is evaluated after it.
  if (nesting_ == 0) assignmentFlag_ = false;
  // A held form was made from a text that is not empty.
  if (!(held && *held) && TrimText(expression).empty()) {
    // Blank text succeeds with a cleared result, without entering nesting or taking a context.
    result.Clear();
    return true;
  }
  // The text may be the result's own: keep it for the messages.
  std::string own;
  const std::string& previous = result.StrValue;
  // std::less gives a defined order for pointers into unrelated buffers; the range runs one past
  // the end so a view at the string's terminator also counts. TakeResult swaps the result's text
  // away, which would pull the text out from under the view.
  if (std::less_equal<const char*>()(previous.data(), expression.data()) &&
      std::less<const char*>()(expression.data(), previous.data() + previous.size() + 1)) {
    own.assign(expression);
    expression = own;
  }
  // No context is taken and the depth is not raised on this failure.
  if (!EnterNesting()) {
    result.SetError();
    return false;
  }
  // This evaluation uses the context at `depth`; evaluations nested inside it, such as index
  // expressions, use depth + 1 and above.
  const int depth = evalDepth_++;
  TExprContext& context = ContextAt(depth);

  // A kept form stands for parsing the text again when parsing would not
  // run out of nesting here: its effects are replayed in their order.
  const TExpressionForm* form = held && *held ? held->get() : nullptr;
  if (!form) {
    // The cap is enforced only at the outermost depth, where no form can be in use; with 4096 kept
    // forms all are dropped before the lookup.
    if (depth == 0 && forms_.size() >= kMaxKeptForms) forms_.clear();
    // The transparent hash and equal_to<> allow a lookup by string_view without building a
    // std::string.
    const auto it = forms_.find(expression);
    if (it != forms_.end()) {
      form = it->second.get();
      if (held) *held = it->second;
    }
  }
  // For example, with nesting_ at 150 and a parenDepth of 60 the sum is 210, above 200, so the
  // text is parsed again and runs out of nesting just as a first parse would.
  if (form && nesting_ + form->parenDepth <= kMaxNesting) {
    if (!form->events.empty()) ReplayEvents(*form, level);
  } else
    form = &ParseForm(expression, level, context, held);

  TValueStack& stack = context.stack;
  // Three paths: a lone operand is resolved directly; a form on the integer path, when no text is
  // wanted, tries RunIntegers, which does nothing when it returns false and so lets the full
  // postfix run take over; anything else goes through RunPostfix, which must leave exactly one
  // value.
  if (form->single) {
    stack.Clear();
    stack.Push().pending = &form->operands[0];
    TakeResult(stack.Top(), level, result, wantText);
    if (result.IsError()) ReportError(calc_texts::kUndefinedVariable, expression);
  } else if (!wantText && form->integerPath && !nestingFailed_ &&
             RunIntegers(*form, level, context, result)) {
    // Integers alone: no message, no text.
  } else if (nestingFailed_ || !RunPostfix(*form, level, context) || stack.Count() != 1) {
    ReportError(calc_texts::kMalformedExpression);
    result.SetError();
  } else {
    TakeResult(stack.Top(), level, result, wantText);
    if (result.IsError()) ReportError(calc_texts::kEvaluationError);
  }
  // The stack is emptied, the depth restored and nesting left in that order; leaving the outermost
  // level also clears nestingFailed_ for the next evaluation.
  stack.Clear();
  --evalDepth_;
  LeaveNesting();
  return !result.IsError();
}

void TKivCalculation::TakeResult(TValueStack::TSlot& slot, int level, TReturnValue& result, bool wantText) {
  // A pending operand is looked up only now, when its value is taken.
  ResolveSlot(slot, level);
  if (wantText)
    TValueStack::MakeText(slot);
  else
    TValueStack::DropText(slot);
  // Type and integer are copied in both cases; only the text side depends on wantText.
  result.ValueType = slot.value.ValueType;
  result.IntValue = slot.value.IntValue;
  // The result's old text goes to the slot, whose capacity is kept.
  if (wantText)
    result.StrValue.swap(slot.value.StrValue);
  else
    result.StrValue.clear();
}

bool TKivCalculation::SameValue(const TReturnValue& left, const TReturnValue& right) {
  // The left side's type decides: an integer on the left compares against the right's integer side
  // even when the right is text.
  if (left.ValueType == svtInteger) return left.IntValue == right.IntValue;
  return SjisSameText(left.StrValue, right.StrValue);
}

bool TKivCalculation::GetVariableValue(std::string_view text, int level, TReturnValue& result) {
  text = TrimText(text);
  if (text.empty()) {
    result.Clear();
    return true;
  }
  // Made into a name record so that Resolve looks it up like any operand text.
  result.Set(svtName, 0, text);
  Resolve(result, level);
  return !result.IsError();
}

void TKivCalculation::Resolve(TReturnValue& value, int level) {
  // Records that are not names, and empty names, are left as they are.
  if (value.ValueType != svtName || value.StrValue.empty()) return;
  TFormOperand operand;
  MakeOperand(value.StrValue, operand);
  TValueStack::TSlot slot;
  // The slot points at the local operand; TakeResult resolves it and writes the text out before
  // the operand goes out of scope.
  slot.pending = &operand;
  TakeResult(slot, level, value, true);
}

// ---- operands --------------------------------------------------------------------

void TKivCalculation::MakeOperand(std::string_view text, TFormOperand& operand) {
  operand.text.assign(text);
  // The text must not be empty: only non-empty names reach it from Resolve.
  const char first = text[0];
  if (first == '"') {
    // A string literal: the text up to the next quote, no escapes.
    operand.kind = TFormOperand::StringLiteral;
    const std::string_view content = ExtractBracketContent(text, '"', '"');
    // The integer side of a string literal is its content read by DecimalToIntDef with 0 as the
    // default.
    operand.literal.Set(svtString, DecimalToIntDef(content, 0), content);
    return;
  }
  // Only a possible number is tried here; "-x", for instance, fails as a number and falls through
  // to become a reference with sign '-'.
  if (first == '$' || first == '-' || first == '+' || (first >= '0' && first <= '9')) {
    int64_t number;
    if (ParseNumberLiteral(text, number)) {
      // The text side keeps the literal as written ("$10" stays "$10").
      operand.kind = TFormOperand::NumberLiteral;
      // Only the low 32 bits are kept, so 4294967297 becomes 1.
      operand.literal.Set(svtInteger, static_cast<int32_t>(static_cast<uint32_t>(number)), text);
      return;
    }
  }
  operand.kind = TFormOperand::Reference;
  std::string_view content;
  SplitReference(text, operand.sign, operand.name, content, operand.indexed);
  operand.foldMode = SjisLowerCaseMode;
  // The name is folded and hashed at level 0 once; foldMode records the folding mode so that a
  // later change can be detected at lookup.
  operand.folded = SjisLowerCase(operand.name);
  operand.hash0 = TValueIndex::Hash(0, operand.folded);
  if (!operand.indexed) return;
  // The index texts in slot order: the last written index goes to slot 0.
  std::vector<std::string> pieces;
  // For "a[1,2,3]" the pieces are "1","2","3" and slot 0 takes "3", slot 1 "2", slot 2 "1"; with
  // five pieces only the last four are kept.
  SplitArguments(content, ',', 0, pieces);
  const size_t count = pieces.size();
  // Starts true; any index that is neither empty nor a plain number clears it.
  operand.constantIndexed = true;
  for (size_t k = 0; k < count && k < 4; ++k) {
    std::string& piece = pieces[count - 1 - k];
    int64_t number = 0;
    TFormOperand::IndexKind kind = TFormOperand::IndexOther;
    if (piece.empty())
      kind = TFormOperand::IndexEmpty;
    else if (!NeedsParsing(piece) && ParseNumberLiteral(piece, number))
      kind = TFormOperand::IndexNumber;
    if (kind == TFormOperand::IndexOther) operand.constantIndexed = false;
    if (kind == TFormOperand::IndexNumber) operand.numberIndexed = true;
    // An empty index leaves number at 0, so its constant slot holds 0.
    operand.constantIndex[k] = static_cast<int32_t>(static_cast<uint32_t>(number));
    operand.indexKinds.push_back(kind);
    operand.indexTexts.push_back(std::move(piece));
  }
}

void TKivCalculation::ResolveSlot(TValueStack::TSlot& slot, int level) {
  // An already resolved slot is left alone; clearing pending first means it is never resolved
  // twice.
  if (!slot.pending) return;
  const TFormOperand& operand = *slot.pending;
  slot.pending = nullptr;
  ResolveOperand(operand, level, slot);
}

void TKivCalculation::ResolveOperand(const TFormOperand& operand, int level, TValueStack::TSlot& slot) {
  TReturnValue& value = slot.value;
  slot.pieceCount = 0;
  if (operand.kind != TFormOperand::Reference) {
    value.ValueType = operand.literal.ValueType;
    value.IntValue = operand.literal.IntValue;
    // The text piece points into the operand's literal, so the operand must outlive the slot until
    // MakeText or DropText runs.
    slot.pieces[0] = {&operand.literal.StrValue, 0};
    slot.pieceCount = 1;
    return;
  }
  TIndexSlots index{0, 0, 0, 0};
  // Indices are worked out before the name is looked up, and may start nested evaluations.
  if (operand.indexed) OperandIndex(operand, level, index);
  int position, scope;
  FindOperand(operand, level, position, scope);
  // A nested index evaluation ran out of nesting: the slot fails without a second,
  // undefined-variable report.
  if (nestingFailed_) {
    value.SetError();
    return;
  }
  if (scope == vsNotFound) {
    ReportError(calc_texts::kUndefinedVariable, operand.text);
    value.SetError();
    return;
  }
  value.Clear();
  // An integer's digits are made only when its text is wanted.
  if (Table(scope)->ReadValue(position, index, false, value, false) && value.ValueType == svtInteger) {
    slot.pieces[0] = {nullptr, value.IntValue};
    slot.pieceCount = 1;
  }
  // The sign acts on integers only, through unsigned arithmetic: '-' negates with wraparound
  // (INT32_MIN stays INT32_MIN), and '^' inverts the bits (5 becomes -6).
  if (value.ValueType == svtInteger && operand.sign != 0 && operand.sign != '+') {
    const auto bits = static_cast<uint32_t>(value.IntValue);
    value.IntValue = static_cast<int32_t>(operand.sign == '-' ? 0u - bits : ~bits);
    slot.pieces[0] = {nullptr, value.IntValue};
    slot.pieceCount = 1;
  }
}

bool TKivCalculation::AssignOperand(const TFormOperand& operand, int level, TValueStack::TSlot& value) {
  TIndexSlots index{0, 0, 0, 0};
  if (operand.indexed) OperandIndex(operand, level, index);
  int position, scope;
  FindOperand(operand, level, position, scope);
  if (scope == vsNotFound) {
    ReportError(calc_texts::kUndefinedVariable, operand.text);
    return false;
  }
  TValue& table = *Table(scope);
  // An integer variable takes the integer side only.
  if (!table.HoldsIntegers(position)) TValueStack::MakeText(value);
  return table.WriteValueTaking(position, index, false, value.value);
}

void TValueStack::MakeText(TValueStack::TSlot& slot) {
  // Zero pieces means StrValue already holds the text side.
  if (slot.pieceCount == 0) return;
  std::string& text = slot.value.StrValue;
  text.clear();
  for (uint8_t i = 0; i < slot.pieceCount; ++i) {
    const TValueStack::TPiece& piece = slot.pieces[i];
    if (piece.text) {
      text += *piece.text;
    } else {
      // The longest int32 in decimal, "-2147483648", is 11 characters, well inside 16.
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, piece.number).ptr;
      text.append(digits, end);
    }
  }
  // The pieces are used up; from now on StrValue is the text side.
  slot.pieceCount = 0;
}

void TValueStack::DropText(TValueStack::TSlot& slot) {
  if (slot.pieceCount == 0) return;
  slot.value.StrValue.clear();
  slot.pieceCount = 0;
}

void TKivCalculation::OperandIndex(const TFormOperand& operand, int level, TIndexSlots& index) {
  // A number index gives its value unless its evaluation would run out of
  // nesting (which logs); an empty one gives 0 at any depth.
  if (operand.constantIndexed && (!operand.numberIndexed || nesting_ < kMaxNesting)) {
    // Each of those evaluations would clear the assignment flag outside an
    // evaluation.
    if (nesting_ == 0 && !operand.indexTexts.empty()) assignmentFlag_ = false;
    // Every index here is empty or numeric, so the slots written by MakeOperand serve as they are;
    // at the nesting limit a numeric index is instead evaluated so that the exhaustion is logged.
    index = operand.constantIndex;
    return;
  }
  // Some index is an expression: each is evaluated in turn as a nested evaluation, and only its
  // integer side is used.
  TReturnValue value;
  for (size_t k = 0; k < operand.indexTexts.size(); ++k) {
    Evaluate(operand.indexTexts[k], level, value);
    index[k] = value.IntValue;
  }
}

void TKivCalculation::FindOuter(std::string_view folded, uint32_t hash0, TOuterLookup& lookup, int& position,
                                int& scope) {
  // Level 0, because the outer tables are searched only at that level.
  const TStampSources sources = StampSources(0);
  // A search happens only when the snapshot no longer holds, and with caching off none holds.
  if (!lookup.stamps.Holds(sources)) {
    const TValue* game = GameTable();
    const TValue* system = SystemTable();
    // Game comes before system, so a name declared in both resolves to the game table.
    if ((lookup.position = game->IndexOfFolded(folded, hash0, 0)) >= 0)
      lookup.scope = vsGame;
    else if ((lookup.position = system->IndexOfFolded(folded, hash0, 0)) >= 0)
      lookup.scope = vsSystem;
    else
      lookup.scope = vsNotFound;
    lookup.stamps.Take(TStampSnapshot::kOuter, sources);
  }
  position = lookup.position;
  scope = lookup.scope;
}

void TKivCalculation::FindOperandAgain(const TFormOperand& operand, int level, int& position, int& scope) {
  const TValue* local = LocalTable();
  // The fold and hash made at parse time are only valid under the same folding mode.
  if (operand.foldMode != SjisLowerCaseMode) {
    // The folding mode changed since the operand was parsed.
    FindName(operand.name, level, position, scope);
    return;
  }
  // The local search uses the hash for this level.
  if ((position = local->IndexOfFolded(operand.folded, OperandHashAt(operand, level), level)) >= 0)
    scope = vsLocal;
  else
    FindOuter(operand.folded, operand.hash0, operand.outer, position, scope);
  // A local is checked where it was found (TValue::Holds); a name found
  // outside the locals, or nowhere, holds under the snapshot (with caching
  // off nothing is remembered).
  operand.memoLevel = caching_ ? level : -1;
  // The lookup is remembered under a snapshot taken at this level.
  operand.memo.Take(TStampSnapshot::kOuterAt, StampSources(level));
  operand.memoPosition = position;
  operand.memoScope = scope;
}

// ---- variable references ---------------------------------------------------------------

void TKivCalculation::SplitReference(std::string_view text, char& sign, std::string& name,
                                     std::string_view& indexContent, bool& indexed) {
  sign = 0;
  indexContent = {};
  indexed = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-' || text[0] == '^')) {
    sign = text[0];
    text = text.substr(1, kMaxSignedReference);
  }
  text = TrimText(text);
  // Trimmed before the test, so "a[1] " still counts as indexed; text without a trailing "]" is
  // all name.
  if (text.empty() || text.back() != ']') {
    name.assign(text);
    return;
  }
  // The name ends at the first of { " [ ( and is trimmed, so "arr [2]" gives "arr".
  name.assign(TrimText(text.substr(0, NameEnd(text))));
  indexContent = ExtractBracketContent(text, '[', ']');
  indexed = true;
}

void TKivCalculation::ParseVariableAddress(std::string_view text, int level, bool evaluateIndexes,
                                           TValueAdr& address) {
  // Slots are zeroed so that missing or unevaluated indices read 0.
  address.Index = {0, 0, 0, 0};
  std::string_view content;
  bool indexed;
  SplitReference(text, address.Sign, address.Name, content, indexed);
  if (indexed && evaluateIndexes) EvaluateIndexes(content, level, address.Index);
}

void TKivCalculation::EvaluateIndexes(std::string_view content, int level, TIndexSlots& index) {
  // The pieces live in the context of the evaluations they start, which use
  // every other part of it but this.
  std::vector<std::string>& pieces = ContextAt(evalDepth_).indexPieces;
  SplitArguments(content, ',', 0, pieces);
  const int count = static_cast<int>(pieces.size());
  TReturnValue value;
  // Same order as MakeOperand: the last written index goes to slot 0, and at most four are taken.
  for (int k = 0; k < count && k < 4; ++k) {
    Evaluate(pieces[static_cast<size_t>(count - 1 - k)], level, value);
    index[static_cast<size_t>(k)] = value.IntValue;
  }
}

void TKivCalculation::FindName(std::string_view name, int level, int& position, int& scope) {
  // First match wins, so a local hides a game or system variable of the same name.
  if ((position = LocalTable()->IndexOf(name, level)) >= 0) {
    scope = vsLocal;
  } else if ((position = GameTable()->IndexOf(name, 0)) >= 0) {
    scope = vsGame;
  } else if ((position = SystemTable()->IndexOf(name, 0)) >= 0) {
    scope = vsSystem;
  } else {
    scope = vsNotFound;
  }
}

void TKivCalculation::FindVariable(std::string_view reference, int level, int& position, int& scope) {
  TValueAdr address;
  // Indices are not evaluated: only the name is needed, and no nested evaluation runs.
  ParseVariableAddress(reference, level, false, address);
  FindName(address.Name, level, position, scope);
}

TVariableName::TVariableName(std::string_view name)
    : Name(name),
      Folded(SjisLowerCase(name)),
      Hash0(TValueIndex::Hash(0, Folded)),
      FoldMode(SjisLowerCaseMode) {}

uint32_t TVariableName::HashAt(int level) const {
  // Level 0 uses the precomputed hash; any other level is cached one at a time, so alternating
  // between two levels hashes again on every call.
  if (level == 0) return Hash0;
  if (hashLevel_ != level) {
    hashAtLevel_ = TValueIndex::Hash(static_cast<uint16_t>(level), Folded);
    hashLevel_ = level;
  }
  return hashAtLevel_;
}

void TKivCalculation::FindVariable(const TVariableName& name, int level, int& position, int& scope) {
  // When the folding mode has changed, the stored fold is stale, so the unfolded name is searched.
  if (name.FoldMode != SjisLowerCaseMode) {
    FindName(name.Name, level, position, scope);
    return;
  }
  // Same order as FindName: local at the level, then game and system through the remembered outer
  // lookup.
  if ((position = LocalTable()->IndexOfFolded(name.Folded, name.HashAt(level), level)) >= 0)
    scope = vsLocal;
  else
    FindOuter(name.Folded, name.Hash0, name.Outer, position, scope);
}

int TKivCalculation::VariableExists(std::string_view reference, int level) {
  int position, scope;
  FindVariable(reference, level, position, scope);
  // vsNotFound is 0, so the result also works as a truth value.
  return scope;
}

// ---- variable operations ------------------------------------------------------------------

TValue* TKivCalculation::FindDeclaredVariable(std::string_view reference, int level, TValueAdr& address,
                                              int& position) {
  // Indices are evaluated before the lookup, so their effects happen even when the name turns out
  // undeclared.
  ParseVariableAddress(reference, level, true, address);
  int scope;
  FindName(address.Name, level, position, scope);
  if (scope == vsNotFound) {
    ReportError(calc_texts::kUndefinedVariable, reference);
    return nullptr;
  }
  return Table(scope);
}

bool TKivCalculation::SetVariable(std::string_view reference, int level, const TReturnValue& value) {
  TValueAdr address;
  int position;
  TValue* table = FindDeclaredVariable(reference, level, address, position);
  return table && table->WriteValue(position, address.Index, false, value);
}

bool TKivCalculation::SetIntVariable(std::string_view reference, int level, int32_t value) {
  return SetVariable(reference, level, TReturnValue::Int(value));
}

bool TKivCalculation::StepVariable(std::string_view reference, int level, int32_t delta) {
  TValueAdr address;
  int position;
  TValue* table = FindDeclaredVariable(reference, level, address, position);
  if (!table) return false;
  TReturnValue value;
  // A variable that cannot be read is not written either.
  if (!table->ReadValue(position, address.Index, false, value)) return false;
  // Added through uint32_t to wrap instead of overflowing: 2147483647 + 1 gives -2147483648.
  value.IntValue = static_cast<int32_t>(static_cast<uint32_t>(value.IntValue) + static_cast<uint32_t>(delta));
  return table->WriteValue(position, address.Index, false, value);
}

bool TKivCalculation::DeclareVariable(std::string_view reference, std::string_view typeName, bool noObjects,
                                      uint16_t lockWord, int scope, uint8_t valueType, int level) {
  if (TrimText(reference).empty()) return false;
  TValueAdr address;
  ParseVariableAddress(reference, level, true, address);
  int position, found;
  FindName(address.Name, level, position, found);
  // Any visible variable of that name blocks the declaration, for instance a local whose name a
  // game variable already uses.
  if (found != vsNotFound) return false;
  TValue* table = Table(scope);
  // Table gives null for a scope outside 0 to 3, and tables_[0] is never set, so scope 0 also
  // fails here.
  if (!table) return false;
  // Only locals are bound to a call level; system and game variables live at level 0.
  const int declaredLevel = scope == vsLocal ? level : 0;
  return table->Declare(address.Name, typeName, noObjects, lockWord, valueType, declaredLevel,
                        address.Index[0], address.Index[1], address.Index[2], address.Index[3]);
}

bool TKivCalculation::RemoveVariable(std::string_view name, int level) {
  TValueAdr address;
  ParseVariableAddress(name, level, false, address);
  int position, scope;
  FindName(address.Name, level, position, scope);
  if (scope == vsNotFound) return false;
  // Removes at the level of the scope it was found in; an unknown name fails quietly, without a
  // report.
  return Table(scope)->Remove(address.Name, scope == vsLocal ? level : 0, false);
}

bool TKivCalculation::InitVariable(std::string_view name, int level) {
  TValueAdr address;
  ParseVariableAddress(name, level, false, address);
  int position, scope;
  FindName(address.Name, level, position, scope);
  if (scope == vsNotFound) {
    // Unlike RemoveVariable, an unknown name is reported here.
    ReportError(calc_texts::kNotDeclared, name);
    return false;
  }
  return Table(scope)->InitVariable(address.Name, scope == vsLocal ? level : 0, false);
}

}  // namespace kiv
