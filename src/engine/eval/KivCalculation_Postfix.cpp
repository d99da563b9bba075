// Parsing an expression into its form (tokenising, reduction by precedence,
// the postfix order), replaying a kept form, and the postfix run.
#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "engine/eval/KivCalculation_Context.h"
#include "engine/eval/KivNumberText.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/uMisc_SjisScan.h"

namespace kiv {

namespace {

// The code of a two-character operator, 0 when the pair is none.
char PairCode(char first, char second) {
  switch (first) {
    case '=':
      return second == '=' ? '0' : 0;
    case '!':
      return second == '=' ? '1' : 0;
    case '<':
      return second == '=' ? '4' : second == '<' ? '2' : 0;
    case '>':
      return second == '=' ? '5' : second == '>' ? '3' : 0;
    case '&':
      return second == '&' ? '6' : 0;
    case '|':
      return second == '|' ? '7' : 0;
    default:
      return 0;
  }
}

// One-character operators and their codes, side by side.
constexpr std::string_view kSingleOperators = "=></%&*+-^|";
constexpr std::string_view kSingleCodes = "hijbcea89fd";

// The same as a table indexed by byte: one load per character of the
// expression instead of a search.
constexpr auto kSingleCodeTable = [] {
  std::array<char, 256> table{};
  for (size_t i = 0; i < kSingleOperators.size(); ++i)
    table[static_cast<unsigned char>(kSingleOperators[i])] = kSingleCodes[i];
  return table;
}();

// Bytes that the tokeniser appends to an operand and nothing else: not
// blanks or control bytes, Shift-JIS lead bytes, quotes, brackets or any
// character that may begin an operator.
constexpr auto kPlainOperandByte = [] {
  std::array<bool, 256> table{};
  for (int byte = 33; byte < 256; ++byte)
    table[static_cast<size_t>(byte)] = !IsSjisLeadByte(static_cast<unsigned char>(byte));
  for (char c : std::string_view("\"()[]=<>/%&*+-^|!")) table[static_cast<unsigned char>(c)] = false;
  return table;
}();

// The code of a one-character operator, 0 for an operand character.
char SingleCode(char c) {
  return kSingleCodeTable[static_cast<unsigned char>(c)];
}

// The operator codes of each precedence level; level 1 binds tightest.
constexpr std::string_view kCodesByLevel[] = {"abc", "89", "23", "edf", "0145ij", "67", "h"};

constexpr auto kCodeLevels = [] {
  std::array<uint8_t, 128> levels{};
  for (size_t level = 0; level < std::size(kCodesByLevel); ++level)
    for (char code : kCodesByLevel[level])
      levels[static_cast<size_t>(code)] = static_cast<uint8_t>(level + 1);
  return levels;
}();

// Precedence level of an operator code, 0 for none.
int CodeLevel(char code) {
  const auto index = static_cast<unsigned char>(code);
  return index < kCodeLevels.size() ? kCodeLevels[index] : 0;
}

constexpr int kLevelCount = 7;

int32_t Wrap(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool IsComparison(char code) {
  return code == '0' || code == '1' || code == '4' || code == '5' || code == 'i' || code == 'j';
}

bool ComparisonHolds(char code, int order) {
  switch (code) {
    case '0':
      return order == 0;
    case '1':
      return order != 0;
    case '4':
      return order <= 0;
    case '5':
      return order >= 0;
    case 'i':
      return order > 0;
    default:  // 'j'
      return order < 0;
  }
}

// The integer side of a binary operation on two integers (assignment
// aside); false for a code that is no operator.
[[gnu::always_inline]] inline bool IntegerOperation(char code, int32_t a, int32_t b, int32_t& out) {
  switch (code) {
    case 'a':
      out = Wrap(int64_t{a} * b);
      return true;
    case 'b':
      // Division by 0 gives 0; the one overflow, smallest / -1, wraps.
      out = b == 0 ? 0 : (b == -1 ? Wrap(-int64_t{a}) : a / b);
      return true;
    case 'c':
      out = b == 0 || b == -1 ? 0 : a % b;
      return true;
    case '8':
      out = Wrap(int64_t{a} + b);
      return true;
    case '9':
      out = Wrap(int64_t{a} - b);
      return true;
    case '2':
      out = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
      return true;
    case '3':
      out = static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31));
      return true;
    case 'e':
      out = a & b;
      return true;
    case 'd':
      out = a | b;
      return true;
    case 'f':
      out = a ^ b;
      return true;
    case '6':
      out = a == 1 && b == 1 ? 1 : 0;
      return true;
    case '7':
      out = a == 1 || b == 1 ? 1 : 0;
      return true;
    case '0':
      out = a == b ? 1 : 0;
      return true;
    case '1':
      out = a != b ? 1 : 0;
      return true;
    case '4':
      out = a <= b ? 1 : 0;
      return true;
    case '5':
      out = a >= b ? 1 : 0;
      return true;
    case 'i':
      out = a > b ? 1 : 0;
      return true;
    case 'j':
      out = a < b ? 1 : 0;
      return true;
    default:
      return false;
  }
}

// The result of an integer run.
void IntegerResult(int32_t value, TReturnValue& result) {
  result.ValueType = svtInteger;
  result.IntValue = value;
  result.StrValue.clear();
}

// Runs one laid-out operator step and gives its value. `value` reads a
// source; an assigning step writes its result through `write` (the element
// the step names) and counts as 1.
template <class TValueOf, class TWrite>
[[gnu::always_inline]] inline int32_t RunStep(const TExpressionForm::TRunStep& step, TValueOf&& value,
                                              TWrite&& write, bool& assignmentFlag) {
  const int32_t left = value(step.left);
  int32_t out = 0;
  IntegerOperation(step.code, left, value(step.right), out);
  if (step.assigns) {
    write(step, out);
    assignmentFlag = true;
    out = 1;
  }
  return out;
}

// Runs a form's laid-out operator steps into `stack` and gives the result
// at its bottom.
template <class TValueOf, class TWrite>
[[gnu::always_inline]] inline int32_t RunSteps(const TExpressionForm& form, int32_t* stack, TValueOf&& value,
                                               TWrite&& write, bool& assignmentFlag) {
  for (const TExpressionForm::TRunStep& step : form.runSteps)
    stack[step.place] = RunStep(step, value, write, assignmentFlag);
  return stack[0];
}

}  // namespace

// ---- parsing into a form ---------------------------------------------------------

const TExpressionForm& TKivCalculation::ParseForm(std::string_view expression, int level,
                                                  TExprContext& context, TExpressionFormRef* held) {
  std::shared_ptr<TExpressionForm> kept;
  if (caching_ && expression.size() <= kMaxKeptFormText) kept = std::make_shared<TExpressionForm>();
  TExpressionForm& form = kept ? *kept : context.scratchForm;
  form.Clear();
  if (!NeedsParsing(expression)) {
    form.single = true;
    form.keptRun = TExpressionForm::KeptOperand;
    MakeOperand(TrimText(expression), form.operands.emplace_back());
  } else {
    // The parsing effects take place here, as they are met, and are written
    // down for replaying.
    TExpressionForm* const outerForm = parsing_;
    const int outerBase = parseBase_;
    const int outerDeepest = parseDeepest_;
    const uint32_t failuresBefore = nestingFailures_;
    parsing_ = &form;
    parseBase_ = nesting_;
    parseDeepest_ = nesting_;

    context.pool.clear();
    context.nodes.clear();
    context.parenDepth = 0;
    std::vector<int>& tokens = context.TokenList(0);
    Tokenise(expression, level, context, tokens);
    const int root = ReduceByPrecedence(tokens, level, context);
    Flatten(root, context);
    form.parenDepth = parseDeepest_ - parseBase_;
    for (const TExprContext::TPostfixItem& item : context.postfix) {
      if (item.isOperator) {
        form.postfix.push_back({true, item.code, 0});
        continue;
      }
      form.postfix.push_back({false, 0, static_cast<uint32_t>(form.operands.size())});
      MakeOperand(std::string_view(context.pool).substr(item.offset, item.length),
                  form.operands.emplace_back());
    }
    FindIntegerPath(form);
    if (form.events.empty() && form.integerPath)
      form.keptRun = form.oneReference ? TExpressionForm::KeptOneReference : TExpressionForm::KeptIntegers;
    parsing_ = outerForm;
    parseBase_ = outerBase;
    parseDeepest_ = outerDeepest;
    // A parse that ran out of nesting looks different at another depth: it
    // is used this once and not kept.
    if (nestingFailures_ != failuresBefore && kept) {
      context.scratchForm = std::move(form);
      kept.reset();
    }
  }
  if (!kept) return context.scratchForm;
  forms_.insert_or_assign(std::string(expression), kept);
  if (held) *held = kept;
  return *kept;
}

void TKivCalculation::FindIntegerPath(TExpressionForm& form) {
  form.integerPath = false;
  form.assigned.assign(form.operands.size(), 0);
  for (const TFormOperand& operand : form.operands)
    if (operand.kind == TFormOperand::StringLiteral || (operand.indexed && !operand.constantIndexed)) return;
  // The stack of the run, holding for each place the operand pushed there
  // (-1 for a result).
  std::vector<int> places;
  form.integerSteps.clear();
  for (const TExpressionForm::TItem& item : form.postfix) {
    if (!item.isOperator) {
      places.push_back(static_cast<int>(item.operand));
      continue;
    }
    if (places.size() < 2) return;
    const int right = places.back();
    places.pop_back();
    const int left = places.back();
    if (item.code == 'h') {
      if (left < 0 || form.operands[static_cast<size_t>(left)].kind != TFormOperand::Reference) return;
      form.assigned[static_cast<size_t>(left)] = 1;
    }
    form.integerSteps.push_back({item.code, left, right, static_cast<uint32_t>(places.size() - 1)});
    places.back() = -1;
  }
  form.integerPath = places.size() == 1;
  if (!form.integerPath) return;
  // "x = x + 1" names one element twice: it is found once (names written
  // alike find the same variable in any folding mode).
  const size_t count = form.operands.size();
  form.sameElement.assign(count, -1);
  form.lockBits.assign(count, 0);
  form.integerReferences.clear();
  form.integerAliases.clear();
  for (size_t i = 0; i < count; ++i) {
    const TFormOperand& operand = form.operands[i];
    if (operand.kind != TFormOperand::Reference) continue;
    const uint16_t bit = form.assigned[i] ? kLockWritable : kLockReadable;
    size_t first = i;
    for (size_t j = 0; j < i && first == i; ++j) {
      const TFormOperand& other = form.operands[j];
      if (other.kind == TFormOperand::Reference && form.sameElement[j] < 0 && other.name == operand.name &&
          other.indexed == operand.indexed && other.constantIndex == operand.constantIndex &&
          other.numberIndexed == operand.numberIndexed)
        first = j;
    }
    if (first != i) form.sameElement[i] = static_cast<int32_t>(first);
    form.lockBits[first] |= bit;
    (first != i ? form.integerAliases : form.integerReferences).push_back(static_cast<uint32_t>(i));
  }
  // "a[0] + a[1]" names one variable twice: it is looked up once.
  form.sameVariable.assign(count, -1);
  for (size_t k = 1; k < form.integerReferences.size(); ++k) {
    const uint32_t i = form.integerReferences[k];
    for (size_t m = 0; m < k; ++m) {
      const uint32_t j = form.integerReferences[m];
      if (form.sameVariable[j] < 0 && form.operands[j].name == form.operands[i].name) {
        form.sameVariable[i] = static_cast<int32_t>(j);
        break;
      }
    }
  }
  form.oneReference = form.integerReferences.size() == 1 && form.postfix.size() <= TExpressionForm::kShortRun;
  form.numberIndexed = std::any_of(form.integerReferences.begin(), form.integerReferences.end(),
                                   [&form](uint32_t i) { return form.operands[i].numberIndexed; });
  MakeRunSteps(form);
}

namespace {

// A value of the integer run: an operand (a variable's element with its
// sign, or a number) or, for -1, the result at stack place `place`.
TExpressionForm::TRunValue RunValue(const TExpressionForm& form, int32_t operandIndex, uint32_t place) {
  TExpressionForm::TRunValue value;
  if (operandIndex < 0) {
    value.stacked = true;
    value.place = place;
    return value;
  }
  value.operand = static_cast<uint32_t>(operandIndex);
  const TFormOperand& operand = form.operands[value.operand];
  if (operand.kind != TFormOperand::Reference) {
    value.add = static_cast<uint32_t>(operand.literal.IntValue);
    return value;
  }
  value.keep = ~0u;
  if (operand.sign == '-' || operand.sign == '^') value.flip = ~0u;
  if (operand.sign == '-') value.add = 1;
  return value;
}

// The number 0, which or'ed with a value leaves it as it is.
constexpr TExpressionForm::TRunValue kRunZero{};

}  // namespace

void TKivCalculation::MakeRunSteps(TExpressionForm& form) {
  auto& steps = form.runSteps;
  steps.clear();
  for (const TExpressionForm::TIntegerStep& step : form.integerSteps) {
    const uint32_t place = step.place;
    if (step.code != 'h') {
      steps.push_back({step.code, false, 0, place, RunValue(form, step.left, place),
                       RunValue(form, step.right, place + 1)});
      continue;
    }
    // An assignment of the operation just before it ("x = x + 1") is that
    // operation writing its result; any other assigns its value or'ed with 0.
    const auto target = static_cast<uint32_t>(step.left);
    if (step.right < 0 && !steps.empty() && !steps.back().assigns && steps.back().place == place + 1) {
      steps.back().assigns = true;
      steps.back().target = target;
      steps.back().place = place;
      continue;
    }
    steps.push_back({'d', true, target, place, RunValue(form, step.right, place + 1), kRunZero});
  }
  // No operator ("(x)"): the value is the operand's, or'ed with 0.
  if (steps.empty())
    steps.push_back(
        {'d', false, 0, 0, RunValue(form, static_cast<int32_t>(form.postfix[0].operand), 0), kRunZero});
  form.oneStep = steps.size() == 1 && !steps[0].left.stacked && !steps[0].right.stacked;
}

void TKivCalculation::ReplayEvents(const TExpressionForm& form, int level) {
  if (form.events.empty()) return;
  const int base = nesting_;
  for (const TFormEvent& event : form.events) {
    nesting_ = base + event.nesting;
    if (event.kind == TFormEvent::Step)
      StepVariable(event.operand, level, event.delta);
    else
      ReportError(calc_texts::kUnclosedBracket);
  }
  nesting_ = base;
}

// ---- tokenising -----------------------------------------------------------------

void TKivCalculation::Tokenise(std::string_view text, int level, TExprContext& context,
                               std::vector<int>& tokens) {
  tokens.clear();
  std::string& pool = context.pool;
  size_t pending = pool.size();  // the pending operand is pool[pending..]
  TSjisNesting nesting;          // strings and brackets; a string counts one
  bool operandExpected = true;

  auto endOperand = [&]() {
    if (pool.size() > pending) tokens.push_back(context.AddOperand(pending, pool.size() - pending));
    pending = pool.size();
  };
  auto addOperator = [&](char code) {
    endOperand();
    tokens.push_back(context.AddOperator(code));
    operandExpected = true;
  };
  auto append = [&](char c) {
    pool += c;
    operandExpected = false;
  };

  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (nesting.Depth() != 0) {
      // Inside brackets or a string everything belongs to the operand: find
      // where the nesting ends and take the whole span at once.
      const size_t closer = SjisScan(text, i, [&nesting](char c, size_t) {
        nesting.ExpressionStep(c);
        return nesting.Depth() == 0;
      });
      const size_t end = closer < n ? closer + 1 : n;
      pool.append(text, i, end - i);
      i = end;
      operandExpected = false;
      continue;
    }
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (IsSjisLeadByte(byte)) {
      const size_t size = SjisCharSize(text, i);
      pool.append(text, i, size);
      operandExpected = false;
      i += size;
      continue;
    }
    if (c == '"' || TSjisNesting::BracketStep(c) != 0) {
      nesting.ExpressionStep(c);
      append(c);
      ++i;
      continue;
    }
    if (byte < 33) {
      ++i;
      continue;
    }
    if (operandExpected && (c == '+' || c == '-' || c == '^')) {
      append(c);  // a sign starts the operand
      ++i;
      continue;
    }
    if (i + 1 < n) {
      const char next = text[i + 1];
      if (char code = PairCode(c, next)) {
        addOperator(code);
        i += 2;
        continue;
      }
      if ((c == '+' || c == '-') && next == c) {
        // x++ and x-- step the variable at once, while tokenising.
        const size_t start = pending;
        endOperand();
        const std::string_view operand = std::string_view(pool).substr(start);
        const int32_t delta = c == '+' ? 1 : -1;
        if (parsing_)
          parsing_->events.push_back({TFormEvent::Step, delta, nesting_ - parseBase_, std::string(operand)});
        StepVariable(operand, level, delta);
        operandExpected = false;
        i += 2;
        continue;
      }
    }
    if (char code = SingleCode(c)) {
      addOperator(code);
      ++i;
      continue;
    }
    // An operand character: take it with the plain ones after it at once.
    const size_t start = i++;
    while (i < n && kPlainOperandByte[static_cast<unsigned char>(text[i])]) ++i;
    pool.append(text, start, i - start);
    operandExpected = false;
  }
  endOperand();
  if (nesting.Depth() != 0) {
    if (parsing_) parsing_->events.push_back({TFormEvent::Unclosed, 0, nesting_ - parseBase_, {}});
    ReportError(calc_texts::kUnclosedBracket);
  }
}

// ---- reduction into postfix ---------------------------------------------------------

int TKivCalculation::ConvertParenthesised(int node, int level, TExprContext& context) {
  {
    const TExprNode& leaf = context.nodes[static_cast<size_t>(node)];
    if (leaf.kind != TExprNode::Operand || leaf.length == 0 || context.pool[leaf.offset] != '(') return node;
  }
  if (!EnterNesting()) return context.AddEmpty();
  parseDeepest_ = std::max(parseDeepest_, nesting_);
  const int depth = ++context.parenDepth;
  // The content is copied out of the pool, which grows while it is read.
  std::string& text = context.ParenText(depth);
  text.assign(ExtractBracketContent(context.Text(context.nodes[static_cast<size_t>(node)]), '(', ')'));
  std::vector<int>& tokens = context.TokenList(depth);
  Tokenise(text, level, context, tokens);
  const int result = ReduceByPrecedence(tokens, level, context);
  --context.parenDepth;
  LeaveNesting();
  return result;
}

int TKivCalculation::ReduceByPrecedence(std::vector<int>& tokens, int level, TExprContext& context) {
  if (tokens.empty()) return context.AddEmpty();
  if (tokens.size() == 1) return ConvertParenthesised(tokens[0], level, context);
  // Only the levels that occur need a pass.
  unsigned present = 0;
  for (int token : tokens) {
    const TExprNode& node = context.nodes[static_cast<size_t>(token)];
    if (node.kind == TExprNode::Operator) present |= 1u << CodeLevel(node.code);
  }
  for (int precedence = 1; precedence <= kLevelCount && tokens.size() > 1; ++precedence) {
    if (!(present & (1u << precedence))) continue;
    // One pass per level: an operator of the level joins the token before
    // it (already reduced) with the token after it, left to right.
    const size_t n = tokens.size();
    size_t kept = 0;
    size_t j = 0;
    while (j < n) {
      const int token = tokens[j];
      const TExprNode& node = context.nodes[static_cast<size_t>(token)];
      if (kept > 0 && j + 1 < n && node.kind == TExprNode::Operator && CodeLevel(node.code) == precedence) {
        const char code = node.code;
        const int left = ConvertParenthesised(tokens[kept - 1], level, context);
        const int right = ConvertParenthesised(tokens[j + 1], level, context);
        tokens[kept - 1] = context.AddJoin(code, left, right);
        j += 2;
      } else {
        tokens[kept++] = token;
        ++j;
      }
    }
    tokens.resize(kept);
  }
  // When operands and operators did not alternate, more than one token is
  // left; only the first counts.
  return tokens[0];
}

void TKivCalculation::Flatten(int root, TExprContext& context) {
  // Post-order without recursion: emit node, right, left from a stack and
  // reverse the result.
  auto& postfix = context.postfix;
  auto& walk = context.walk;
  postfix.clear();
  walk.clear();
  walk.push_back(root);
  while (!walk.empty()) {
    const TExprNode& node = context.nodes[static_cast<size_t>(walk.back())];
    walk.pop_back();
    switch (node.kind) {
      case TExprNode::Operand:
        postfix.push_back({false, 0, node.offset, node.length});
        break;
      case TExprNode::Operator:
        postfix.push_back({true, node.code, 0, 0});
        break;
      case TExprNode::Join:
        postfix.push_back({true, node.code, 0, 0});
        walk.push_back(node.left);
        walk.push_back(node.right);
        break;
      case TExprNode::Empty:
        break;
    }
  }
  std::reverse(postfix.begin(), postfix.end());
}

// ---- the postfix run ------------------------------------------------------------------

bool TKivCalculation::RunPostfix(const TExpressionForm& form, int level, TExprContext& context) {
  TValueStack& stack = context.stack;
  stack.Clear();
  for (const TExpressionForm::TItem& item : form.postfix) {
    if (!item.isOperator) {
      stack.Push().pending = &form.operands[item.operand];
      continue;
    }
    // An operator short of operands pops an error record and fails.
    if (stack.Count() < 2) return false;
    const bool ok = ApplyOperator(item.code, stack.Top(1), stack.Top(0), level);
    stack.Drop();
    if (!ok) return false;
  }
  return true;
}

namespace {

// The text "1" of an assignment's result.
const std::string kOneText = "1";

bool Fail(TValueStack::TSlot& slot) {
  slot.value.SetError();
  slot.pieceCount = 0;
  return false;
}

// The left's text followed by the right's: as pieces while both are pieces
// and they fit, else written out.
void JoinTexts(TValueStack::TSlot& left, TValueStack::TSlot& right) {
  if (left.pieceCount > 0 && right.pieceCount > 0 &&
      left.pieceCount + right.pieceCount <= TValueStack::kMaxPieces) {
    for (uint8_t i = 0; i < right.pieceCount; ++i) left.pieces[left.pieceCount++] = right.pieces[i];
    return;
  }
  TValueStack::MakeText(left);
  TValueStack::MakeText(right);
  left.value.StrValue += right.value.StrValue;
}

}  // namespace

bool TKivCalculation::ApplyOperator(char code, TValueStack::TSlot& leftSlot, TValueStack::TSlot& rightSlot,
                                    int level) {
  TReturnValue& left = leftSlot.value;
  TReturnValue& right = rightSlot.value;
  if (code == 'h') {
    // Assignment: the left side must still be a name, not a literal.
    ResolveSlot(rightSlot, level);
    const TFormOperand* target = leftSlot.pending;
    leftSlot.pending = nullptr;
    if (!target || target->kind != TFormOperand::Reference || right.IsError() ||
        !AssignOperand(*target, level, rightSlot))
      return Fail(leftSlot);
    assignmentFlag_ = true;
    left.ValueType = svtInteger;
    left.IntValue = 1;
    leftSlot.pieces[0] = {&kOneText, 0};
    leftSlot.pieceCount = 1;
    return true;
  }
  ResolveSlot(leftSlot, level);
  ResolveSlot(rightSlot, level);
  if (left.IsError() || right.IsError()) return Fail(leftSlot);
  // && and || take integers only; the comparisons of a left side that is no
  // integer compare the texts without regard to case.
  if ((code == '6' || code == '7') && (left.ValueType != svtInteger || right.ValueType != svtInteger))
    return Fail(leftSlot);
  if (IsComparison(code) && left.ValueType != svtInteger) {
    TValueStack::MakeText(leftSlot);
    TValueStack::MakeText(rightSlot);
    const int order = code == '0' || code == '1' ? (SameValue(left, right) ? 0 : 1)
                                                 : SjisCompareText(left.StrValue, right.StrValue);
    left.IntValue = ComparisonHolds(code, order) ? 1 : 0;
    left.ValueType = svtInteger;
    return true;
  }
  int32_t value;
  if (!IntegerOperation(code, left.IntValue, right.IntValue, value)) return Fail(leftSlot);
  left.IntValue = value;
  // + and & keep the left's type and join the texts; the others give an
  // integer and leave the left's text as it was.
  if (code == '8' || code == 'e')
    JoinTexts(leftSlot, rightSlot);
  else
    left.ValueType = svtInteger;
  return true;
}

// ---- the integer run ------------------------------------------------------------------

namespace {

// A variable operand's value with its sign.
int32_t WithSign(const TFormOperand& operand, int32_t value) {
  if (operand.sign == '-') return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
  if (operand.sign == '^') return ~value;
  return value;
}

}  // namespace

[[gnu::always_inline]] inline TValueArrayInteger* TKivCalculation::KeptElement(const TFormOperand& operand,
                                                                               int level, uint16_t lockBits,
                                                                               int32_t& element) const {
  if (operand.elementLevel != level || operand.elementLock != lockBits ||
      operand.foldMode != SjisLowerCaseMode)
    return nullptr;
  if (!operand.elementStamps.Holds(StampSources(level))) return nullptr;
  element = operand.element;
  return operand.elementStorage;
}

[[gnu::always_inline]] inline TValueArrayInteger* TKivCalculation::IntegerOperand(const TFormOperand& operand,
                                                                                  int level,
                                                                                  uint16_t lockBits,
                                                                                  int32_t& element) {
  // A number index is its value only while its evaluation would not run
  // out of nesting (the full run logs that).
  if (operand.numberIndexed && nesting_ >= kMaxNesting) return nullptr;
  if (TValueArrayInteger* kept = KeptElement(operand, level, lockBits, element)) return kept;
  return FindIntegerOperand(operand, level, lockBits, element);
}

inline void TKivCalculation::KeepElement(const TFormOperand& operand, int level, uint16_t lockBits,
                                         int position, int scope, TValueArrayInteger* storage,
                                         int32_t element) {
  operand.elementLevel = level;
  operand.elementLock = lockBits;
  operand.elementPosition = position;
  operand.elementScope = static_cast<uint8_t>(scope);
  operand.elementStorage = storage;
  operand.element = element;
}

TValueArrayInteger* TKivCalculation::RecheckElement(const TFormOperand& operand, int level, uint16_t lockBits,
                                                    int32_t& element) {
  if (operand.elementLevel != level || operand.elementLock != lockBits ||
      operand.foldMode != SjisLowerCaseMode)
    return nullptr;
  // Nothing kept (or caching off): nothing to look at again.
  if (!operand.elementStamps.Taken()) return nullptr;
  const TStampSources sources = StampSources(level);
  TValue& local = *LocalTable();
  if (operand.elementStamps.Depends() != TStampSnapshot::kLocalList) {
    // Found outside the locals: it holds while their lists are the same and
    // the locals still have no variable of the name at the level.
    if (!operand.elementStamps.HoldsOuter(sources) ||
        local.IndexOfFolded(operand.folded, OperandHashAt(operand, level), level) >= 0)
      return nullptr;
    operand.elementStamps.Renew(sources);
    element = operand.element;
    return operand.elementStorage;
  }
  // A local still at its place: its element is worked out again (the
  // variable there may have been declared anew).
  if (!local.Holds(operand.elementPosition, operand.folded, level)) return nullptr;
  TValueArrayInteger* storage =
      local.IntegerElement(operand.elementPosition, operand.constantIndex, lockBits, element);
  if (!storage) return nullptr;
  operand.elementStamps.Renew(sources);
  operand.elementStorage = storage;
  operand.element = element;
  return storage;
}

TValueArrayInteger* TKivCalculation::FindIntegerOperand(const TFormOperand& operand, int level,
                                                        uint16_t lockBits, int32_t& element) {
  if (TValueArrayInteger* storage = RecheckElement(operand, level, lockBits, element)) return storage;
  int position, scope;
  FindOperand(operand, level, position, scope);
  if (scope == vsNotFound) return nullptr;
  // An element outside the variable is left to the full run, which reports
  // it. Without indices the constant index is the first element.
  TValueArrayInteger* storage =
      Table(scope)->IntegerElement(position, operand.constantIndex, lockBits, element);
  // Kept only where the name was found in the folding mode the operand was
  // made in (the other mode searches by the name as written).
  if (!storage || operand.foldMode != SjisLowerCaseMode) return storage;
  operand.elementStamps.Take(scope == vsLocal ? TStampSnapshot::kLocalList : TStampSnapshot::kOuterAt,
                             StampSources(level));
  KeepElement(operand, level, lockBits, position, scope, storage, element);
  return storage;
}

TValueArrayInteger* TKivCalculation::IntegerOperandBeside(const TFormOperand& operand,
                                                          const TFormOperand& found, int level,
                                                          uint16_t lockBits, int32_t& element) {
  if (operand.numberIndexed && nesting_ >= kMaxNesting) return nullptr;
  if (TValueArrayInteger* kept = KeptElement(operand, level, lockBits, element)) return kept;
  // `found` names the same variable and has just been found, or taken as
  // kept: where it keeps the variable holds now, unless it keeps nothing
  // (found in the other folding mode).
  if (found.foldMode != SjisLowerCaseMode || operand.foldMode != SjisLowerCaseMode)
    return FindIntegerOperand(operand, level, lockBits, element);
  TValueArrayInteger* storage =
      Table(found.elementScope)
          ->IntegerElement(found.elementPosition, operand.constantIndex, lockBits, element);
  if (!storage) return nullptr;
  operand.elementStamps = found.elementStamps;
  KeepElement(operand, level, lockBits, found.elementPosition, found.elementScope, storage, element);
  return storage;
}

[[gnu::always_inline]] inline bool TKivCalculation::KeptElementsHold(const TExpressionForm& form,
                                                                     int level) const {
  const TExpressionForm::TKeptElements& kept = form.kept;
  // Where nesting would run out, the full run reports it.
  if (kept.level != level || nesting_ > kept.nestingLimit || kept.foldMode != SjisLowerCaseMode) return false;
  return kept.stamps.Holds(StampSources(level));
}

template <class TFound>
void TKivCalculation::KeepElements(const TExpressionForm& form, int level, TFound&& found) const {
  TExpressionForm::TKeptElements& kept = form.kept;
  kept.level = -1;
  // Only short forms that a held form's run may take (no parsing effects
  // to replay) are run from what they keep, on a stack of their own.
  if ((form.keptRun != TExpressionForm::KeptOneReference && form.keptRun != TExpressionForm::KeptIntegers) ||
      form.postfix.size() > TExpressionForm::kShortRun)
    return;
  // Each variable operand has kept where its element is (IntegerOperand)
  // unless it was found by its name as written, in the other folding mode.
  bool local = false;
  for (const uint32_t i : form.integerReferences) {
    if (form.operands[i].foldMode != SjisLowerCaseMode) return;
    local = local || form.operands[i].elementStamps.Depends() == TStampSnapshot::kLocalList;
  }
  const size_t count = form.operands.size();
  kept.storages.assign(count, nullptr);
  kept.elements.assign(count, 0);
  for (const uint32_t i : form.integerReferences) found(i, kept.storages[i], kept.elements[i]);
  for (const uint32_t i : form.integerAliases) found(i, kept.storages[i], kept.elements[i]);
  kept.stamps.Take(local ? TStampSnapshot::kAll : TStampSnapshot::kOuterAt, StampSources(level));
  kept.foldMode = SjisLowerCaseMode;
  kept.nestingLimit = kMaxNesting - 1 - form.parenDepth;
  if (form.numberIndexed) kept.nestingLimit = std::min(kept.nestingLimit, kMaxNesting - 2);
  kept.level = level;
}

[[gnu::always_inline]] inline int32_t TKivCalculation::RunOnElements(const TExpressionForm& form,
                                                                     TValueArrayInteger* const* storages,
                                                                     const int32_t* elements,
                                                                     int32_t* stack) {
  // Operands are read when an operator takes them (an assignment between
  // the two may change a variable), as the full run reads them; each
  // operator's sources were worked out with the form.
  auto operandValue = [&](const TExpressionForm::TRunValue& source) __attribute__((always_inline))->int32_t {
    if (source.keep == 0) return static_cast<int32_t>(source.add);
    const auto bits = static_cast<uint32_t>(storages[source.operand]->Int(elements[source.operand]));
    return static_cast<int32_t>((bits ^ source.flip) + source.add);
  };
  const auto write = [&](const TExpressionForm::TRunStep& step, int32_t out) __attribute__((always_inline)) {
    storages[step.target]->SetInt(elements[step.target], out);
  };
  // One operation on operands ("x=x+1", "n<10") needs no stack.
  if (form.oneStep) return RunStep(form.runSteps[0], operandValue, write, assignmentFlag_);
  auto value = [&](const TExpressionForm::TRunValue& source) __attribute__((always_inline))->int32_t {
    return source.stacked ? stack[source.place] : operandValue(source);
  };
  return RunSteps(form, stack, value, write, assignmentFlag_);
}

[[gnu::always_inline]] inline bool TKivCalculation::RunKeptElements(const TExpressionForm& form, int level,
                                                                    int32_t& value) {
  if (nestingFailed_ || !KeptElementsHold(form, level)) return false;
  // As the full evaluation: only the outermost one clears the flag.
  if (nesting_ == 0) assignmentFlag_ = false;
  int32_t stack[TExpressionForm::kShortRun];
  value = RunOnElements(form, form.kept.storages.data(), form.kept.elements.data(), stack);
  return true;
}

bool TKivCalculation::RunHeld(const TExpressionForm* form, int level, int32_t& value) {
  return form && RunKeptElements(*form, level, value);
}

bool TKivCalculation::RunKeptIntegers(const TExpressionForm& form, int level, TReturnValue& result,
                                      bool wantText) {
  if (nestingFailed_ || nesting_ + 1 + form.parenDepth > kMaxNesting) return false;
  // A single operand (a call's parameter) goes first and on its own: it
  // may want its text, and keeps no elements.
  if (form.keptRun == TExpressionForm::KeptOperand)
    return RunKeptOperand(form.operands[0], level, result, wantText);
  if (wantText) return false;
  // An integer run whose elements still hold (only those of the kept runs
  // are kept) goes straight to its steps.
  int32_t value;
  if (RunKeptElements(form, level, value)) {
    IntegerResult(value, result);
    return true;
  }
  // Otherwise the integer run finds its elements (and keeps them); a run
  // of one element takes the general run too.
  if (form.keptRun != TExpressionForm::KeptOneReference && form.keptRun != TExpressionForm::KeptIntegers)
    return false;
  return RunKeptForm(form, level, result);
}

bool TKivCalculation::RunKeptForm(const TExpressionForm& form, int level, TReturnValue& result) {
  if (nesting_ == 0) assignmentFlag_ = false;
  ++nesting_;
  const int depth = evalDepth_++;
  const bool done = RunIntegers(form, level, ContextAt(depth), result);
  --evalDepth_;
  LeaveNesting();
  return done;
}

bool TKivCalculation::RunKeptOperand(const TFormOperand& operand, int level, TReturnValue& result,
                                     bool wantText) {
  if (operand.kind == TFormOperand::NumberLiteral) {
    // A number alone (the condition of an endless loop, a call's
    // parameter) is its value, with its digits as written when the text is
    // wanted.
    if (nesting_ == 0) assignmentFlag_ = false;
    result.ValueType = operand.literal.ValueType;
    result.IntValue = operand.literal.IntValue;
    if (wantText)
      result.StrValue = operand.literal.StrValue;
    else
      result.StrValue.clear();
    return true;
  }
  if (operand.kind != TFormOperand::Reference || (operand.indexed && !operand.constantIndexed)) return false;
  // An integer variable that may be read: its value, and its digits when
  // the text is wanted. Its number indices are taken one level in, as the
  // full evaluation takes them.
  ++nesting_;
  int32_t element;
  const TValueArrayInteger* storage = IntegerOperand(operand, level, kLockReadable, element);
  --nesting_;
  if (!storage) return false;
  if (nesting_ == 0) assignmentFlag_ = false;
  const int32_t value = WithSign(operand, storage->Int(element));
  result.ValueType = svtInteger;
  result.IntValue = value;
  if (wantText)
    IntToDecimal(value, result.StrValue);
  else
    result.StrValue.clear();
  return true;
}

bool TKivCalculation::RunIntegers(const TExpressionForm& form, int level, TExprContext& context,
                                  TReturnValue& result) {
  // First every variable is found and checked (an integer variable that
  // may be read, or written where it is assigned); only then does anything
  // happen, so that giving up leaves no trace.
  const size_t operandCount = form.operands.size();
  if (context.integerStorages.size() < operandCount) {
    context.integerStorages.resize(operandCount);
    context.integerElements.resize(operandCount);
  }
  // Raw pointers: the loops below call nothing that could move them.
  TValueArrayInteger** const storages = context.integerStorages.data();
  int32_t* const elements = context.integerElements.data();
  const TFormOperand* const operands = form.operands.data();
  for (const uint32_t i : form.integerReferences) {
    const int32_t same = form.sameVariable[i];
    TValueArrayInteger* storage = nullptr;
    if (same < 0) {
      storage = IntegerOperand(operands[i], level, form.lockBits[i], elements[i]);
    } else {
      // An operand beside an earlier one of the same variable mostly keeps
      // its element too: asked here, the rest in the call.
      if (!operands[i].numberIndexed || nesting_ < kMaxNesting)
        storage = KeptElement(operands[i], level, form.lockBits[i], elements[i]);
      if (!storage)
        storage = IntegerOperandBeside(operands[i], operands[same], level, form.lockBits[i], elements[i]);
    }
    storages[i] = storage;
    if (!storages[i]) return false;
  }
  for (const uint32_t i : form.integerAliases) {
    const auto same = static_cast<size_t>(form.sameElement[i]);
    storages[i] = storages[same];
    elements[i] = elements[same];
  }
  KeepElements(form, level, [&](uint32_t i, TValueArrayInteger*& keptStorage, int32_t& keptElement) {
    keptStorage = storages[i];
    keptElement = elements[i];
  });
  const size_t itemCount = form.postfix.size();
  if (context.integerStack.size() < itemCount) context.integerStack.resize(itemCount);
  IntegerResult(RunOnElements(form, storages, elements, context.integerStack.data()), result);
  return true;
}

}  // namespace kiv
