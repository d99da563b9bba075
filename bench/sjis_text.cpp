// Name handling against plain byte peers on the same names: comparing
// without case (peer: the C library's strcasecmp, which knows no two-byte
// characters), lowering (peer: an ASCII tolower loop) and hashing (peer:
// std::hash of the view).
#include <benchmark/benchmark.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "foundation/uMisc_Sjis.h"

namespace {

// Data-file names as games use them: folders, ASCII words, kana and kanji.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  const char* stems[] = {"System\\Image\\Button", "bg\\\x8A\x77\x8D\x5A_Day",  // 学校
                         "chara\\\x83\x41\x83\x8A\x83\x58\\Face", "Sound\\BGM\\Title_Loop"};
  // Four stems are cycled by i % 4, each followed by its index and ".PNG" for odd i or ".ogg" for
  // even i, so i = 5 gives the second stem plus "5.PNG", and all 64 names differ.
  for (int i = 0; i < 64; ++i)
    names.push_back(std::string(stems[i % 4]) + std::to_string(i) + (i % 2 ? ".PNG" : ".ogg"));
  return names;
}

void BM_SjisCompareText(benchmark::State& state) {
  const auto names = Names();
  std::vector<std::string> upper;
  // Each name is paired with its upper-cased copy, built once before timing so that only the
  // comparison is measured.
  for (const auto& n : names) upper.push_back(kiv::SjisLocaleUpperCase(n));
  for (auto _ : state)
    for (size_t i = 0; i < names.size(); ++i)
      benchmark::DoNotOptimize(kiv::SjisCompareText(names[i], upper[i]));
  // Items count single comparisons: iterations times the 64 pairs, so this rate and the peer's can
  // be set side by side.
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_SjisCompareText);

void BM_Peer_strcasecmp(benchmark::State& state) {
  const auto names = Names();
  std::vector<std::string> upper;
  // The same pairs as the comparison above, upper-cased by the same function, so the peer works on
  // identical bytes.
  for (const auto& n : names) upper.push_back(kiv::SjisLocaleUpperCase(n));
  for (auto _ : state)
    for (size_t i = 0; i < names.size(); ++i)
      benchmark::DoNotOptimize(strcasecmp(names[i].c_str(), upper[i].c_str()));
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_Peer_strcasecmp);

void BM_SjisLowerCase(benchmark::State& state) {
  const auto names = Names();
  for (auto _ : state)
    for (const auto& n : names) benchmark::DoNotOptimize(kiv::SjisLowerCase(n));
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_SjisLowerCase);

void BM_Peer_AsciiToLower(benchmark::State& state) {
  const auto names = Names();
  for (auto _ : state)
    for (const auto& n : names) {
      // The copy is made inside the timed loop, so the peer's cost includes building a fresh
      // string for each name.
      std::string r(n);
      // Bytes go through unsigned char because std::tolower is undefined for negative char values,
      // which bytes above 0x7F of the two-byte characters would give.
      std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_Peer_AsciiToLower);

void BM_StringHash(benchmark::State& state) {
  const auto names = Names();
  for (auto _ : state)
    for (const auto& n : names) benchmark::DoNotOptimize(kiv::StringHash(n));
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_StringHash);

void BM_Peer_StdHash(benchmark::State& state) {
  const auto names = Names();
  // The view hashes the name's bytes in place, with no string built per call.
  for (auto _ : state)
    for (const auto& n : names) benchmark::DoNotOptimize(std::hash<std::string_view>{}(n));
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_Peer_StdHash);

}  // namespace
