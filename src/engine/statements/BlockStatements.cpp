// The block statements: \if, \then, \else, \fi, \for, \next, \case, \ans and
// \end, which open, switch and close the blocks of the current routine, and
// the skipping of the statements that do not run.
//
// A block's kind says whether the statements inside it run (KivScriptStack.h).
// While any block of the routine skips, every statement reaches this group
// first and is taken without effect, except the block statements, which
// still open and close blocks so that the nesting is followed; a block
// opened while skipping skips in turn.
#include <string>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivNumberText.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/statements/KivStatements.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"

namespace kiv {

namespace block_statements {
namespace {

namespace texts = control_texts;

// A condition holds only when it is the integer 1.
bool IsTrue(const TReturnValue& value) {
  return value.ValueType == svtInteger && value.IntValue == 1;
}

TScriptBlock* Innermost(TCommandContext& context) {
  const TScriptRoutine* routine = context.Thread.CurrentRoutine();
  return routine ? routine->LastBlock() : nullptr;
}

// Opens a block of that kind in the current routine; null when the routine
// is full (logged) or there is none. The statement records the block's
// position (RecordPosition) before it returns.
TScriptBlock* Open(TCommandContext& context, uint8_t kind) {
  TScriptRoutine* routine = context.Thread.CurrentRoutine();
  return routine ? routine->OpenBlock(kind) : nullptr;
}

// A block opened while the routine skips: it only follows the nesting and
// has no position.
void OpenSkipped(TCommandContext& context, uint8_t kind) {
  if (TScriptBlock* block = Open(context, kind)) block->ClearPosition();
}

// The reader's position after the statement: where a loop starts again.
void RecordPosition(TKivScript& thread, TScriptBlock& block) {
  block.RecordPosition(*thread.Parts().Reader);
}

// An \if's value as its block keeps it: its digits. 0 and 1, nearly every
// value met, are written without the general conversion.
void KeepCondition(TScriptBlock& block, int32_t value) {
  if (value == 0 || value == 1)
    block.Values[0].assign(1, static_cast<char>('0' + value));
  else
    IntToDecimal(value, block.Values[0]);
}

// The subject of a \case as its block keeps it: a text in double quotes, an
// integer as its digits. Only the outer quotes are taken off, so a subject
// holding quotes comes back whole.
TReturnValue CaseSubject(const std::string& kept) {
  if (!kept.empty() && kept[0] == '"') {
    const size_t end = kept.size() >= 2 && kept.back() == '"' ? kept.size() - 1 : kept.size();
    return TReturnValue::Str(std::string_view(kept).substr(1, end - 1));
  }
  return TReturnValue::Int(DecimalToIntDef(kept, 0));
}

// LoopValue by the full evaluation. Anything but an integer does not hold
// as a condition: it counts as 0.
[[gnu::noinline]] int32_t EvaluateLoopText(TKivScript& thread, TScriptBlock& block, size_t which) {
  TReturnValue result;
  thread.EvaluateKept(block.Values[which], block.Forms[which], result, false);
  return result.ValueType == svtInteger ? result.IntValue : 0;
}

// A loop's text (0 condition, 1 step) evaluated for its integer value: a
// held form that keeps its elements runs straight on them.
int32_t LoopValue(TKivScript& thread, TScriptBlock& block, size_t which) {
  int32_t value;
  if (thread.Parts().Evaluator &&
      thread.Parts().Evaluator->RunHeld(block.Forms[which].get(), thread.CallLevel(), value))
    return value;
  return EvaluateLoopText(thread, block, which);
}

// At the end of a loop's pass: takes its step (a loop without one
// evaluates none, an empty text gives nothing) and tests its condition.
bool LoopGoesOn(TKivScript& thread, TScriptBlock& block) {
  if (!block.Values[1].empty()) LoopValue(thread, block, 1);
  return LoopValue(thread, block, 0) == 1;
}

// Every statement while the routine skips: taken, and nothing happens.
void TakeWhileSkipping(TCommandContext& context) {
  if (!context.Thread.IsSkipping()) context.Taken = false;
}

void If(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  if (thread.IsSkipping()) {
    OpenSkipped(context, kBlockIfSkipped);
    return;
  }
  TScriptBlock* block = Open(context, 0);
  if (!block) return;
  TReturnValue value;
  thread.EvaluateArgument(context, 1, value, false);
  if (thread.Parts().Evaluator->AssignmentFlag()) LogError(texts::kIfAssignment);
  if (value.ValueType != svtInteger) {
    LogError(std::string(texts::kIfNotInteger) + context.Args[1]);
  } else {
    KeepCondition(*block, value.IntValue);
    block->Kind = value.IntValue == 1 ? kBlockIfRunning : kBlockIfSkipping;
  }
  RecordPosition(thread, *block);
}

void Then(TCommandContext& context) {
  TScriptBlock* block = Innermost(context);
  const uint8_t kind = block ? block->Kind : 0;
  if (kind == kBlockIfSkipped) return;
  if (kind == kBlockIfRunning || kind == kBlockIfSkipping) {
    block->Kind = block->Values[0] == "1" ? kBlockIfRunning : kBlockIfSkipping;
    return;
  }
  LogError(texts::kThenWithoutIf);
}

void Else(TCommandContext& context) {
  TScriptBlock* block = Innermost(context);
  switch (block ? block->Kind : 0) {
    case kBlockIfSkipped:
    case kBlockCaseSkipped:
      return;
    case kBlockIfRunning:
    case kBlockIfSkipping:
      // An \if whose value was neither 0 nor 1 runs neither branch.
      block->Kind = block->Values[0] == "0" ? kBlockIfRunning : kBlockIfSkipping;
      return;
    case kBlockCaseRunning:
    case kBlockCaseSearching:
      // The \else part of a \case runs when no branch matched.
      block->Kind = block->Values[1] == "0" ? kBlockCaseRunning : kBlockCaseSearching;
      return;
    default:
      LogError(texts::kElseWithoutIf);
  }
}

// \fi, \end and \next close the innermost block, whatever opened it; a loop
// takes its step, tests its condition and goes round again when it holds.
void Close(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TScriptRoutine* routine = thread.CurrentRoutine();
  TScriptBlock* block = routine ? routine->LastBlock() : nullptr;
  switch (block ? block->Kind : 0) {
    case kBlockIfSkipped:
    case kBlockIfRunning:
    case kBlockIfSkipping:
    case kBlockForSkipped:
    case kBlockForFinished:
    case kBlockCaseSkipped:
    case kBlockCaseRunning:
    case kBlockCaseSearching:
      routine->DeleteLast();
      return;
    case kBlockForRunning:
    case kBlockForContinued: {
      if (LoopGoesOn(thread, *block)) {
        block->SeekPosition(*thread.Parts().Reader);
        // A loop continued by \cnt runs its body again.
        if (block->Kind == kBlockForContinued) block->Kind = kBlockForRunning;
      } else {
        routine->DeleteLast();
      }
      return;
    }
    default:
      LogError(texts::kEndWithoutBlock);
  }
}

// \for, \for,condition, \for,start,condition or \for,start,condition,step:
// the condition is tested here and at every \next after the step.
void For(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  if (thread.IsSkipping()) {
    OpenSkipped(context, kBlockForSkipped);
    return;
  }
  TScriptBlock* block = Open(context, 0);
  if (!block) return;
  RecordPosition(thread, *block);
  const TKivScript::TArguments& args = context.Args;
  // The argument the condition is, for its parsed form; 0 for none.
  size_t condition = 0;
  if (args[4].empty()) {
    TReturnValue start;
    thread.EvaluateArgument(context, 1, start, false);
    block->Values[0] = args[2];
    block->Values[1] = args[3];
    condition = 2;
  }
  if (args[2].empty()) {
    block->Values[0] = args[1];
    block->Values[1].clear();
    condition = 1;
  }
  if (args[1].empty()) {
    // No argument: an endless loop, left by \brk.
    block->Values[0] = "1";
    block->Values[1].clear();
    condition = 0;
  }
  TReturnValue value;
  if (condition != 0)
    thread.EvaluateArgument(context, condition, value, false);
  else
    thread.EvaluateKept(block->Values[0], block->Forms[0], value, false);
  if (thread.Parts().Evaluator->AssignmentFlag()) LogError(texts::kForAssignment);
  block->Kind = IsTrue(value) ? kBlockForRunning : kBlockForFinished;
}

void Case(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  if (thread.IsSkipping()) {
    OpenSkipped(context, kBlockCaseSkipped);
    return;
  }
  TScriptBlock* block = Open(context, kBlockCaseSearching);
  if (!block) return;
  TReturnValue subject;
  thread.EvaluateArgument(context, 1, subject);
  if (subject.ValueType == svtString || subject.ValueType == svtObject)
    block->Values[0] = '"' + subject.StrValue + '"';
  else
    IntToDecimal(subject.IntValue, block->Values[0]);
  block->Values[1] = "0";
  RecordPosition(thread, *block);
}

// Each \ans tests its values against the subject with the "==" rule (the
// subject is never evaluated again, so its text cannot turn into an
// expression), also after an earlier branch matched.
void Ans(TCommandContext& context) {
  TScriptBlock* block = Innermost(context);
  const uint8_t kind = block ? block->Kind : 0;
  if (kind == kBlockCaseSkipped) return;
  if (kind != kBlockCaseRunning && kind != kBlockCaseSearching) {
    LogError(texts::kAnsWithoutCase);
    return;
  }
  block->Kind = kBlockCaseSearching;
  const TReturnValue subject = CaseSubject(block->Values[0]);
  TReturnValue value;
  for (size_t i = 1; i < context.Args.size(); ++i) {
    if (context.Args[i].empty()) continue;
    context.Thread.EvaluateArgument(context, i, value);
    if (!value.IsError() && TKivCalculation::SameValue(subject, value)) {
      block->Kind = kBlockCaseRunning;
      block->Values[1] = "1";
      return;
    }
  }
}

constexpr TCommandRow kRows[] = {
    {"if", If},      {"then", Then}, {"else", Else}, {"fi", Close}, {"end", Close},
    {"next", Close}, {"for", For},   {"case", Case}, {"ans", Ans},
};

}  // namespace
}  // namespace block_statements

constinit const TCommandTable kBlockStatements = CommandTable<block_statements::kRows>(block_statements::TakeWhileSkipping);

}  // namespace kiv
