// The script reader on a 100 000-line game script spread over ten included
// files: loading (comments, includes, labels) against a plain line splitter
// (std::getline into a vector) on the same bytes, and cutting statements
// against cutting the same lines at every backslash with memchr, which knows
// neither quotes, braces nor two-byte characters. Then the first jump into
// one packed script file of 10 000 and of 100 000 lines, as a game makes it
// (read from a compressed pack entry through the data-file layer, split,
// labels indexed), against reading the same entry and splitting its lines
// with std::getline; processor time of the thread, and the page faults
// each side takes per jump (fresh memory is faulted in page by page, which
// costs as much as the work on a big file). The jump is made by a new
// reader each time (the coldest case), and by one reader that lives on, as
// a game's thread reader does, and jumps there from another script.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FilePackBuilder.h"
#include "PeerRatio.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "platform/files.h"

namespace {

constexpr int kParts = 10;
constexpr int kLinesPerPart = 10000;

// One included part: a label every 50 lines, message lines with kana and
// kanji, commands with quotes and braces, comments.
std::string MakePart(int part) {
  std::string text;
  for (int i = 0; i < kLinesPerPart; ++i) {
    switch (i % 50 == 0 ? -1 : i % 5) {
      case -1:
        text += "@@part" + std::to_string(part) + "_" + std::to_string(i) + "\r\n";
        break;
      case 0:
        text +=
            "\\msg,\"\x83\x41\x83\x8A\x83\x58\",\"\x8D\xA1\x93\xFA\x82\xCD\x95\x5C\x8E\xA6\x82\xCC"
            "\x83\x65\x83\x58\x83\x67\x82\xC5\x82\xB7\x81\x42\"\\wait\r\n";
        break;
      case 1:
        text += "\tbg.l,\"image\\\\bg" + std::to_string(i) + ".png\",0,0  // background\r\n";
        break;
      case 2:
        text += "\\if,{a[" + std::to_string(i) + "] > 3 \\ b}\\set,x,x+1\r\n";
        break;
      case 3:
        text += "/* note */ \\snd,\"bgm\\\\title.ogg\",1\r\n";
        break;
      default:
        text += "\r\n";
        break;
    }
  }
  return text;
}

struct TScript {
  std::map<std::string, std::string> files;
  std::string all;  // every part, for the peers
  TScript() {
    std::string main = "@@main\r\n";
    for (int part = 0; part < kParts; ++part) {
      const std::string name = "part" + std::to_string(part) + ".s";
      files[name] = MakePart(part);
      all += files[name];
      main += "@@@" + name + "\r\n";
    }
    files["main.s"] = main;
  }
};

const TScript& Script() {
  static const TScript script;
  static const bool installed = [] {
    kiv::SetScriptFileSource([](std::string_view name, std::string& resolved, std::string* bytes) {
      const auto it = script.files.find(std::string(name));
      if (it == script.files.end()) return false;
      resolved = it->first;
      if (bytes != nullptr) *bytes = it->second;
      return true;
    });
    return true;
  }();
  (void)installed;
  return script;
}

void BM_LoadScript(benchmark::State& state) {
  const TScript& script = Script();
  kiv::TKivReader reader;
  for (auto _ : state) {
    if (!reader.LoadScript("main.s", true)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(reader.LineCount());
  }
  state.SetItemsProcessed(state.iterations() * kParts * kLinesPerPart);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(script.all.size()));
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond);

void BM_Peer_GetlineSplit(benchmark::State& state) {
  const TScript& script = Script();
  for (auto _ : state) {
    std::istringstream in(script.all);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * kParts * kLinesPerPart);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(script.all.size()));
}
BENCHMARK(BM_Peer_GetlineSplit)->Unit(benchmark::kMillisecond);

void BM_ReadStatements(benchmark::State& state) {
  Script();
  kiv::TKivReader reader;
  reader.LoadScript("main.s", true);
  int64_t statements = 0;
  for (auto _ : state) {
    reader.Seek("@@main", 0, 0);
    while (!reader.AtEnd()) {
      const std::string statement = reader.ReadStatement();
      statements += statement.empty() ? 0 : 1;
      benchmark::DoNotOptimize(statement.data());
    }
  }
  state.SetItemsProcessed(statements);
}
BENCHMARK(BM_ReadStatements)->Unit(benchmark::kMillisecond);

void BM_Peer_MemchrBackslash(benchmark::State& state) {
  Script();
  kiv::TKivReader reader;
  reader.LoadScript("main.s", true);
  int64_t statements = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < reader.LineCount(); ++i) {
      const std::string_view line = reader.Line(i);
      const char* p = line.data();
      const char* end = p + line.size();
      while (p < end) {
        const char* next =
            static_cast<const char*>(std::memchr(p + 1, '\\', static_cast<size_t>(end - p - 1)));
        if (next == nullptr) next = end;
        const std::string statement(p, next);
        ++statements;
        benchmark::DoNotOptimize(statement.data());
        p = next;
      }
    }
  }
  state.SetItemsProcessed(statements);
}
BENCHMARK(BM_Peer_MemchrBackslash)->Unit(benchmark::kMillisecond);

// A game folder whose data pack holds "big10000.s" and "big100000.s" (the
// parts above, joined, with a label at the top), compressed as kivpack
// stores scripts; mounted as the program folder's "GameData\\".
struct TPackedScripts {
  TPackedScripts() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv_bench_reader_XXXXXX").string();
    folder = mkdtemp(pattern.data());
    std::filesystem::create_directories(folder / "GameData");
    kiv::tools::TFilePackBuilder builder(kiv::kFilePackVersion30);
    builder.Begin(folder / "GameData" / "data0.pack");
    for (int lines : {10000, 100000}) {
      std::string text = "@@start\r\n";
      for (int part = 0; part * kLinesPerPart < lines; ++part) text += MakePart(part);
      kiv::tools::TFilePackEntryFlags flags;
      flags.Compress = true;
      builder.Add(Name(lines), text.data(), text.size(), flags);
      sizes[lines] = text.size();
    }
    const std::filesystem::path hash = folder / "GameData" / "data0.hash";
    builder.Finish(&hash);
    kiv::platform::SetProgramFolder(folder);
    kiv::SetScriptFileSource(nullptr);
    kiv::MountDataPacks("GameData\\");
  }
  ~TPackedScripts() {
    kiv::UnmountDataPacks();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static std::string Name(int lines) { return "big" + std::to_string(lines) + ".s"; }
  std::filesystem::path folder;
  std::map<int, size_t> sizes;
};

// The page faults the calling thread has taken so far.
int64_t ThreadPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

void BM_FirstJump_vs_GetlineSplit(benchmark::State& state) {
  static TPackedScripts packed;
  const int lines = static_cast<int>(state.range(0));
  const bool kept = state.range(1) != 0;
  const std::string name = TPackedScripts::Name(lines);
  const std::string other = TPackedScripts::Name(lines == 10000 ? 100000 : 10000);
  kiv::TKivReader keptReader;
  kiv::bench::TPeerRatio ratio;
  int64_t oursFaults = 0;
  int64_t peerFaults = 0;
  for (auto _ : state) {
    // The kept reader was last in the other script.
    if (kept && !keptReader.JumpTo(other, "@@start")) state.SkipWithError("the jump failed");
    const int64_t faultsBefore = ThreadPageFaults();
    ratio.TimeOurs([&] {
      kiv::TKivReader fresh;
      kiv::TKivReader& reader = kept ? keptReader : fresh;
      if (!reader.JumpTo(name, "@@start")) state.SkipWithError("the jump failed");
      benchmark::DoNotOptimize(reader.LineCount());
    });
    const int64_t faultsBetween = ThreadPageFaults();
    oursFaults += faultsBetween - faultsBefore;
    ratio.TimePeer([&] {
      auto stream = kiv::OpenDataFileStream(name);
      std::istringstream in(std::string(reinterpret_cast<const char*>(stream->Memory()),
                                        static_cast<size_t>(stream->Size())));
      std::vector<std::string> split;
      for (std::string line; std::getline(in, line);) split.push_back(line);
      benchmark::DoNotOptimize(split.data());
    });
    peerFaults += ThreadPageFaults() - faultsBetween;
  }
  const double jumps = static_cast<double>(state.iterations());
  state.counters["ours_faults"] = static_cast<double>(oursFaults) / jumps;
  state.counters["getline_faults"] = static_cast<double>(peerFaults) / jumps;
  ratio.Report(state, static_cast<double>(packed.sizes[lines]), 1e6, "MBps", "getline");
  // Milliseconds of one first jump.
  const double rate = state.counters["ours_MBps"];
  state.counters["ours_ms"] = rate > 0 ? static_cast<double>(packed.sizes[lines]) / (rate * 1e6) * 1e3 : 0;
  state.counters["lines"] = lines;
  state.counters["kept_reader"] = kept ? 1 : 0;
  state.counters["file_bytes"] = static_cast<double>(packed.sizes[lines]);
}
BENCHMARK(BM_FirstJump_vs_GetlineSplit)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"lines", "kept"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
