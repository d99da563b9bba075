// The script thread of a fuzz target, made once and restarted for every
// input. Making a thread (its parts, canvases and built-in variables) and
// freeing it (which writes the system data) cost as much as a short script
// run; a restarted thread is what a new one is that found no system data
// (RestartThread), so an input finds nothing an earlier one left in it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "FuzzCheck.h"
#include "FuzzTrace.h"
#include "ProgramFolder.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptRestart.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"

namespace kiv::fuzz {

// Held for one input: the fresh program folder with its "SaveData\" (as a
// new thread makes it), no error pending and an empty error log, and the
// target's thread in `slot`. At the first input `make` makes the thread and
// sets it up; at every later one the same thread is restarted.
class TReusedThread {
 public:
  static constexpr size_t kSlots = 2;

  template <class Make>
  TReusedThread(size_t slot, Make make) {
    Check(slot < kSlots);
    // The threads live to the end of the process and are never freed: a
    // thread freed at exit would write its system data into a folder that
    // is going away.
    static std::array<TKivScript*, kSlots> threads{};
    TKivScript*& thread = threads[slot];
    // KIV_FUZZ_NEW_THREADS asks for a new thread at every input, so that a
    // trace shows whether a restarted thread runs an input as a new one.
    static const bool newThreads = std::getenv("KIV_FUZZ_NEW_THREADS") != nullptr;
    if (newThreads && thread) {
      delete thread;  // before the folder is emptied: it writes its system data
      thread = nullptr;
    }
    folder_.emplace();
    ErrorPending = false;
    ClearErrorLog();
    if (!thread) {
      std::unique_ptr<TKivScript> made = make();
      Check(made && made->Config().SetupDone());
      thread = made.release();
    } else {
      Check(CreateSaveDirectory());
      RestartThread(*thread);
    }
    thread_ = thread;
  }
  // The input's result, for a trace: the lines it logged, the variable
  // tables and the state record it left.
  ~TReusedThread() {
    if (TraceFile()) {
      std::string lines;
      for (const std::string& line : ErrorLogLines()) lines += line + "\n";
      Trace("error log", lines);
      TMemoryStream tables;
      thread_->Parts().Evaluator->SystemTable()->SaveToStream(tables);
      thread_->Parts().Evaluator->GameTable()->SaveToStream(tables);
      thread_->Saves().SaveStateRecord(tables);
      Trace("tables and state", std::string_view(reinterpret_cast<const char*>(tables.Bytes().data()),
                                                 tables.Bytes().size()));
    }
    ErrorPending = false;
  }
  TReusedThread(const TReusedThread&) = delete;
  TReusedThread& operator=(const TReusedThread&) = delete;

  TKivScript& operator*() const { return *thread_; }
  TKivScript* operator->() const { return thread_; }

 private:
  std::optional<TFreshProgramFolder> folder_;  // emptied before the thread starts in it
  TKivScript* thread_ = nullptr;
};

// A new game thread set up on `services`, dispatching through `tables` when
// given, its caches on or off: what a target's `make` gives.
inline std::unique_ptr<TKivScript> NewGameThread(const TKivScriptServices& services = {},
                                                 const TCommandTables* tables = nullptr, bool caching = true) {
  auto thread = std::make_unique<TKivScript>("GameThread");
  if (tables) thread->Config().SetCommandTables(tables);
  thread->Config().SetCaching(caching);
  thread->Setup(services, nullptr);
  return thread;
}

}  // namespace kiv::fuzz
