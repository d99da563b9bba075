// The general statements: the statements that are neither block
// statements, jumps nor label lines and that name no object (waits, text
// and pattern functions, variable declarations, thread requests and a few
// switches). Each group's handlers are in a file of its own; this file
// lays them out in one table and holds the thread statements.
#include <string>

#include "engine/eval/KivCalculationLib.h"
#include "engine/statements/GeneralStatementGroups.h"
#include "engine/statements/KivStatements.h"
#include "engine/thread/KivScriptLib.h"

namespace kiv {

namespace general {

void ResultText(TKivScript& thread, std::string_view text) {
  thread.Results().ClearResults();
  thread.Results().SetStrVariable("ResultStr", 0, text);
}

void ResultInt(TKivScript& thread, int32_t value) {
  thread.Results().ClearResults();
  thread.Results().SetIntVariable("ResultInt", 0, value);
}

// \thrd leaves the engine a request to enter (mode 1) or leave (mode 0)
// the system thread, at the label given.
void ThreadRequest(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  const int32_t mode = IntArgument(context, 1);
  thread.Requests().Label = thread.Control().ResolveLabelArgument(CommandArgument(context, 2));
  if (mode == 1) thread.Requests().Code = srEnterSystemThread;
  if (mode == 0) thread.Requests().Code = srLeaveSystemThread;
}

// \srct: while set, scope objects and the variable statements use the
// parent thread.
void SetParentObjects(TCommandContext& context) {
  context.Thread.State().ParentObjects = IntArgument(context, 1);
}

// \vget: a value of the parent thread into a variable of this one.
void ParentGet(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TKivScript& parent = *thread.Config().ParentThread();
  if (!thread.Parts().Evaluator || !parent.Parts().Evaluator) return;
  TReturnValue value;
  parent.Parts().Evaluator->Evaluate(CommandArgument(context, 2), parent.CallLevel(), value);
  value.StrValue.resize(SavableText(value.StrValue).size());
  thread.Parts().Evaluator->SetVariable(CommandArgument(context, 1), thread.CallLevel(), value);
}

// \vset: a value of this thread into a variable of the parent thread.
void ParentSet(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  TKivScript& parent = *thread.Config().ParentThread();
  if (!parent.Parts().Evaluator) return;
  TReturnValue value;
  thread.EvaluateArgument(context, 2, value);
  value.StrValue.resize(SavableText(value.StrValue).size());
  parent.Parts().Evaluator->SetVariable(CommandArgument(context, 1), parent.CallLevel(), value);
}

// \dout, \dbrk and \ddlg are debugging aids that this engine accepts and
// ignores.
void Nothing(TCommandContext&) {}

constexpr TCommandRow kRows[] = {
    // Waits.
    {"time", Time},
    {"sndt", SoundTime},
    {"btn", Button},
    {"wav", Wave},
    {"msg", Message},
    {"stop", Stop},
    {"play", Play},
    {"wait", Wait},
    {"clk", Click},
    {"draw", Draw},
    {"zero", Zero},
    // Texts.
    {"trim", Trim},
    {"div", Divide},
    {"copy", Copy},
    {"cpy", Copy},
    {"len", Length},
    {"pos", Position},
    {"hcpy", ByteCopy},
    {"hlen", ByteLength},
    {"hpos", BytePosition},
    {"rep", Replace},
    {"lowc", LowerCase},
    {"upc", UpperCase},
    {"zenc", FullWidth},
    {"hanc", HalfWidth},
    {"fmt", Format},
    // Regular expressions: \bspl matches as \bmat does, \btra substitutes
    // as \bsub does.
    {"bmat", PatternMatch},
    {"bspl", PatternMatch},
    {"bsub", PatternSubstitute},
    {"btra", PatternSubstitute},
    // Variables.
    {"var", DeclareLocal},
    {"gvar", DeclareGame},
    {"svar", DeclareSystem},
    {"del", Delete},
    {"init", Init},
    {"cal", Calculate},
    {"scp", Scope},
    {"vexs", VariableExists},
    {"fexs", FileExists},
    {"lexs", LabelExists},
    {"swap", Swap},
    {"fobj", ObjectName},
    // Threads.
    {"thrd", ThreadRequest},
    {"srct", SetParentObjects},
    {"vget", ParentGet},
    {"vset", ParentSet},
    // Debugging aids.
    {"dout", Nothing},
    {"dbrk", Nothing},
    {"ddlg", Nothing},
};

}  // namespace general

constinit const TCommandTable kGeneralStatements = CommandTable<general::kRows>();

}  // namespace kiv
