// The variable statements: declaring, removing and resetting variables,
// asking whether names, files and labels exist, evaluating, exchanging
// and scoping. While the thread works on its parent's objects (\srct) the
// declarations and the questions act on the parent thread: its tables at
// its call level, its path resolver and its reader.
#include <string>

#include "engine/eval/KivCalculationLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/statements/GeneralStatementGroups.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/input/KivPath.h"

namespace kiv::general {

namespace {

// \var, \gvar and \svar: declares each reference by the type word: "int"
// and "str" values, "obj" names of objects, any other word objects of
// that type made for each element (not writable). A reference that cannot
// be declared is skipped quietly; a type word no object type has declares
// nothing and logs the failure.
void DeclareIn(TCommandContext& context, int scope) {
  TKivScript& target = TargetThread(context);
  if (!target.Parts().Evaluator) return;
  const std::string type = SjisLowerCase(CommandArgument(context, 1));
  uint8_t valueType = svtObject;
  bool namesOnly = false;
  uint16_t lock = 255;
  if (type == "int") {
    valueType = svtInteger;
  } else if (type == "str") {
    valueType = svtString;
  } else if (type == "obj") {
    namesOnly = true;
  } else {
    lock = 253;
    // An element with no object behind it could never be saved or loaded
    // again: a type no factory makes declares nothing, and says so.
    if (!target.Objects().MakesObjectType(type)) {
      for (size_t k = 2; k < context.Args.size(); ++k)
        if (!context.Args[k].empty()) LogError(std::string(calc_texts::kObjectCreateFailed) + context.Args[k]);
      return;
    }
  }
  const int level = target.CallLevel();
  for (size_t k = 2; k < context.Args.size(); ++k) {
    if (context.Args[k].empty()) continue;
    target.Parts().Evaluator->DeclareVariable(context.Args[k], type, namesOnly, lock, scope, valueType,
                                              level);
  }
}

}  // namespace

void DeclareLocal(TCommandContext& context) {
  DeclareIn(context, vsLocal);
}

void DeclareGame(TCommandContext& context) {
  DeclareIn(context, vsGame);
}

void DeclareSystem(TCommandContext& context) {
  DeclareIn(context, vsSystem);
}

// \del: removes each name that may be removed, quietly.
void Delete(TCommandContext& context) {
  TKivScript& target = TargetThread(context);
  if (!target.Parts().Evaluator) return;
  for (size_t k = 1; k < context.Args.size(); ++k)
    if (!context.Args[k].empty())
      target.Parts().Evaluator->RemoveVariable(context.Args[k], target.CallLevel());
}

// \init: every element of each name back to its zero value.
void Init(TCommandContext& context) {
  TKivScript& target = TargetThread(context);
  if (!target.Parts().Evaluator) return;
  for (size_t k = 1; k < context.Args.size(); ++k)
    if (!context.Args[k].empty()) target.Parts().Evaluator->InitVariable(context.Args[k], target.CallLevel());
}

namespace {

// Kept apart from the statement, which runs very often and fails seldom.
[[gnu::noinline, gnu::cold]] void ReportCalculationFailed(const std::string& argument) {
  LogError(std::string(control_texts::kCalculationFailed) + argument);
}

// One argument of \cal evaluated in full, its failure logged.
[[gnu::noinline]] void CalculateArgument(TCommandContext& context, size_t k) {
  TReturnValue value;
  context.Thread.EvaluateArgument(context, k, value, false);
  if (value.IsError()) ReportCalculationFailed(context.Args[k]);
}

}  // namespace

// \cal evaluates each argument that is given, for its effects. An argument
// whose held form still keeps its elements runs straight on them, at the
// evaluator and call level asked once; any other is evaluated in full,
// after which both are asked again.
void Calculate(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const TParsedStatement* statement = context.KeptStatement();
  // The pieces past the last given one are all empty.
  const size_t end = statement ? statement->ArgEnd : context.Args.size();
  const size_t formCount = statement ? statement->Forms.size() : 0;
  TKivCalculation* calc = thread.Parts().Evaluator.get();
  int level = thread.CallLevel();
  for (size_t k = 1; k < end; ++k) {
    if (context.Args[k].empty()) continue;
    int32_t ignored;
    if (calc && k < formCount && calc->RunHeld(statement->Forms[k].get(), level, ignored)) continue;
    CalculateArgument(context, k);
    calc = thread.Parts().Evaluator.get();
    level = thread.CallLevel();
  }
}

// \scp: the objects the next object commands apply to. Arguments past the
// routine's sixteen scope names are not taken.
void Scope(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TScriptRoutine* routine = thread.CurrentRoutine();
  if (!routine) return;
  for (std::string& name : routine->ScopeNames) name.clear();
  TReturnValue value;
  for (size_t k = 1; k < context.Args.size() && k <= TScriptRoutine::kScopeCount; ++k) {
    if (context.Args[k].empty()) continue;
    thread.EvaluateArgument(context, k, value);
    if (value.ValueType == svtObject || value.ValueType == svtString)
      routine->ScopeNames[k - 1] = value.StrValue;
    else
      LogError(std::string(general_texts::kScopeNotObject) + context.Args[k]);
  }
}

// \vexs: where the name is seen: 0 nowhere, 1 system, 2 game, 3 local.
void VariableExists(TCommandContext& context) {
  TKivScript& target = TargetThread(context);
  const int scope = target.Parts().Evaluator ? target.Parts().Evaluator->VariableExists(
                                                   CommandArgument(context, 1), target.CallLevel())
                                             : int{vsNotFound};
  ResultInt(context.Thread, scope);
}

// \fexs: 1 and the data path when the script's file name resolves.
void FileExists(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const std::string name = TextArgument(context, 1);
  TKivScript& target = TargetThread(context);
  thread.Results().ClearResults();
  const std::string path =
      target.Parts().Path ? target.Parts().Path->ResolveFile(name, false, false) : std::string();
  if (path.empty()) return;
  thread.Results().SetIntVariable("ResultInt", 0, 1);
  thread.Results().SetStrVariable("ResultStr", 0, path);
}

// \lexs: 1 when the script being read has the label.
void LabelExists(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const std::string label = thread.Control().ResolveLabelArgument(CommandArgument(context, 1));
  TKivScript& target = TargetThread(context);
  thread.Results().ClearResults();
  if (target.Parts().Reader && target.Parts().Reader->FindLabel(label) >= 0)
    thread.Results().SetIntVariable("ResultInt", 0, 1);
}

// \swap,a,b: exchanges the values of two integer or two text variables,
// or what two objects hold.
void Swap(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  if (!thread.Parts().Evaluator) return;
  TKivCalculation& calc = *thread.Parts().Evaluator;
  const std::string& a = CommandArgument(context, 1);
  const std::string& b = CommandArgument(context, 2);
  const int level = thread.CallLevel();
  TReturnValue first;
  TReturnValue second;
  calc.GetVariableValue(a, level, first);
  calc.GetVariableValue(b, level, second);
  if (first.ValueType != second.ValueType) {
    LogError(std::string(general_texts::kSwapTypesDiffer) + a);
    return;
  }
  if (first.ValueType == svtInteger || first.ValueType == svtString) {
    calc.SetVariable(a, level, second);
    calc.SetVariable(b, level, first);
  } else if (first.ValueType == svtObject) {
    if (!thread.Objects().SwapObjects(first.StrValue, second.StrValue))
      LogError(std::string(general_texts::kSwapObjectsFailed) + a + "/" + b);
  }
}

// \fobj: the object name a variable holds, in `ResultObj`.
void ObjectName(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const std::string name = TextArgument(context, 1);
  TKivScript& target = TargetThread(context);
  TReturnValue value;
  if (target.Parts().Evaluator) target.Parts().Evaluator->GetVariableValue(name, target.CallLevel(), value);
  thread.Results().ClearResults();
  if (value.ValueType == svtObject) thread.Results().SetObjVariable("ResultObj", 0, value.StrValue);
}

}  // namespace kiv::general
