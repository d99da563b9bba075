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

}  // namespace

// ---- parsing into a form ---------------------------------------------------------

const TExpressionForm& TKivCalculation::ParseForm(std::string_view expression, int level,
                                                  TExprContext& context, TExpressionFormRef* held) {
  std::shared_ptr<TExpressionForm> kept;
  if (expression.size() <= kMaxKeptFormText) kept = std::make_shared<TExpressionForm>();
  TExpressionForm& form = kept ? *kept : context.scratchForm;
  form.Clear();
  if (!NeedsParsing(expression)) {
    form.single = true;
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
        !AssignOperand(*target, level, right)) {
      left.SetError();
      return false;
    }
    assignmentFlag_ = true;
    left.ValueType = svtInteger;
    left.IntValue = 1;
    left.StrValue.assign(1, '1');
    return true;
  }
  ResolveSlot(leftSlot, level);
  ResolveSlot(rightSlot, level);
  if (left.IsError() || right.IsError()) {
    left.SetError();
    return false;
  }
  const int32_t a = left.IntValue;
  const int32_t b = right.IntValue;
  auto integer = [&left](int32_t value) {
    left.IntValue = value;
    left.ValueType = svtInteger;
  };
  auto truth = [&integer](bool value) { integer(value ? 1 : 0); };
  switch (code) {
    case 'a':
      integer(Wrap(int64_t{a} * b));
      break;
    case 'b':
      // Division by 0 gives 0; the one overflow, smallest / -1, wraps.
      integer(b == 0 ? 0 : (b == -1 ? Wrap(-int64_t{a}) : a / b));
      break;
    case 'c':
      integer(b == 0 || b == -1 ? 0 : a % b);
      break;
    case '8':
      left.IntValue = Wrap(int64_t{a} + b);
      left.StrValue += right.StrValue;
      break;
    case '9':
      integer(Wrap(int64_t{a} - b));
      break;
    case '2':
      integer(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)));
      break;
    case '3':
      integer(static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31)));
      break;
    case 'e':
      left.IntValue = a & b;
      left.StrValue += right.StrValue;
      break;
    case 'd':
      integer(a | b);
      break;
    case 'f':
      integer(a ^ b);
      break;
    case '6':
    case '7':
      if (left.ValueType != svtInteger || right.ValueType != svtInteger) {
        left.SetError();
        return false;
      }
      truth(code == '6' ? (a == 1 && b == 1) : (a == 1 || b == 1));
      break;
    default: {
      // Comparisons: integers when the left is one, else the texts without
      // regard to case.
      int order;
      if (left.ValueType == svtInteger) {
        order = a < b ? -1 : (a > b ? 1 : 0);
      } else if (code == '0' || code == '1') {
        order = SameValue(left, right) ? 0 : 1;
      } else {
        order = SjisCompareText(left.StrValue, right.StrValue);
      }
      switch (code) {
        case '0':
          truth(order == 0);
          break;
        case '1':
          truth(order != 0);
          break;
        case '4':
          truth(order <= 0);
          break;
        case '5':
          truth(order >= 0);
          break;
        case 'i':
          truth(order > 0);
          break;
        case 'j':
          truth(order < 0);
          break;
        default:
          left.SetError();
          return false;
      }
    }
  }
  return true;
}

}  // namespace kiv
