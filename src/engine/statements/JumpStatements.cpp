// The jumps and calls: \jmp, \go, \sub, \ret, \brk and \cnt.
//
// A jump moves the reader to a label, of the file being read or of another
// script file; \sub also pushes a routine whose entry block holds where the
// call was made, with the call's parameters in local variables, and \ret
// goes back there. After each of them the local variables of levels that
// no longer exist go, and SelfFileName and SelfFilePath name the file of
// the label the reader stands on.
#include <bit>
#include <optional>
#include <string>
#include <string_view>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivNumberText.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/statements/KivStatements.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

namespace jump_statements {
namespace {

namespace texts = control_texts;

// A subroutine gets up to 16 parameters, from argument 3 on.
constexpr int32_t kParameterCount = 16;
constexpr size_t kFirstParameter = 3;
constexpr std::string_view kIntType = "int";
constexpr std::string_view kStrType = "str";

// The parameter variables, with their names folded once.
struct TParameterNames {
  TVariableName Count{"ParamCount"};
  TVariableName Int{"ParamInt"};
  TVariableName Str{"ParamStr"};
  // Taken when none of the three names was found in the game or system
  // table (stamps differ in every table, so one snapshot serves every
  // thread).
  TStampSnapshot Outside;
  // The three as one group of declarations at GroupLevel.
  TValue::TGroupDeclaration Group[3] = {};
  int32_t GroupLevel = -1;

  // True when none of the names is a variable of the game or system table.
  bool NoneOutside(const TKivCalculation& calc) {
    const TStampSources sources = calc.StampSources(0);
    if (Outside.Holds(sources)) return true;
    const TValue& game = *calc.GameTable();
    const TValue& system = *calc.SystemTable();
    for (const TVariableName* name : {&Count, &Int, &Str})
      if (game.IndexOfFolded(name->Folded, name->Hash0, 0) >= 0 ||
          system.IndexOfFolded(name->Folded, name->Hash0, 0) >= 0)
        return false;
    Outside.Take(TStampSnapshot::kOuter, sources);
    return true;
  }
};

TParameterNames& ParameterNames() {
  static TParameterNames names;
  return names;
}

bool IsLabelText(std::string_view text) {
  return text.size() > 2 && text[0] == '@' && text[1] == '@';
}

bool IsSelfFile(std::string_view text) {
  return text.empty() || text == "self" || SjisSameText(text, "self");
}

std::string JumpFailure(const char* text, const TCommandContext& context) {
  return std::string(text) + context.Args[1] + ":" + context.Args[2];
}

using TJumpPlan = TParsedStatement::TJumpPlan;

// True for a number written as its value's decimal digits alone ("0", "25";
// no sign, no leading zero, at most nine digits): its value and text are
// those the text gives, whenever it is evaluated.
bool IsPlainNumber(std::string_view text) {
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// What a jump learns of its arguments alone: whether the label is written
// as it is, in the file being read (then the jump has nothing to evaluate
// and nothing to load), which parameters a call passes, and which of them
// are plain numbers (passed without an evaluation).
TJumpPlan MakePlan(const TCommandContext& context) {
  TJumpPlan plan;
  plan.Made = true;
  plan.LabelInSelf = IsLabelText(context.Args[1]) && IsSelfFile(context.Args[2]);
  for (int32_t i = 0; i < kParameterCount; ++i) {
    const size_t argument = kFirstParameter + static_cast<size_t>(i);
    if (argument >= context.Args.size()) break;
    if (context.Args[argument].empty()) continue;
    plan.Given = static_cast<uint16_t>(plan.Given | 1u << i);
    if (IsPlainNumber(context.Args[argument])) plan.Numbers = static_cast<uint16_t>(plan.Numbers | 1u << i);
    plan.ParameterCount = static_cast<uint8_t>(i + 1);
  }
  return plan;
}

// The plan a statement of a script line keeps (its arguments never
// change); null for any other statement.
[[gnu::always_inline]] inline TJumpPlan* KeptPlan(const TCommandContext& context) {
  const TParsedStatement* statement = context.KeptStatement();
  if (!statement) return nullptr;
  if (!statement->Jump.Made) statement->Jump = MakePlan(context);
  return &statement->Jump;
}

// The statement's plan: kept, or made in `scratch`.
TJumpPlan& PlanOf(const TCommandContext& context, TJumpPlan& scratch) {
  if (TJumpPlan* kept = KeptPlan(context)) return *kept;
  scratch = MakePlan(context);
  return scratch;
}

// A jump to a label given by an expression or in another file: the label
// and the file are resolved, and the file is loaded unless it is the one
// being read.
bool JumpElsewhere(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const std::string label = thread.Control().ResolveLabelArgument(context.Args[1]);
  const std::string file = thread.Control().ResolveFileArgument(context.Args[2]);
  return thread.Parts().Reader->JumpTo(file, label);
}

// Moves the reader to the statement's label in its file; true when both
// were found. A label in the file being read is looked up once per load of
// the script: the plan keeps its index while the load holds.
[[gnu::always_inline]] inline bool JumpToTarget(TCommandContext& context, TJumpPlan& plan) {
  if (!plan.LabelInSelf) return JumpElsewhere(context);
  TKivReader& reader = *context.Thread.Parts().Reader;
  if (plan.TargetSerial != reader.LoadSerial()) {
    const int32_t index = reader.FindLabel(context.Args[1]);
    if (index < 0) return false;
    plan.TargetLabel = index;
    plan.TargetSerial = reader.LoadSerial();
  }
  return reader.SeekLabelIndex(plan.TargetLabel, 0, 0);
}

void Jmp(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const int32_t before = thread.Parts().CallStack->Count();
  TJumpPlan scratch;
  if (JumpToTarget(context, PlanOf(context, scratch))) {
    // The blocks opened in this routine are left behind.
    thread.CurrentRoutine()->TruncateTo(0);
  } else {
    LogError(JumpFailure(texts::kJmpNotFound, context));
  }
  thread.Control().AfterJump(before);
}

void Go(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TScriptThread& stack = *thread.Parts().CallStack;
  const int32_t before = stack.Count();
  TJumpPlan scratch;
  if (JumpToTarget(context, PlanOf(context, scratch))) {
    // Back to the first routine with its entry block alone; inside an
    // event, to the event's own routine.
    stack.TruncateTo(thread.Control().EventBase());
    thread.CurrentRoutine()->TruncateTo(0);
  } else {
    LogError(JumpFailure(texts::kGoNotFound, context));
  }
  thread.Control().AfterJump(before);
}

// Where a parameter variable is written: the variable of that name visible
// at the new routine's level, or the one declared there for the call.
struct TParameterTarget {
  TValue* Table = nullptr;  // null when there is none
  int Position = -1;
  // A variable declared for the call, written in place while the table's
  // list stays as it was after the declarations: its elements are there
  // and writable.
  TValueArrayCustom* Declared = nullptr;
};

// Declares a parameter variable at the new routine's level, unless the name
// is already visible there (then the visible one is written).
TParameterTarget DeclareParameter(TKivCalculation& calc, const TVariableName& name, std::string_view typeName,
                                  uint8_t valueType, int32_t count, int32_t level) {
  TParameterTarget target;
  int scope;
  calc.FindVariable(name, level, target.Position, scope);
  if (scope != vsNotFound) {
    target.Table = calc.Table(scope);
    return target;
  }
  TValue& locals = *calc.LocalTable();
  if (name.FoldMode == SjisLowerCaseMode)
    target.Position =
        locals.DeclareAbsent(name.Name, name.HashAt(level), typeName, 255, valueType, level, count);
  else if (locals.Declare(name.Name, typeName, false, 255, valueType, level, count, 1, 1, 1))
    target.Position = locals.Count() - 1;  // a declared variable is the last of its table
  if (target.Position >= 0) {
    target.Table = &locals;
    target.Declared = locals.Elements(target.Position);
  }
  return target;
}

// The local list right after the declarations: while it holds, the
// variables declared for the call are where they were declared, with the
// storages they were declared with.
struct TDeclaredList {
  TStampSnapshot List;
  TStampSources Sources;
  bool Holds() const { return List.Holds(Sources); }
};

// True when the target is a variable declared for the call and the local
// list is as it was after the declarations: its elements can be written in
// place, which cannot fail or log.
bool InPlace(const TParameterTarget& target, const TDeclaredList& declared) {
  return target.Declared && declared.Holds();
}

// Writes element `index` of a variable declared for the call in place when
// it is InPlace; false, writing nothing, otherwise.
bool WriteDeclared(const TParameterTarget& target, const TDeclaredList& declared, int32_t index,
                   const TReturnValue& value) {
  if (!InPlace(target, declared)) return false;
  if (target.Declared->ValueType == svtInteger)
    static_cast<TValueArrayInteger*>(target.Declared)->SetInt(index, value.IntValue);
  else
    static_cast<TValueArrayString*>(target.Declared)->Text(index) = value.StrValue;
  return true;
}

// Writes element `index` of a parameter variable; `declared` is the local
// list after the declarations.
void WriteParameter(TKivCalculation& calc, const TParameterTarget& target, const TDeclaredList& declared,
                    const TVariableName& name, int32_t index, const TReturnValue& value, int32_t level) {
  if (WriteDeclared(target, declared, index, value)) return;
  if (!target.Table) {
    // Not declared and not visible: reported as a write to an unknown name.
    calc.SetVariable(name.Name + "[" + std::to_string(index) + "]", level, value);
    return;
  }
  target.Table->WriteValue(target.Position, {index, 0, 0, 0}, false, value);
}

// The three parameter variables of a call.
struct TParameterTargets {
  TParameterTarget Count, Int, Str;
};

// Declares the parameter variables at the new routine's level (or finds
// the visible ones of their names).
TParameterTargets DeclareParameters(TKivCalculation& calc, TParameterNames& names, int32_t level) {
  TParameterTargets targets;
  // Mostly nothing is declared at the new level yet (the last call's
  // locals went with its return) and the names are no game or system
  // variables: then no name is looked up one by one.
  const bool absent = names.Count.FoldMode == SjisLowerCaseMode && calc.LocalTable()->NoneFrom(level) &&
                      names.NoneOutside(calc);
  if (!absent) {
    targets.Count = DeclareParameter(calc, names.Count, kIntType, svtInteger, 1, level);
    targets.Int = DeclareParameter(calc, names.Int, kIntType, svtInteger, kParameterCount, level);
    targets.Str = DeclareParameter(calc, names.Str, kStrType, svtString, kParameterCount, level);
    return targets;
  }
  // The three are declared as one group, which the table parks when the
  // call returns and hands back to the next call.
  TValue& locals = *calc.LocalTable();
  // The declarations at the level of the last call, kept: calls come again
  // and again from the same level.
  if (names.GroupLevel != level) {
    names.Group[0] = {names.Count.Name, names.Count.HashAt(level), kIntType, svtInteger, 1};
    names.Group[1] = {names.Int.Name, names.Int.HashAt(level), kIntType, svtInteger, kParameterCount};
    names.Group[2] = {names.Str.Name, names.Str.HashAt(level), kStrType, svtString, kParameterCount};
    names.GroupLevel = level;
  }
  const int first = locals.DeclareGroup(&names, names.Group, 3, 255, level);
  if (first >= 0) {
    targets.Count = {&locals, first, locals.Elements(first)};
    targets.Int = {&locals, first + 1, locals.Elements(first + 1)};
    targets.Str = {&locals, first + 2, locals.Elements(first + 2)};
  }
  return targets;
}

// Evaluates parameter `argument` in the caller: with the form the
// statement keeps when it keeps one. A text that is no expression (a bare
// word) is passed as it is written.
[[gnu::always_inline]] inline void EvaluateParameter(TCommandContext& context, const TParsedStatement* kept,
                                                     TKivCalculation& calc, int32_t callerLevel,
                                                     size_t argument, TReturnValue& value) {
  const std::string& text = context.Args[argument];
  if (kept)
    calc.Evaluate(text, callerLevel, value, kept->Forms[argument], true);
  else
    context.Thread.EvaluateArgument(context, argument, value);
  if (value.IsError()) value.Set(svtString, DecimalToIntDef(text, 0), text);
}

// Writes a parameter into the group declared for the call, in place: the
// integer, and the text taken from the value (which the next evaluation
// writes anew).
[[gnu::always_inline]] inline void WriteIntoGroup(const TParameterTargets& targets, int32_t index,
                                                  TReturnValue& value) {
  static_cast<TValueArrayInteger*>(targets.Int.Declared)->SetInt(index, value.IntValue);
  static_cast<TValueArrayString*>(targets.Str.Declared)->Text(index) = std::move(value.StrValue);
}

// Writes a parameter that is a plain number into the group declared for
// the call, in place.
[[gnu::always_inline]] inline void WriteNumberIntoGroup(const TParameterTargets& targets, int32_t index,
                                                        const std::string& text) {
  static_cast<TValueArrayInteger*>(targets.Int.Declared)->SetInt(index, DecimalToIntDef(text, 0));
  static_cast<TValueArrayString*>(targets.Str.Declared)->Text(index) = text;
}

// Evaluates the parameters the call gives, in the caller, and writes them
// and their count into the targets. `kept` is the statement when it keeps
// the parsed forms of its arguments (a script line), else null.
void PassParameters(TCommandContext& context, const TParsedStatement* kept, const TJumpPlan& plan,
                    const TParameterNames& names, const TParameterTargets& targets, int32_t level) {
  TKivCalculation& calc = *context.Thread.Parts().Evaluator;
  const int32_t callerLevel = context.Thread.CallLevel();
  TDeclaredList declared;
  declared.Sources = calc.StampSources(level);
  declared.List.Take(TStampSnapshot::kLocalList, declared.Sources);
  // Both declared for the call (an integer and a text variable): they lie
  // in the local table, and are written in place while its list stays as
  // it was after the declarations.
  const TValue* declaredIn = targets.Int.Declared && targets.Str.Declared ? targets.Int.Table : nullptr;
  // The parameters are evaluated quietly. Writes that may report errors
  // are made with reporting back as it was; between writes into the
  // declared variables it stays off.
  const bool reporting = calc.ErrorReporting();
  bool quiet = false;
  TReturnValue value;
  for (uint32_t given = plan.Given; given != 0; given &= given - 1) {
    const int32_t i = std::countr_zero(given);
    const size_t argument = kFirstParameter + static_cast<size_t>(i);
    if (plan.Numbers & (1u << i)) {
      // A plain number is its value with its digits, as its evaluation
      // would give them (which has no other effect).
      const std::string& text = context.Args[argument];
      if (declaredIn && declared.Holds()) {
        WriteNumberIntoGroup(targets, i, text);
        continue;
      }
      value.Set(svtInteger, DecimalToIntDef(text, 0), text);
    } else {
      if (!quiet) {
        calc.SetErrorReporting(false);
        quiet = true;
      }
      EvaluateParameter(context, kept, calc, callerLevel, argument, value);
      // The evaluation may have changed the table's list.
      if (declaredIn && declared.Holds()) {
        WriteIntoGroup(targets, i, value);
        continue;
      }
    }
    calc.SetErrorReporting(reporting);
    quiet = false;
    WriteParameter(calc, targets.Int, declared, names.Int, i, value, level);
    WriteParameter(calc, targets.Str, declared, names.Str, i, value, level);
  }
  if (quiet) calc.SetErrorReporting(reporting);
  // The count, written by every call: in place without making a value
  // when it can be (WriteDeclared's integer case).
  const int32_t count = plan.ParameterCount;
  if (InPlace(targets.Count, declared) && targets.Count.Declared->ValueType == svtInteger)
    static_cast<TValueArrayInteger*>(targets.Count.Declared)->SetInt(0, count);
  else
    WriteParameter(calc, targets.Count, declared, names.Count, 0, TReturnValue::Int(count), level);
}

// Where a call was made in another file than the one it jumps to: the
// file and the label's name, copied before the jump may load another file.
struct TCallingNames {
  std::string File, Label;
};

// \sub with the statement's plan; `kept` is the statement when the plan is
// the one it keeps (its arguments keep their parsed forms), else null.
void Call(TCommandContext& context, TJumpPlan& plan, const TParsedStatement* kept) {
  TKivScript& thread = context.Thread;
  TKivReader& reader = *thread.Parts().Reader;
  TScriptThread& stack = *thread.Parts().CallStack;
  const int32_t before = stack.Count();
  // Where the call is made: the routine returns there. A jump to a label
  // written in the file being read only seeks: the file and the label's
  // name are still the reader's afterwards, and are copied only for a jump
  // that may load another file.
  const bool sameFile = plan.LabelInSelf;
  const int32_t labelIndex = reader.CurrentLabelIndex();
  const int32_t lineOffset = reader.LineOffset();
  const int32_t column = reader.Column();
  std::optional<TCallingNames> names;
  if (!sameFile) names.emplace(TCallingNames{reader.CurrentFile(), reader.CurrentLabel()});
  if (!JumpToTarget(context, plan)) {
    LogError(JumpFailure(texts::kSubNotFound, context));
    thread.Control().AfterJump(before);
    return;
  }
  const int32_t level = stack.Count();
  TParameterNames& parameters = ParameterNames();
  PassParameters(context, kept, plan, parameters,
                 DeclareParameters(*thread.Parts().Evaluator, parameters, level), level);

  TScriptBlock* entry = stack.AddRoutineWithEntry(kBlockEntry);
  if (!entry) {
    // The call stack is full (logged): the call is not made; the reader
    // goes back to where it was.
    std::string_view callingLabel;
    if (sameFile)
      callingLabel = labelIndex >= 0 ? std::string_view(reader.Label(labelIndex).Name) : "";
    else
      callingLabel = names->Label;
    if (!sameFile && !names->File.empty()) reader.LoadScript(names->File, false);
    reader.Seek(callingLabel, lineOffset, column, labelIndex);
    thread.Parts().Evaluator->LocalTable()->RemoveDeeperThan(thread.CallLevel());
    thread.Control().AfterJump(before);
    return;
  }
  // After a seek the reader still holds the load the call was made in: a
  // call made again from the same label copies no names.
  if (sameFile)
    entry->RecordPosition(reader, labelIndex, lineOffset, column);
  else
    entry->SetPosition(std::move(names->File), std::move(names->Label), labelIndex, lineOffset, column);
  thread.Control().AfterJump(before);
}

void Sub(TCommandContext& context) {
  if (TJumpPlan* kept = KeptPlan(context)) return Call(context, *kept, context.Statement);
  TJumpPlan plan = MakePlan(context);
  Call(context, plan, nullptr);
}

void Ret(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const int32_t before = thread.Parts().CallStack->Count();
  if (context.Args[1].empty())
    thread.Control().ReturnFromSubroutine({});
  else
    thread.Control().ReturnFromSubroutine(thread.Control().ResolveLabelArgument(context.Args[1]));
  thread.Control().AfterJump(before);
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
}  // namespace jump_statements

constinit const TCommandTable kJumpStatements = CommandTable<jump_statements::kRows>();

}  // namespace kiv
