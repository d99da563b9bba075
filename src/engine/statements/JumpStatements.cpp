// The jumps and calls: \jmp, \go, \sub, \ret, \brk and \cnt.
//
// A jump moves the reader to a label, of the file being read or of another
// script file; \sub also pushes a routine whose entry block holds where the
// call was made, with the call's parameters in local variables, and \ret
// goes back there. After each of them the local variables of levels that
// no longer exist go, and SelfFileName and SelfFilePath name the file of
// the label the reader stands on.
#include <string>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivNumberText.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/statements/KivStatements.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"

namespace kiv {

namespace {

namespace texts = control_texts;

// A subroutine gets up to 16 parameters, from argument 3 on.
constexpr int32_t kParameterCount = 16;
constexpr size_t kFirstParameter = 3;

const char kParamCount[] = "ParamCount";
const char kParamInt[] = "ParamInt";
const char kParamStr[] = "ParamStr";

std::string JumpFailure(const char* text, const TCommandContext& context) {
  return std::string(text) + context.Args[1] + ":" + context.Args[2];
}

// Moves the reader to the statement's label in its file; true when both
// were found.
bool JumpToTarget(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const std::string label = thread.ResolveLabelArgument(context.Args[1]);
  const std::string file = thread.ResolveFileArgument(context.Args[2]);
  return thread.Reader->JumpTo(file, label);
}

void Jmp(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const int32_t before = thread.CallStack->Count();
  if (JumpToTarget(context)) {
    // The blocks opened in this routine are left behind.
    thread.CurrentRoutine()->TruncateTo(0);
  } else {
    LogError(JumpFailure(texts::kJmpNotFound, context));
  }
  thread.AfterJump(before);
}

void Go(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TScriptThread& stack = *thread.CallStack;
  const int32_t before = stack.Count();
  if (JumpToTarget(context)) {
    // Back to the first routine with its entry block alone; inside an
    // event, to the event's own routine.
    stack.TruncateTo(thread.EventBase());
    thread.CurrentRoutine()->TruncateTo(0);
  } else {
    LogError(JumpFailure(texts::kGoNotFound, context));
  }
  thread.AfterJump(before);
}

// Declares a parameter variable at the new routine's level, unless the name
// is already visible there (then the visible one is written).
void DeclareParameter(TKivCalculation& calc, const char* name, const char* typeName, uint8_t valueType,
                      int32_t count, int32_t level) {
  if (calc.VariableExists(name, level) != vsNotFound) return;
  calc.LocalTable()->Declare(name, typeName, false, 255, valueType, level, count, 1, 1, 1);
}

// Writes element `index` of a parameter variable as the variable seen at
// the new routine's level.
void WriteParameter(TKivCalculation& calc, const char* name, int32_t index, const TReturnValue& value,
                    int32_t level) {
  int position, scope;
  calc.FindVariable(name, level, position, scope);
  if (scope == vsNotFound) {
    calc.SetVariable(std::string(name) + "[" + std::to_string(index) + "]", level, value);
    return;
  }
  calc.Table(scope)->WriteValue(position, {index, 0, 0, 0}, false, value);
}

void Sub(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TKivReader& reader = *thread.Reader;
  TScriptThread& stack = *thread.CallStack;
  TKivCalculation& calc = *thread.Evaluator;
  const int32_t before = stack.Count();
  // Where the call is made: the routine returns there.
  const std::string file = reader.CurrentFile();
  const std::string label = reader.CurrentLabel();
  const int32_t lineOffset = reader.LineOffset();
  const int32_t column = reader.Column();
  if (!JumpToTarget(context)) {
    LogError(JumpFailure(texts::kSubNotFound, context));
    thread.AfterJump(before);
    return;
  }

  const int32_t level = stack.Count();
  DeclareParameter(calc, kParamCount, "int", svtInteger, 1, level);
  DeclareParameter(calc, kParamInt, "int", svtInteger, kParameterCount, level);
  DeclareParameter(calc, kParamStr, "str", svtString, kParameterCount, level);
  // The parameters are evaluated in the caller, quietly: a text that is no
  // expression (a bare word) is passed as it is written.
  int32_t count = 0;
  TReturnValue value;
  for (int32_t i = 0; i < kParameterCount; ++i) {
    const size_t argument = kFirstParameter + static_cast<size_t>(i);
    if (argument >= context.Args.size()) break;
    const std::string& text = context.Args[argument];
    if (text.empty()) continue;
    count = i + 1;
    const bool reporting = calc.ErrorReporting();
    calc.SetErrorReporting(false);
    thread.EvaluateArgument(context, argument, value);
    calc.SetErrorReporting(reporting);
    if (value.IsError()) {
      WriteParameter(calc, kParamInt, i, TReturnValue::Int(DecimalToIntDef(text, 0)), level);
      WriteParameter(calc, kParamStr, i, TReturnValue::Str(text), level);
    } else {
      WriteParameter(calc, kParamInt, i, value, level);
      WriteParameter(calc, kParamStr, i, value, level);
    }
  }
  WriteParameter(calc, kParamCount, 0, TReturnValue::Int(count), level);

  TScriptRoutine* routine = stack.AddRoutine();
  TScriptBlock* entry = routine ? routine->AddBlock() : nullptr;
  if (!entry) {
    // The call stack is full (logged): the call is not made.
    if (routine) stack.DeleteLast();
    if (!file.empty()) reader.LoadScript(file, false);
    reader.Seek(label, lineOffset, column);
    calc.LocalTable()->RemoveDeeperThan(thread.CallLevel());
    thread.AfterJump(before);
    return;
  }
  entry->Kind = kBlockEntry;
  entry->File = file;
  entry->Label = label;
  entry->LineOffset = lineOffset;
  entry->Column = column;
  thread.AfterJump(before);
}

void Ret(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const int32_t before = thread.CallStack->Count();
  const std::string label =
      context.Args[1].empty() ? std::string() : thread.ResolveLabelArgument(context.Args[1]);
  thread.ReturnFromSubroutine(label);
  thread.AfterJump(before);
}

// \brk ends the innermost running loop, \cnt skips the rest of its body:
// either way the statements up to its \next are skipped.
void BreakOrContinue(TCommandContext& context, uint8_t kind, const char* outside) {
  TScriptRoutine* routine = context.Thread.CurrentRoutine();
  const int32_t index = routine ? routine->FindBlockByKind(kBlockForRunning) : -1;
  if (index < 0) {
    LogError(outside);
    return;
  }
  routine->Block(index)->Kind = kind;
}

void Brk(TCommandContext& context) {
  BreakOrContinue(context, kBlockForFinished, texts::kBrkOutsideFor);
}

void Cnt(TCommandContext& context) {
  BreakOrContinue(context, kBlockForContinued, texts::kCntOutsideFor);
}

constexpr TCommandRow kRows[] = {
    {"jmp", Jmp}, {"go", Go}, {"sub", Sub}, {"ret", Ret}, {"brk", Brk}, {"cnt", Cnt},
};

}  // namespace

constinit const TCommandTable kJumpStatements = CommandTable<kRows>();

}  // namespace kiv
