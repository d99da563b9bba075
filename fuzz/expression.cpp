// Expressions, references and argument lists from arbitrary bytes. Each
// line of the input is used in turn as an expression, a reference to
// declare, step, set and read, an argument list to split, and an expression
// whose errors are reported (the fourth line only: the log is a file).
// The first few expressions are held with their parsed forms and evaluated
// again after every line, as a script's kept lines are, while the lines
// declare and remove variables around them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "foundation/ErrorLogLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  ClearErrorLog();
  TValueObjectCallbacks callbacks;
  callbacks.Create = [](const std::string&, const std::string&, const std::string&) { return true; };
  callbacks.Remove = callbacks.Create;
  TKivCalculation calc(callbacks);
  calc.SetErrorReporting(false);
  calc.DeclareVariable("x", "int", false, 255, vsGame, svtInteger, 0);
  calc.DeclareVariable("s", "str", false, 255, vsGame, svtString, 0);
  calc.DeclareVariable("a[3,4]", "int", false, 255, vsSystem, svtInteger, 0);
  calc.DeclareVariable("o[2]", "img", false, 253, vsGame, svtObject, 0);
  calc.DeclareVariable("l", "int", false, 255, vsLocal, svtInteger, 1);
  calc.SetVariable("s", 0, TReturnValue::Str("abc"));

  constexpr size_t kHeldCount = 8;
  std::vector<std::pair<std::string, TExpressionFormRef>> held;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int line = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view text = input.substr(start, end - start);
    TReturnValue value;
    switch (line++ % 4) {
      case 0:
        calc.Evaluate(text, 1, value);
        if (held.size() < kHeldCount) held.emplace_back(std::string(text), nullptr);
        break;
      case 1:
        calc.DeclareVariable(text, "int", false, 255, vsLocal, svtInteger, 1);
        calc.StepVariable(text, 1, 1);
        calc.SetVariable(text, 1, value);
        calc.GetVariableValue(text, 1, value);
        break;
      case 2:
        SplitArguments(text, ',', 9);
        calc.Evaluate(text, 0, value);
        break;
      default:
        // Reported errors go to the log file: one such line per input.
        calc.SetErrorReporting(line == 4);
        calc.Evaluate(text, 1, value);
        calc.SetErrorReporting(false);
        calc.LocalTable()->RemoveDeeperThan(0);
        break;
    }
    for (auto& [expression, form] : held) calc.Evaluate(expression, 1, value, form, false);
    start = end + 1;
  }
  return 0;
}
