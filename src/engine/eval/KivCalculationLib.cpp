#include "engine/eval/KivCalculationLib.h"

#include <array>
#include <functional>

#include "engine/eval/KivCalculation_Context.h"
#include "engine/eval/KivNumberText.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_SjisScan.h"

namespace kiv {

namespace {

constexpr std::string_view kEvaluationCharacters = "()+-*/%&|^><=!";

// Marks the bytes of kEvaluationCharacters.
constexpr auto kIsEvaluationCharacter = [] {
  std::array<bool, 256> table{};
  for (char c : kEvaluationCharacters) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// True when an operator character or a parenthesis stands before the last
// character; otherwise the text is a single operand.
bool NeedsEvaluation(std::string_view text) {
  if (text.empty()) return false;
  const std::string_view head = text.substr(0, text.size() - 1);
  return SjisScan(head, 0, [](char c, size_t) {
           return kIsEvaluationCharacter[static_cast<unsigned char>(c)];
         }) < head.size();
}

// Position of the first of { " [ ( in a reference, or its length.
size_t NameEnd(std::string_view text) {
  return SjisScan(text, 0, [](char c, size_t) { return c == '{' || c == '"' || c == '[' || c == '('; });
}

// The longest part of a signed reference that is read.
constexpr size_t kMaxSignedReference = 255;

}  // namespace

// ---- value stack ---------------------------------------------------------------

TReturnValue& TValueStack::Push() {
  if (count_ == static_cast<int>(items_.size())) items_.resize(items_.size() * 2);
  return items_[static_cast<size_t>(count_++)];
}

void TValueStack::Pop(TReturnValue& value) {
  if (count_ == 0) {
    value.SetError();
    return;
  }
  value = std::move(items_[static_cast<size_t>(--count_)]);
}

// ---- construction and tables -------------------------------------------------------

TKivCalculation::TKivCalculation(const TValueObjectCallbacks& callbacks)
    : systemTable_(std::make_unique<TValue>(callbacks)),
      gameTable_(std::make_unique<TValue>(callbacks)),
      localTable_(std::make_unique<TValue>(callbacks)) {}

// Tables are freed locals first, system last (the reverse of creation).
TKivCalculation::~TKivCalculation() {
  localTable_.reset();
  gameTable_.reset();
  systemTable_.reset();
}

TValue* TKivCalculation::Table(int scope) const {
  switch (scope) {
    case vsSystem:
      return SystemTable();
    case vsGame:
      return GameTable();
    case vsLocal:
      return LocalTable();
    default:
      return nullptr;
  }
}

void TKivCalculation::SetTableOverrides(TValue* system, TValue* game, TValue* local) {
  systemOverride_ = system;
  gameOverride_ = game;
  localOverride_ = local;
}

void TKivCalculation::SetObjectCallbacks(const TValueObjectCallbacks& callbacks) {
  systemTable_->SetCallbacks(callbacks);
  gameTable_->SetCallbacks(callbacks);
  localTable_->SetCallbacks(callbacks);
}

void TKivCalculation::SetErrorReporting(bool on) {
  reportErrors_ = on;
  SystemTable()->ReportErrors = on;
  GameTable()->ReportErrors = on;
  LocalTable()->ReportErrors = on;
}

void TKivCalculation::ReportError(std::string_view message, std::string_view detail) {
  // After a nesting overflow the evaluation unwinds quietly: one line only.
  if (!reportErrors_ || nestingFailed_) return;
  std::string line(message);
  line += detail;
  LogError(line);
}

bool TKivCalculation::EnterNesting() {
  if (nesting_ >= kMaxNesting) {
    if (!nestingFailed_) ReportError(calc_texts::kNestingTooDeep);
    nestingFailed_ = true;
    return false;
  }
  ++nesting_;
  return true;
}

void TKivCalculation::LeaveNesting() {
  if (--nesting_ == 0) nestingFailed_ = false;
}

TKivCalculation::TExprContext& TKivCalculation::ContextAt(int depth) {
  while (static_cast<int>(contexts_.size()) <= depth) contexts_.push_back(std::make_unique<TExprContext>());
  return *contexts_[static_cast<size_t>(depth)];
}

// ---- evaluation ----------------------------------------------------------------------

bool TKivCalculation::Evaluate(std::string_view expression, int level, TReturnValue& result) {
  // Only the outermost evaluation clears the flag, so that an assignment is
  // still seen when an index is evaluated after it.
  if (nesting_ == 0) assignmentFlag_ = false;
  if (TrimText(expression).empty()) {
    result.Clear();
    return true;
  }
  if (!EnterNesting()) {
    result.SetError();
    return false;
  }
  const int depth = evalDepth_++;
  if (!NeedsEvaluation(expression)) {
    // The text may be the result's own: keep it for the message.
    std::string own;
    const std::string& previous = result.StrValue;
    if (std::less_equal<const char*>()(previous.data(), expression.data()) &&
        std::less<const char*>()(expression.data(), previous.data() + previous.size() + 1)) {
      own.assign(expression);
      expression = own;
    }
    result.Set(svtName, 0, TrimText(expression));
    Resolve(result, level);
    if (result.IsError()) ReportError(calc_texts::kUndefinedVariable, expression);
  } else {
    TExprContext& context = ContextAt(depth);
    context.pool.clear();
    context.nodes.clear();
    context.parenDepth = 0;
    std::vector<int>& tokens = context.TokenList(0);
    Tokenise(expression, level, context, tokens);
    const int root = ReduceByPrecedence(tokens, level, context);
    Flatten(root, context);
    if (nestingFailed_ || !RunPostfix(level, context) || context.stack.Count() != 1) {
      ReportError(calc_texts::kMalformedExpression);
      result.SetError();
    } else {
      context.stack.Pop(result);
      Resolve(result, level);
      if (result.IsError()) ReportError(calc_texts::kEvaluationError);
    }
  }
  --evalDepth_;
  LeaveNesting();
  return !result.IsError();
}

bool TKivCalculation::GetVariableValue(std::string_view text, int level, TReturnValue& result) {
  text = TrimText(text);
  if (text.empty()) {
    result.Clear();
    return true;
  }
  result.Set(svtName, 0, text);
  Resolve(result, level);
  return !result.IsError();
}

void TKivCalculation::Resolve(TReturnValue& value, int level) {
  if (value.ValueType != svtName || value.StrValue.empty()) return;
  std::string& text = value.StrValue;
  const char first = text[0];
  if (first == '"') {
    // A string literal: the text up to the next quote, no escapes.
    const std::string_view content = ExtractBracketContent(text, '"', '"');
    const size_t begin = content.empty() ? 0 : static_cast<size_t>(content.data() - text.data());
    const size_t length = content.size();
    text.erase(begin + length);
    text.erase(0, begin);
    value.ValueType = svtString;
    value.IntValue = DecimalToIntDef(text, 0);
    return;
  }
  if (first == '$' || first == '-' || first == '+' || (first >= '0' && first <= '9')) {
    int64_t number;
    if (ParseNumberLiteral(text, number)) {
      // The text side keeps the literal as written ("$10" stays "$10").
      value.ValueType = svtInteger;
      value.IntValue = static_cast<int32_t>(static_cast<uint32_t>(number));
      return;
    }
  }
  TValueAdr address;
  ParseVariableAddress(text, level, true, address);
  int position, scope;
  FindName(address.Name, level, position, scope);
  if (nestingFailed_) {
    value.SetError();
    return;
  }
  if (scope == vsNotFound) {
    ReportError(calc_texts::kUndefinedVariable, text);
    value.SetError();
    return;
  }
  value.Clear();
  Table(scope)->ReadValue(position, address.Index, false, value);
  if (value.ValueType == svtInteger && address.Sign != 0 && address.Sign != '+') {
    const auto bits = static_cast<uint32_t>(value.IntValue);
    value.IntValue = static_cast<int32_t>(address.Sign == '-' ? 0u - bits : ~bits);
    IntToDecimal(value.IntValue, value.StrValue);
  }
}

// ---- variable references ---------------------------------------------------------------

void TKivCalculation::ParseVariableAddress(std::string_view text, int level, bool evaluateIndexes,
                                           TValueAdr& address) {
  address.Name.clear();
  address.Index = {0, 0, 0, 0};
  address.Sign = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-' || text[0] == '^')) {
    address.Sign = text[0];
    text = text.substr(1, kMaxSignedReference);
  }
  text = TrimText(text);
  if (text.empty() || text.back() != ']') {
    address.Name.assign(text);
    return;
  }
  address.Name.assign(TrimText(text.substr(0, NameEnd(text))));
  if (evaluateIndexes) EvaluateIndexes(ExtractBracketContent(text, '[', ']'), level, address.Index);
}

void TKivCalculation::EvaluateIndexes(std::string_view content, int level, TIndexSlots& index) {
  // The pieces live in the context of the evaluations they start, which use
  // every other part of it but this.
  std::vector<std::string>& pieces = ContextAt(evalDepth_).indexPieces;
  SplitArguments(content, ',', 0, pieces);
  const int count = static_cast<int>(pieces.size());
  TReturnValue value;
  for (int k = 0; k < count && k < 4; ++k) {
    Evaluate(pieces[static_cast<size_t>(count - 1 - k)], level, value);
    index[static_cast<size_t>(k)] = value.IntValue;
  }
}

void TKivCalculation::FindName(std::string_view name, int level, int& position, int& scope) {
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
  ParseVariableAddress(reference, level, false, address);
  FindName(address.Name, level, position, scope);
}

int TKivCalculation::VariableExists(std::string_view reference, int level) {
  int position, scope;
  FindVariable(reference, level, position, scope);
  return scope;
}

// ---- variable operations ------------------------------------------------------------------

TValue* TKivCalculation::FindDeclaredVariable(std::string_view reference, int level, TValueAdr& address,
                                              int& position) {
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
  if (found != vsNotFound) return false;
  TValue* table = Table(scope);
  if (!table) return false;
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
  return Table(scope)->Remove(address.Name, scope == vsLocal ? level : 0, false);
}

bool TKivCalculation::InitVariable(std::string_view name, int level) {
  TValueAdr address;
  ParseVariableAddress(name, level, false, address);
  int position, scope;
  FindName(address.Name, level, position, scope);
  if (scope == vsNotFound) {
    ReportError(calc_texts::kNotDeclared, name);
    return false;
  }
  return Table(scope)->InitVariable(address.Name, scope == vsLocal ? level : 0, false);
}

}  // namespace kiv
