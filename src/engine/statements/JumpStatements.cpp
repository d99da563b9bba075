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
#include "foundation/uMisc_Sjis.h"

namespace kiv {

namespace {

namespace texts = control_texts;

// A subroutine gets up to 16 parameters, from argument 3 on.
constexpr int32_t kParameterCount = 16;
constexpr size_t kFirstParameter = 3;

// The parameter variables, with their names folded once.
const TVariableName& ParamCountName() {
  static const TVariableName name("ParamCount");
  return name;
}
const TVariableName& ParamIntName() {
  static const TVariableName name("ParamInt");
  return name;
}
const TVariableName& ParamStrName() {
  static const TVariableName name("ParamStr");
  return name;
}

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
// is already visible there (then the visible one is written); answers the
// table and position written.
TValue* DeclareParameter(TKivCalculation& calc, const TVariableName& name, const char* typeName,
                         uint8_t valueType, int32_t count, int32_t level, int& position) {
  int scope;
  calc.FindVariable(name, level, position, scope);
  if (scope == vsNotFound) {
    TValue& locals = *calc.LocalTable();
    const bool declared =
        name.FoldMode == SjisLowerCaseMode
            ? locals.DeclareFolded(name.Name, name.Folded, name.HashAt(level), typeName, false, 255,
                                   valueType, level, count, 1, 1, 1)
            : locals.Declare(name.Name, typeName, false, 255, valueType, level, count, 1, 1, 1);
    // A declared variable is the last of its table.
    if (declared) {
      position = locals.Count() - 1;
      return &locals;
    }
  }
  return calc.Table(scope);
}

// Writes element `index` of a parameter variable.
void WriteParameter(TKivCalculation& calc, TValue* table, int position, const TVariableName& name,
                    int32_t index, const TReturnValue& value, int32_t level) {
  if (!table) {
    // Not declared and not visible: reported as a write to an unknown name.
    calc.SetVariable(name.Name + "[" + std::to_string(index) + "]", level, value);
    return;
  }
  table->WriteValue(position, {index, 0, 0, 0}, false, value);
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
  int countPosition, intPosition, strPosition;
  TValue* countTable = DeclareParameter(calc, ParamCountName(), "int", svtInteger, 1, level, countPosition);
  TValue* intTable =
      DeclareParameter(calc, ParamIntName(), "int", svtInteger, kParameterCount, level, intPosition);
  TValue* strTable =
      DeclareParameter(calc, ParamStrName(), "str", svtString, kParameterCount, level, strPosition);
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
    if (value.IsError()) value.Set(svtString, DecimalToIntDef(text, 0), text);
    WriteParameter(calc, intTable, intPosition, ParamIntName(), i, value, level);
    WriteParameter(calc, strTable, strPosition, ParamStrName(), i, value, level);
  }
  WriteParameter(calc, countTable, countPosition, ParamCountName(), 0, TReturnValue::Int(count), level);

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
