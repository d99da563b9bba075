// The interpreter against Lua 5.4 on the same programs, in one run: a
// counting loop, nested loops with an \if, a subroutine called with two
// parameters, a text built by concatenation, and a short line built by
// pieces and reset (text work without the copies of a growing text). Both sides work on named
// variables that outlive the program (game variables here, globals in
// Lua), and both loops test their condition at every pass. Each program
// runs as one frame of the thread, from a script loaded once (so its
// lines are parsed once, as a game's loops are); Lua runs a chunk compiled
// once. Reported, in processor time of the running thread: the thread's
// statements per second, both times and ours/Lua (the goal is at most 4).
// Lua is timed twice: with globals, as above, and with the same program
// written with locals, as Lua is normally written (ours/lua_locals); the
// local form returns the checked value.
//
// A second benchmark times a typical frame: 10 000 statements of mixed
// \if, \cal and \sub (the goal is under 2 ms).
//
// The engine's clock is held still while a program runs: a frame's
// statements stop once a second of it has passed, which a program could
// take on a slow or busy machine.
#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "ThreadTime.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "support/fakes/test_clock.h"

namespace {

// Every program of the benchmark, each under its label; each ends by
// jumping to the last line.
const char kScript[] =
    "@@count\r\n"
    "\\cal,i=0\r\n"
    "\\for,i<1000000\r\n"
    "\\cal,i=i+1\r\n"
    "\\next\r\n"
    "\\jmp,@@end\r\n"
    "@@nested\r\n"
    "\\cal,c=0\r\n"
    "\\for,k=0,k<200,k=k+1\r\n"
    "\\for,i=0,i<1000,i=i+1\r\n"
    "\\if,i%3==0\r\n"
    "\\cal,c=c+1\r\n"
    "\\else\r\n"
    "\\cal,c=c-1\r\n"
    "\\fi\r\n"
    "\\next\r\n"
    "\\next\r\n"
    "\\jmp,@@end\r\n"
    "@@calls\r\n"
    "\\cal,n=0\r\n"
    "\\for,n<100000\r\n"
    "\\sub,@@add,self,n,2\r\n"
    "\\cal,n=n+1\r\n"
    "\\next\r\n"
    "\\jmp,@@end\r\n"
    "@@add\r\n"
    "\\cal,r=ParamInt[0]+ParamInt[1]\r\n"
    "\\ret\r\n"
    "@@concat\r\n"
    "\\cal,s=\"\",i=0\r\n"
    "\\for,i<20000\r\n"
    "\\cal,s=s+\"ab\"\r\n"
    "\\cal,i=i+1\r\n"
    "\\next\r\n"
    "\\jmp,@@end\r\n"
    "@@pieces\r\n"
    "\\cal,s=\"\",i=0\r\n"
    "\\for,i<20000\r\n"
    "\\cal,s=s+\"ab\"+\"cd\"\r\n"
    "\\if,i%8==7\r\n"
    "\\cal,s=\"\"\r\n"
    "\\fi\r\n"
    "\\cal,i=i+1\r\n"
    "\\next\r\n"
    "\\jmp,@@end\r\n"
    "@@frame\r\n"
    "\\for\r\n"
    "\\if,x%4==0\r\n"
    "\\cal,a=a+1\r\n"
    "\\else\r\n"
    "\\cal,b=b+2\r\n"
    "\\fi\r\n"
    "\\sub,@@add,self,x,1\r\n"
    "\\cal,x=x+1,y=x*3-a\r\n"
    "\\if,y>100\r\n"
    "\\cal,y=0\r\n"
    "\\fi\r\n"
    "\\next\r\n"
    "@@end\r\n";

struct TProgram {
  const char* label;
  const char* lua;
  // The same program with locals, returning the checked value.
  const char* luaLocals;
  // Statements the thread runs for the program (counted from its lines).
  double statements;
  // A variable and its value when the program ran to its end.
  const char* check;
  int32_t expected;
};

// The label line, the first \cal, \for, \jmp and "@@end", and per pass the
// statements of the body with \next.
const TProgram kCount = {"@@count", "i = 0 while i < 1000000 do i = i + 1 end",
                         "local i = 0 while i < 1000000 do i = i + 1 end return i", 5 + 1e6 * 2, "i", 1000000};
const TProgram kNested = {"@@nested",
                          "c = 0 k = 0 while k < 200 do i = 0 while i < 1000 do "
                          "if i % 3 == 0 then c = c + 1 else c = c - 1 end i = i + 1 end k = k + 1 end",
                          "local c = 0 local k = 0 while k < 200 do local i = 0 while i < 1000 do "
                          "if i % 3 == 0 then c = c + 1 else c = c - 1 end i = i + 1 end k = k + 1 end return c",
                          5 + 200 * (2 + 1000.0 * 6), "c", 200 * (334 - 666)};
const TProgram kCalls = {"@@calls",
                         "function add(a, b) r = a + b end n = 0 while n < 100000 do add(n, 2) n = n + 1 end",
                         "local r local function add(a, b) r = a + b end "
                         "local n = 0 while n < 100000 do add(n, 2) n = n + 1 end return n",
                         5 + 1e5 * 6, "n", 100000};
const TProgram kConcat = {"@@concat", "s = '' i = 0 while i < 20000 do s = s .. 'ab' i = i + 1 end",
                          "local s = '' local i = 0 while i < 20000 do s = s .. 'ab' i = i + 1 end return i",
                          5 + 2e4 * 3, "i", 20000};
// A line built by pieces and reset every eighth pass, so that the text
// stays short and the work is the pieces' own rather than copies of a
// growing text: per pass \cal, \if, \fi, \cal and \next, and every
// eighth pass one \cal more.
const TProgram kPieces = {"@@pieces",
                          "s = '' i = 0 while i < 20000 do s = s .. 'ab' .. 'cd' "
                          "if i % 8 == 7 then s = '' end i = i + 1 end",
                          "local s = '' local i = 0 while i < 20000 do s = s .. 'ab' .. 'cd' "
                          "if i % 8 == 7 then s = '' end i = i + 1 end return i",
                          5 + 2e4 * 5 + 2e4 / 8, "i", 20000};

class TBenchThread {
 public:
  TBenchThread() : thread_("GameThread") {
    kiv::SetScriptFileSource([](std::string_view, std::string& resolved, std::string* bytes) {
      resolved = "bench.s";
      if (bytes) *bytes = kScript;
      return true;
    });
    thread_.Setup({}, nullptr);
    kiv::TKivCalculation& calc = *thread_.Parts().Evaluator;
    for (const char* name : {"i", "k", "c", "n", "r", "x", "y", "a", "b"})
      calc.DeclareVariable(name, "int", false, 255, kiv::vsGame, kiv::svtInteger, 0);
    calc.DeclareVariable("s", "str", false, 255, kiv::vsGame, kiv::svtString, 0);
    for (const char* name : {"SelfFileName", "SelfFilePath"})
      calc.DeclareVariable(name, "str", false, 1, kiv::vsGame, kiv::svtString, 0);
    thread_.Parts().Reader->LoadScript("bench.s", true);
  }
  ~TBenchThread() { kiv::SetScriptFileSource(nullptr); }

  // Runs the program at the label as one frame of at most `limit`
  // statements.
  void Run(const char* label, int32_t limit) {
    // From the start: one routine, no open block.
    thread_.Parts().CallStack->TruncateTo(0);
    thread_.CurrentRoutine()->TruncateTo(0);
    thread_.Parts().Evaluator->LocalTable()->RemoveDeeperThan(0);
    thread_.Parts().Reader->Seek(label, 0, 0);
    thread_.State().StatementsPerFrame = limit;
    thread_.FrameStep(16, true, true);
  }
  int32_t Value(const char* name) {
    kiv::TReturnValue value;
    thread_.Parts().Evaluator->GetVariableValue(name, 0, value);
    return value.IntValue;
  }
  bool AtEnd() const { return thread_.Parts().Reader->AtEnd(); }

 private:
  kiv::platform::TTestClock still_;
  kiv::platform::TClockOverride clock_{still_};
  kiv::TKivScript thread_;
};

class TLua {
 public:
  explicit TLua(const char* program) : state_(luaL_newstate()) {
    luaL_openlibs(state_);
    ok_ = luaL_loadstring(state_, program) == LUA_OK;
  }
  ~TLua() { lua_close(state_); }
  bool Ok() const { return ok_; }
  void Run() {
    lua_pushvalue(state_, -1);
    ok_ = ok_ && lua_pcall(state_, 0, 0, 0) == LUA_OK;
  }
  // Runs the chunk and answers the integer it returns.
  int64_t RunReturning() {
    lua_pushvalue(state_, -1);
    ok_ = ok_ && lua_pcall(state_, 0, 1, 0) == LUA_OK;
    if (!ok_) return 0;
    const int64_t value = lua_tointeger(state_, -1);
    lua_pop(state_, 1);
    return value;
  }
  int64_t Global(const char* name) {
    lua_getglobal(state_, name);
    const int64_t value = lua_tointeger(state_, -1);
    lua_pop(state_, 1);
    return value;
  }

 private:
  lua_State* state_;
  bool ok_;
};

// Timed by the thread's processor time: on a busy machine the time spent
// waiting for a processor would blur the comparison.
using kiv::bench::ThreadSecondsOf;

void BM_Program(benchmark::State& state, const TProgram& program) {
  kiv::ClearErrorLog();
  TBenchThread thread;
  TLua lua(program.lua), luaLocals(program.luaLocals);
  double ours = 0, peer = 0, peerLocals = 0;
  int64_t localsGot = 0;
  for (auto _ : state) {
    ours += ThreadSecondsOf([&] { thread.Run(program.label, 1 << 30); });
    peer += ThreadSecondsOf([&] { lua.Run(); });
    peerLocals += ThreadSecondsOf([&] { localsGot = luaLocals.RunReturning(); });
  }
  const int32_t got = thread.Value(program.check);
  std::string failure;
  if (kiv::ErrorPending) {
    const auto lines = kiv::ErrorLogLines();
    failure = "the script logged an error: " + (lines.empty() ? std::string("(no line)") : lines.back());
  } else if (!thread.AtEnd() || got != program.expected) {
    failure = std::string("the script did not run to its end: ") + program.check + " expected " +
              std::to_string(program.expected) + ", got " + std::to_string(got) +
              (thread.AtEnd() ? "" : ", the reader short of the end");
  }
  if (!failure.empty()) state.SkipWithError(failure.c_str());
  if (const int64_t luaGot = lua.Ok() ? lua.Global(program.check) : 0;
      !lua.Ok() || luaGot != program.expected) {
    const std::string luaFailure = lua.Ok() ? std::string("the Lua program ended wrong: ") + program.check +
                                                  " expected " + std::to_string(program.expected) + ", got " +
                                                  std::to_string(luaGot)
                                            : std::string("the Lua program failed");
    state.SkipWithError(luaFailure.c_str());
  }
  if (!luaLocals.Ok() || localsGot != program.expected)
    state.SkipWithError("the Lua program with locals failed or ended wrong");
  const double runs = static_cast<double>(state.iterations());
  state.counters["Mstatements_per_s"] = program.statements * runs / ours / 1e6;
  state.counters["ms_ours"] = ours / runs * 1e3;
  state.counters["ms_lua"] = peer / runs * 1e3;
  state.counters["ms_lua_locals"] = peerLocals / runs * 1e3;
  state.counters["ours/lua"] = ours / peer;
  state.counters["ours/lua_locals"] = ours / peerLocals;
}

BENCHMARK_CAPTURE(BM_Program, counting_loop, kCount)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Program, nested_loops_if, kNested)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Program, sub_two_parameters, kCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Program, concatenation, kConcat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Program, line_by_pieces, kPieces)->Unit(benchmark::kMillisecond);

// A frame of a busy script: the statement limit of a frame (10 000) spent
// on \if, \cal and \sub, round an endless loop.
void BM_TypicalFrame(benchmark::State& state) {
  kiv::ClearErrorLog();
  TBenchThread thread;
  thread.Run("@@frame", 10000);
  double seconds = 0;
  for (auto _ : state) seconds += ThreadSecondsOf([&] { thread.Run("@@frame", 10000); });
  if (kiv::ErrorPending) state.SkipWithError("the frame logged an error");
  state.counters["ms_per_frame"] = seconds / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_TypicalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
