// The expression evaluator: nanoseconds per evaluation of typical script
// arguments, and variable lookup with 10, 1 000 and 10 000 game variables
// against a hash map from the folded name to the variable's place as the
// peer (the name folded to lower case first, as the lookup ignores case).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "ThreadTime.h"
#include "engine/eval/KivCalculationLib.h"
#include "foundation/uMisc_Sjis.h"

namespace {

using kiv::TKivCalculation;
using kiv::TReturnValue;

// An evaluator with x = 7, s = "hello world", a[4,5] and `count` game
// variables v0, v1, ...
std::unique_ptr<TKivCalculation> MakeCalculation(int count) {
  auto calc = std::make_unique<TKivCalculation>();
  calc->DeclareVariable("x", "int", false, 255, kiv::vsGame, kiv::svtInteger, 0);
  calc->SetIntVariable("x", 0, 7);
  calc->DeclareVariable("s", "str", false, 255, kiv::vsGame, kiv::svtString, 0);
  calc->SetVariable("s", 0, TReturnValue::Str("hello world"));
  calc->DeclareVariable("a[4,5]", "int", false, 255, kiv::vsGame, kiv::svtInteger, 0);
  calc->SetIntVariable("a[2,3]", 0, 11);
  for (int i = 0; i < count; ++i)
    calc->DeclareVariable("v" + std::to_string(i), "int", false, 255, kiv::vsGame, kiv::svtInteger, 0);
  return calc;
}

void Evaluate(benchmark::State& state, const std::string& expression) {
  auto calc = MakeCalculation(0);
  TReturnValue value;
  if (!calc->Evaluate(expression, 0, value)) state.SkipWithError("the expression failed");
  for (auto _ : state) {
    calc->Evaluate(expression, 0, value);
    benchmark::DoNotOptimize(value.IntValue);
  }
  state.counters["ns_per_eval"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string Chain20() {
  // 20 operators over every precedence level but assignment.
  return "1 + 2 * 3 - 4 / 2 + 5 % 3 << 1 | 6 & 7 ^ 8 + x * 2 - 9 >> 1 == 3 + 4 - 1 * 2 != 0 && 1";
}

std::string Nested10() {
  std::string text = "x";
  for (int i = 0; i < 10; ++i) text = "(" + text + " + " + std::to_string(i) + ")";
  return text;
}

// Lookup of a variable from the middle of the table: ours (the evaluator's
// FindVariable through the name index) against the hash map, timed in
// batches in the same run.
void BM_VariableLookup_vs_map(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto calc = MakeCalculation(count);
  const kiv::TValue& table = *calc->GameTable();
  std::vector<std::string> names;
  for (int i = 0; i < 16; ++i) names.push_back("V" + std::to_string((count / 2 + i * 37) % count));

  std::unordered_map<std::string, int> places;
  for (int i = 0; i < table.Count(); ++i)
    if (table.Item(i).Level() == 0) places.emplace(table.Item(i).FoldedName(), i);
  auto find = [&places](const std::string& name) {
    const auto found = places.find(kiv::SjisLowerCase(name));
    return found == places.end() ? -1 : found->second;
  };
  for (const std::string& name : names) {
    int position = -1, scope = 0;
    calc->FindVariable(name, 0, position, scope);
    if (find(name) < 0 || position < 0) state.SkipWithError("a variable was not found");
  }
  constexpr int kBatch = 256;
  double ours = 0, peer = 0;
  int64_t lookups = 0;
  for (auto _ : state) {
    const double start = kiv::bench::ThreadSeconds();
    for (int i = 0; i < kBatch; ++i) {
      int position, scope;
      calc->FindVariable(names[static_cast<size_t>(i) & 15], 0, position, scope);
      benchmark::DoNotOptimize(position);
    }
    const double middle = kiv::bench::ThreadSeconds();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(find(names[static_cast<size_t>(i) & 15]));
    const double end = kiv::bench::ThreadSeconds();
    ours += (middle - start) * 1e9;
    peer += (end - middle) * 1e9;
    lookups += kBatch;
  }
  state.counters["ours_ns"] = ours / static_cast<double>(lookups);
  state.counters["map_ns"] = peer / static_cast<double>(lookups);
  state.counters["ours/map"] = ours / peer;
}

}  // namespace

BENCHMARK_CAPTURE(Evaluate, literal, std::string("12345"));
BENCHMARK_CAPTURE(Evaluate, variable, std::string("x"));
BENCHMARK_CAPTURE(Evaluate, chain_20_operators, Chain20());
BENCHMARK_CAPTURE(Evaluate, nested_10_parentheses, Nested10());
BENCHMARK_CAPTURE(Evaluate, indexed_element, std::string("a[2,3]"));
BENCHMARK_CAPTURE(Evaluate, string_comparison, std::string("s == \"Hello World\""));
BENCHMARK(BM_VariableLookup_vs_map)->Arg(10)->Arg(1000)->Arg(10000);
