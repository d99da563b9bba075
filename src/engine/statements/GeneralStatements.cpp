// The general statements: the statements that are neither block
// statements, jumps nor label lines and that name no object (waits, text
// and pattern functions, variable declarations, thread requests and a few
// switches). Of them only \cal is here so far; every other statement goes
// on to the scope objects.
#include <string>

#include "engine/statements/KivStatements.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"

namespace kiv {

namespace {

// \cal evaluates each argument that is given, for its effects.
void Cal(TCommandContext& context) {
  TReturnValue value;
  for (size_t i = 1; i < context.Args.size(); ++i) {
    if (context.Args[i].empty()) continue;
    context.Thread.EvaluateArgument(context, i, value, false);
    if (value.IsError()) LogError(std::string(control_texts::kCalculationFailed) + context.Args[i]);
  }
}

constexpr TCommandRow kRows[] = {
    {"cal", Cal},
};

}  // namespace

constinit const TCommandTable kGeneralStatements = CommandTable<kRows>();

}  // namespace kiv
