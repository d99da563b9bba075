// Saving and loading a game whose save stream is about 1 MB (10 000 game
// variables), scrambled and compressed as the settings default, in memory
// (the disk's sync is not timed). Counters: the stream's size before and
// after compression, and the byte-pair compressor's share of the save with
// its speed against zlib's deflate at level 1 on the same stream.
//
// Then two scenes as games have them: 50 image objects, and 1000, each with
// a full message log of 256 pages, in a script of 20 000 lines. Their save and load are timed by the
// calling thread's processor time, as the window's thread spends it, without
// the disk; the compressor's speed on their streams is reported beside.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BytePairBefore.h"
#include "PeerRatio.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/save/KivSaveData.h"
#include "engine/save/KivSaveGame.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Stream.h"
#include "objects/widgets/KivLogdataLib.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kSeed = 47193;

// A script of about Lines lines as a game's chapter has them: a label
// every 20 lines, text lines and commands between.
std::string ChapterScript(int lines) {
  std::string script = "@@top\r\n\\wait,1\r\n";
  for (int i = 0; i < lines; ++i) {
    if (i % 20 == 0) script += "@@scene" + std::to_string(i / 20) + "\r\n";
    script += i % 4 == 3 ? "\\wait,300\\snd.play,se" + std::to_string(i % 7) + "\r\n"
                         : "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41line " + std::to_string(i) + "\r\n";
  }
  return script;
}

// Sets the thread up in a program folder of its own (named Name, made
// here; the caller removes it), waiting in a script served from memory
// (Lines lines after its first two).
std::filesystem::path StartThread(kiv::TKivScript& thread, const kiv::TKivScriptServices& services,
                                  const std::string& name, int lines = 0) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kiv_bench_" + name + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  kiv::platform::SetProgramFolder(folder);
  kiv::SetScriptFileSource([script = ChapterScript(lines)](std::string_view, std::string& resolved,
                                                           std::string* bytes) {
    resolved = "bench.s";
    if (bytes) *bytes = script;
    return true;
  });
  thread.Setup(services, nullptr);
  thread.Parts().Reader->LoadScript("bench.s", true);
  thread.Parts().Reader->Seek("@@top", 0, 0);
  return folder;
}

// A thread with 10 000 game variables of 24 integers each.
struct TBigGame {
  TBigGame() {
    folder = StartThread(thread, {}, "save");
    for (int v = 0; v < 10000; ++v) {
      const std::string name = "var" + std::to_string(v);
      thread.Parts().Evaluator->DeclareVariable(name + "[24]", "int", true, 7, kiv::vsGame, kiv::svtInteger,
                                                0);
      for (int i = 0; i < 24; i += 3)
        thread.Parts().Evaluator->SetIntVariable(name + "[" + std::to_string(i) + "]", 0, v * 31 + i);
    }
  }
  ~TBigGame() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  kiv::TKivScript thread{"GameThread"};
};

TBigGame& Game() {
  static TBigGame game;
  return game;
}

// As the thread's save does it, without the thumbnail and the disk.
std::vector<uint8_t> SaveToMemory(kiv::TKivScript& thread) {
  kiv::TMemoryStream stream;
  stream.Reserve(kiv::kGameStreamReserve);
  kiv::WriteGameStream(thread, stream);
  kiv::TKivSaveData save(kSeed);
  save.SetHeader("", "", "", "", "");
  save.SetData(std::move(stream));
  kiv::TMemoryStream file;
  save.SaveToStream(&file, true, true);
  return file.Bytes();
}

void BM_SaveGame(benchmark::State& state) {
  kiv::TKivScript& thread = Game().thread;
  size_t size = 0;
  for (auto _ : state) size = SaveToMemory(thread).size();
  kiv::TMemoryStream stream;
  kiv::WriteGameStream(thread, stream);
  state.counters["stream_bytes"] = static_cast<double>(stream.Size());
  state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_LoadGame(benchmark::State& state) {
  kiv::TKivScript& thread = Game().thread;
  const std::vector<uint8_t> file = SaveToMemory(thread);
  for (auto _ : state) {
    kiv::TMemoryStream in(file.data(), file.size());
    kiv::TKivSaveData save(kSeed);
    save.LoadFromStream(&in, false, true);
    auto stage = kiv::StageGameStream(thread, std::make_unique<kiv::TMemoryStream>(save.Data()->Bytes()));
    if (!stage)
      state.SkipWithError("the stream did not stage");
    else
      kiv::CommitGameStage(thread, *stage);
  }
}

// The compressor alone on the game's stream, against deflate level 1; its
// share of the whole save is reported as well.
void BM_BytePairOnSaveStream_vs_deflate1(benchmark::State& state) {
  kiv::TKivScript& thread = Game().thread;
  kiv::TMemoryStream stream;
  kiv::WriteGameStream(thread, stream);
  const std::vector<uint8_t> bytes = stream.Bytes();
  kiv::bench::TPeerRatio ratio;
  size_t packed = 0;
  double compressTime = 0, saveTime = 0;
  for (auto _ : state) {
    // Both read the stream where it lies, as the save does, on one thread
    // each (the compressor's share of the save is its share of the calling
    // thread's time, with the workers' help).
    ratio.TimeOurs([&] {
      auto out = kiv::BytePairCompressBytesOnOneThread(bytes.data(), bytes.size());
      packed = static_cast<size_t>(out->Size());
    });
    compressTime += kiv::bench::ThreadSecondsOf(
        [&] { benchmark::DoNotOptimize(kiv::BytePairCompressBytes(bytes.data(), bytes.size())); });
    ratio.TimePeer([&] {
      std::vector<uint8_t> out(compressBound(bytes.size()));
      uLongf size = out.size();
      compress2(out.data(), &size, bytes.data(), bytes.size(), 1);
      benchmark::DoNotOptimize(size);
    });
    saveTime += kiv::bench::ThreadSecondsOf([&] { benchmark::DoNotOptimize(SaveToMemory(thread)); });
  }
  ratio.Report(state, static_cast<double>(bytes.size()), 1e6, "MBps", "deflate1");
  state.counters["stream_bytes"] = static_cast<double>(bytes.size());
  state.counters["packed_bytes"] = static_cast<double>(packed);
  state.counters["share_of_save"] = saveTime > 0 ? compressTime / saveTime : 0;
}

// The compressor on the game's stream against the one it replaced (every
// replacement rewriting the whole block); both write the same bytes.
void BM_BytePairOnSaveStream_vs_before(benchmark::State& state) {
  kiv::TMemoryStream stream;
  kiv::WriteGameStream(Game().thread, stream);
  const std::vector<uint8_t> bytes = stream.Bytes();
  const auto sizes = kiv::bench::byte_pair_before::CompareWithBefore(state, bytes);
  state.counters["stream_bytes"] = static_cast<double>(bytes.size());
  state.counters["packed_bytes"] = static_cast<double>(sizes.ours);
  state.counters["before_bytes"] = static_cast<double>(sizes.before);
}

// A thread showing Images image objects on an 800 x 600 screen, with every
// page of its message log filled, in a script of kScriptLines lines.
constexpr int kScriptLines = 20000;
struct TScene {
  explicit TScene(int images) {
    // The screen's frame goes into the save as a picture, as in a game.
    kiv::SystemSettings.ScreenWidth = 800;
    kiv::SystemSettings.ScreenHeight = 600;
    kiv::TKivScriptServices services;
    services.LogData = &log;
    folder = StartThread(thread, services, "scene" + std::to_string(images), kScriptLines);
    for (int i = 0; i < images; ++i)
      thread.Parts().Evaluator->DeclareVariable("pic" + std::to_string(i), "img", false, 7, kiv::vsGame,
                                                kiv::svtObject, 0);
    // Pages of two lines of Shift-JIS text, a speaker and a voice each.
    const std::string line = "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x8d\xa1\x93\xfa\x82\xcd";
    for (int page = 0; page < kiv::TKivLogData::kEntryCount; ++page) {
      std::string text;
      for (int i = 0; i < 6; ++i) text += line;
      text += "[n]" + std::to_string(page);
      log.Add(text, "\x89\xd4\x8e\x71", "voice" + std::to_string(page) + ".ogg", 0, 0, 255, 0);
    }
  }
  ~TScene() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  kiv::TKivLogData log;
  kiv::TKivScript thread{"GameThread"};
};

TScene& Scene(int images) {
  static TScene small(50);
  static TScene big(1000);
  return images == 50 ? small : big;
}

// Save and load of a scene in one run, each by its processor time; the
// compressor alone on the scene's stream.
void BM_SaveAndLoadScene(benchmark::State& state) {
  TScene& scene = Scene(static_cast<int>(state.range(0)));
  kiv::TKivScript& thread = scene.thread;
  const std::vector<uint8_t> file = SaveToMemory(thread);
  kiv::TMemoryStream stream;
  kiv::WriteGameStream(thread, stream);
  const std::vector<uint8_t> bytes = stream.Bytes();
  // The compressor shares a large stream with worker threads, whose time
  // the calling thread's does not count: the save and the compressor are
  // timed by the wall clock as well (the fastest run: on a loaded machine
  // the workers wait for a processor), and the compressor on one thread too.
  double save = 0, load = 0, compress = 0, compressOneThread = 0;
  double saveWall = 1e9, compressWall = 1e9;
  for (auto _ : state) {
    saveWall = std::min(
        saveWall, kiv::bench::WallSecondsOf([&] {
          save += kiv::bench::ThreadSecondsOf([&] { benchmark::DoNotOptimize(SaveToMemory(thread)); });
        }));
    load += kiv::bench::ThreadSecondsOf([&] {
      kiv::TMemoryStream in(file.data(), file.size());
      kiv::TKivSaveData saved(kSeed);
      saved.LoadFromStream(&in, false, true);
      auto stage = kiv::StageGameStream(thread, std::make_unique<kiv::TMemoryStream>(saved.Data()->Bytes()));
      if (stage) kiv::CommitGameStage(thread, *stage);
    });
    compressWall =
        std::min(compressWall, kiv::bench::WallSecondsOf([&] {
                   compress += kiv::bench::ThreadSecondsOf([&] {
                     benchmark::DoNotOptimize(kiv::BytePairCompressBytes(bytes.data(), bytes.size()));
                   });
                 }));
    compressOneThread += kiv::bench::ThreadSecondsOf(
        [&] { benchmark::DoNotOptimize(kiv::BytePairCompressBytesOnOneThread(bytes.data(), bytes.size())); });
  }
  const double n = static_cast<double>(state.iterations());
  const auto rate = [&](double seconds) {
    return seconds > 0 ? static_cast<double>(bytes.size()) * n / seconds / 1e6 : 0;
  };
  state.counters["save_ms"] = 1e3 * save / n;
  state.counters["save_wall_min_ms"] = 1e3 * saveWall;
  state.counters["load_ms"] = 1e3 * load / n;
  state.counters["compress_MBps"] = rate(compress);
  state.counters["compress_wall_best_MBps"] = static_cast<double>(bytes.size()) / compressWall / 1e6;
  state.counters["compress_1thread_MBps"] = rate(compressOneThread);
  state.counters["stream_bytes"] = static_cast<double>(bytes.size());
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.SetLabel(std::to_string(state.range(0)) + " images, full log");
}

}  // namespace

BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytePairOnSaveStream_vs_deflate1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytePairOnSaveStream_vs_before)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndLoadScene)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
