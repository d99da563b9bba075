// The script thread's statement path on a long run of simple statements
// handled by a trivial handler: reading, splitting into arguments, packing
// the command word and dispatching, all in frame steps, against the
// reader's statement cutting alone on the same script (what dispatch adds
// on top of reading). And the cost of a frame step that has nothing to do
// (the thread waits for a click).
//
// The engine's clock is held still while they run: a frame's statements
// stop once a second of it has passed, and on a slow or busy machine the
// whole run of statements could take that long, which would measure (and
// count) a cut-short frame instead of the statement path.
#include <benchmark/benchmark.h>

#include <string>

#include "PeerRatio.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "support/fakes/test_clock.h"

namespace {

constexpr int kStatements = 100000;

// Four statements a line, with a quoted text and a brace group.
std::string MakeScript() {
  std::string text = "@@top\r\n";
  for (int i = 0; i < kStatements / 4; ++i)
    text += "\\nop,1,\"a,b\",{x,y}\\nop,2\\nop," + std::to_string(i) + ",k\\nop\r\n";
  return text;
}

const std::string& Script() {
  static const std::string script = MakeScript();
  return script;
}

// Takes "\nop" and nothing else: its general statements are that one.
class TNopThread : public kiv::TKivScript {
 public:
  explicit TNopThread(std::string name);
  int64_t taken = 0;

 private:
  kiv::TCommandTables tables_;
};

void Nop(kiv::TCommandContext& context) {
  ++static_cast<TNopThread&>(context.Thread).taken;
}

constexpr kiv::TCommandRow kNopRows[] = {{"nop", Nop}};
constinit const kiv::TCommandTable kNopTable = kiv::CommandTable<kNopRows>();

TNopThread::TNopThread(std::string name) : TKivScript(std::move(name)), tables_(kiv::kEngineCommandTables) {
  tables_.General = &kNopTable;
  Config().SetCommandTables(&tables_);
}

void InstallScript() {
  kiv::SetScriptFileSource([](std::string_view, std::string& resolved, std::string* bytes) {
    resolved = "bench.s";
    if (bytes) *bytes = Script();
    return true;
  });
}

// Names the first count that differs from what a run of Iterations whole
// frames takes, or answers an empty text.
std::string Astray(int64_t Taken, int64_t Iterations) {
  const int64_t expected = int64_t{kStatements} * Iterations;
  if (Taken != expected)
    return "statements went astray: expected " + std::to_string(expected) + " over " +
           std::to_string(Iterations) + " frame steps, got " + std::to_string(Taken);
  if (kiv::ErrorPending) {
    const auto lines = kiv::ErrorLogLines();
    return "a statement logged an error: " + (lines.empty() ? std::string("(no line)") : lines.back());
  }
  return {};
}

void BM_StatementsThroughTheWholePath(benchmark::State& state) {
  kiv::platform::TTestClock still;
  const kiv::platform::TClockOverride clock(still);
  InstallScript();
  TNopThread thread("GameThread");
  thread.Setup({}, nullptr);
  thread.Parts().Reader->LoadScript("bench.s", true);
  thread.State().StatementsPerFrame = kStatements + 1;
  kiv::TKivReader peer;
  peer.LoadScript("bench.s", true);
  kiv::bench::TPeerRatio ratio;
  for (auto _ : state) {
    thread.Parts().Reader->Seek("@@top", 0, 0);
    ratio.TimeOurs([&] { thread.FrameStep(16, true, true); });
    peer.Seek("@@top", 0, 0);
    ratio.TimePeer([&] {
      int64_t read = 0;
      while (!peer.AtEnd()) read += !peer.ReadStatement().empty();
      benchmark::DoNotOptimize(read);
    });
  }
  if (const std::string astray = Astray(thread.taken, state.iterations()); !astray.empty())
    state.SkipWithError(astray.c_str());
  // Statements per second, in millions.
  ratio.Report(state, kStatements, 1e6, "Mstatements_per_s", "reader_alone");
  kiv::SetScriptFileSource(nullptr);
}
BENCHMARK(BM_StatementsThroughTheWholePath)->Unit(benchmark::kMillisecond);

void BM_IdleFrameStep(benchmark::State& state) {
  kiv::platform::TTestClock still;
  const kiv::platform::TClockOverride clock(still);
  InstallScript();
  TNopThread thread("GameThread");
  thread.Setup({}, nullptr);
  thread.Parts().Reader->LoadScript("bench.s", true);
  thread.Parts().Reader->Seek("@@top", 0, 0);
  thread.CurrentRoutine()->WaitKind = kiv::wkClick;
  thread.CurrentRoutine()->Timer1 = -1;
  for (auto _ : state) thread.FrameStep(16, true, true);
  state.SetItemsProcessed(state.iterations());
  kiv::SetScriptFileSource(nullptr);
}
BENCHMARK(BM_IdleFrameStep);

}  // namespace
