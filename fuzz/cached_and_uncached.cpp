// The same small script run twice, once with every cache of the thread on
// and once with them off: both runs must leave the same variable tables,
// the same results and the same error log.
//
// The input bytes pick script lines (assignments, arrays, \sub with
// parameters, loops, \del, \init, \swap, object variables) and, between
// frames, what the engine itself does to the tables: save them to a stream
// and load them back, write a result variable, declare a group of
// parameters with a lock word of its choice and let its level go (the way a
// call and its return do), and evaluate an expression with a held form at a
// level. Whatever a cache keeps (statements, forms, places of names,
// elements, parked groups, spares) must never show: a kept thing used after
// what it depends on changed gives another table, result or message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzScript.h"
#include "ReusedThread.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"

namespace {

using kiv::fuzz::Check;
using kiv::fuzz::Cat;
using kiv::fuzz::TByteSource;

const char* const kLabels[] = {"@@L0", "@@L1", "@@L2", "@@L3"};
// Expressions on the variables below: integers, texts, arrays with
// constant and computed indices, the parameters of a call and the group
// the engine declares (g0, g1, g2).
const char* const kExpressions[] = {
    "v",          "v=v+1",        "v=v-1",       "v<3",          "a[1]=a[1]+v", "a[v]",       "a[2]",
    "w=w+v",      "w",            "n=n*2+1",     "n",            "v=a[0]+a[3]", "ParamInt[0]", "ParamCount",
    "ParamStr[1]", "x=x+1",       "x",           "g0=g0+1",      "g0",          "g1[2]=g1[2]-v", "g1[2]",
    "g2[1]=w",    "g0=g0+g1[1]",  "v=ParamInt[1]", "s[1]=\"t\"", "s[1]+w",     "-v",         "^n",
    "v=v+x",      "a[1]<a[2]",    "1",           "\"q\"",        "pic[1]",      "zz",         "v++",
};
// The expressions on the engine's group, by index in kExpressions: an
// evaluation step takes one of these half of the time.
const size_t kGroupExpressions[] = {17, 18, 19, 20, 21, 22};
const char* const kNames[] = {"v", "w", "a", "n", "x", "s", "g0", "g1", "pic", "zz", "ParamInt", ""};
const char* const kDeclared[] = {"x", "s[3]", "n", "pic[2]", "g0", "zz[2]"};
const char* const kTypes[] = {"int", "str", "img", "obj"};

std::string Statement(TByteSource& bytes) {
  auto e = [&] { return std::string(bytes.Pick(kExpressions)); };
  auto name = [&] { return std::string(bytes.Pick(kNames)); };
  switch (bytes.Next() % 16) {
    case 0:
      return bytes.Pick(kLabels);
    case 1:
    case 2:
      return Cat({"\\cal,", e(), ",", e()});
    case 3: {
      std::string text = "\\sub," + std::string(bytes.Pick(kLabels)) + ",";
      for (uint8_t n = bytes.Next() % 5; n > 0; --n) text += "," + e();
      return text;
    }
    case 4:
      return "\\ret";
    case 5:
      return "\\for,v=0,v<" + std::to_string(bytes.Next() % 4) + ",v++";
    case 6:
      return "\\next";
    case 7:
      return "\\if," + e();
    case 8:
      return "\\fi";
    case 9:
      return "\\del," + name();
    case 10:
      return "\\init," + name();
    case 11:
      return Cat({"\\swap,", name(), ",", name()});
    case 12:
      return Cat({bytes.Pick({"\\var,", "\\gvar,"}), bytes.Pick(kTypes), ",", bytes.Pick(kDeclared)});
    case 13:
      return "\\jmp," + std::string(bytes.Pick(kLabels));
    case 14:
      return Cat({"\\vset,", name(), ",", e()});
    default:
      return "\\cal," + e();
  }
}

// What the engine does between frames.
struct THostStep {
  enum Kind : uint8_t { Frame, SaveAndLoad, WriteResult, DeclareGroup, LeaveLevel, Evaluate };
  Kind kind = Frame;
  uint16_t lockWord = 255;
  int level = 1;
  int32_t value = 0;
  size_t expression = 0;
};

const kiv::TValue::TGroupDeclaration kGroup[3] = {
    {"g0", 0, "int", kiv::svtInteger, 1},
    {"g1", 0, "int", kiv::svtInteger, 4},
    {"g2", 0, "str", kiv::svtString, 2},
};
const uint16_t kLockWords[] = {255, 1, 3, 7, 2, 5};

// Saves a table to a stream and loads it back (a saved game, a restart).
void SaveAndLoad(kiv::TValue& table, std::string& record) {
  // One room for every save, emptied first: it keeps its capacity.
  static kiv::TMemoryStream stream;
  stream.SetSize(0);
  stream.Rewind();
  table.SaveToStream(stream);
  stream.Rewind();
  record += table.LoadFromStream(stream) ? "loaded;" : "not loaded;";
}

// A stream that keeps nothing of what is written to it but its size and a
// 64-bit hash of its bytes (FNV-1a over eight-byte words): all a dump
// records. A run saves its tables after every step, and collecting the
// bytes in a memory stream first took most of a run's time.
// Only clang's fuzzer build instruments for coverage; g++ knows no such
// attribute.
#if defined(__clang__)
#define KIV_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define KIV_NO_COVERAGE
#endif

class THashStream final : public kiv::TStream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  // Eight bytes a step where it can: the fuzzer instruments every
  // comparison of this loop, and a table's save is large.
  KIV_NO_COVERAGE size_t Write(const void* buffer, size_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      hash_ = (hash_ ^ word) * 1099511628211u;
    }
    for (; i < count; ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211u;
    size_ += static_cast<int64_t>(count);
    return count;
  }
  // Only the end is a place: a table's save writes straight on.
  int64_t Seek(int64_t offset, kiv::TSeekOrigin origin) override {
    const int64_t target = origin == kiv::TSeekOrigin::Begin ? offset : size_ + offset;
    return target == size_ ? size_ : -1;
  }
  int64_t Position() const override { return size_; }
  int64_t Size() const override { return size_; }
  bool SetSize(int64_t size) override { return size == size_; }
  uint64_t Hash() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037u;
  int64_t size_ = 0;
};

// A table's saved bytes go into the record as their size and hash: the
// record of the bytes themselves would grow by all of them at every step.
void Dump(const kiv::TValue& table, std::string& record) {
  THashStream stream;
  if (!table.SaveToStream(stream)) record += "not saved;";
  record += std::to_string(stream.Size()) + ":" + std::to_string(stream.Hash()) + "|";
}

// Runs the script with the steps, caches on or off, and gives what the run
// leaves: tables after each step, values evaluated, the error log.
std::string Run(const std::string& script, const std::vector<THostStep>& steps, bool caching) {
  using namespace kiv;
  ClearErrorLog();
  std::string record;
  {
    // Nothing an earlier input wrote (system variables above all) is found.
    fuzz::UseSmallScreen();
    const fuzz::TFuzzScript source(script, false);
    // A thread of its own for each: one made with its caches on, one off.
    const fuzz::TReusedThread kept(caching ? 0 : 1, [caching] { return fuzz::NewGameThread({}, nullptr, caching); });
    TKivScript& thread = *kept;
    Check(thread.Config().Caching() == caching);
    TKivCalculation& calc = *thread.Parts().Evaluator;
    calc.DeclareVariable("v", "int", false, 255, vsGame, svtInteger, 0);
    calc.DeclareVariable("w", "str", false, 255, vsGame, svtString, 0);
    calc.DeclareVariable("a[4]", "int", false, 255, vsGame, svtInteger, 0);
    calc.DeclareVariable("n", "int", false, kLockReadable, vsGame, svtInteger, 0);
    thread.State().StatementsPerFrame = 200;
    thread.Parts().Reader->LoadScript("fuzz.s", true);
    thread.Parts().Reader->Seek("@@top", 0, 0);
    // Held forms, one per expression, as a kept statement holds them.
    std::vector<TExpressionFormRef> held(std::size(kExpressions));
    TValue::TGroupDeclaration group[3];
    int groupLevel = -1;
    for (const THostStep& step : steps) {
      TValue& locals = *calc.LocalTable();
      switch (step.kind) {
        case THostStep::Frame:
          thread.FrameStep(16, true, true);
          ErrorPending = false;
          break;
        case THostStep::SaveAndLoad:
          SaveAndLoad(*calc.GameTable(), record);
          SaveAndLoad(locals, record);
          break;
        case THostStep::WriteResult:
          thread.Results().SetIntVariable("ResultInt", 0, step.value);
          thread.Results().SetIntVariable("v", 0, step.value);
          break;
        case THostStep::DeclareGroup: {
          // As a call declares its parameters: names not there yet at the
          // level.
          bool absent = true;
          for (const auto& d : kGroup) absent = absent && locals.IndexOf(d.Name, step.level) < 0;
          if (!absent) break;
          if (groupLevel != step.level) {
            for (int k = 0; k < 3; ++k) {
              group[k] = kGroup[k];
              group[k].Hash = TValueIndex::Hash(static_cast<uint16_t>(step.level), kGroup[k].Name);
            }
            groupLevel = step.level;
          }
          // The group is named by its declarations, which never change:
          // an address of this run (a stack address) would differ when
          // the same input runs again from elsewhere (the fuzzer's leak
          // check runs it once more, from a deeper frame) and make that
          // run take another path through the table.
          record += std::to_string(locals.DeclareGroup(kGroup, group, 3, step.lockWord, step.level)) + ";";
          break;
        }
        case THostStep::LeaveLevel:
          locals.RemoveDeeperThan(step.level - 1);
          break;
        case THostStep::Evaluate: {
          TReturnValue value;
          calc.Evaluate(kExpressions[step.expression], step.level, value, held[step.expression], step.value & 1);
          if (!(step.value & 1)) value.StrValue.clear();
          record += std::to_string(value.ValueType) + "/" + std::to_string(value.IntValue) + "/" +
                    value.StrValue + ";";
          break;
        }
      }
      // A declaration or a level left works on the local table alone: the
      // game table is saved after the steps that may change it, and once at
      // the end, so a change it took from either still shows.
      if (step.kind != THostStep::DeclareGroup && step.kind != THostStep::LeaveLevel)
        Dump(*calc.GameTable(), record);
      Dump(locals, record);
    }
    Dump(*calc.GameTable(), record);
    Dump(*calc.SystemTable(), record);
  }
  ErrorPending = false;
  for (const std::string& line : ErrorLogLines()) record += line + "\n";
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TByteSource bytes(data, size);
  // The first part of the input is the script, the rest the steps.
  std::string script = "@@top\r\n";
  const size_t lines = bytes.Next() % 24;
  for (size_t i = 0; i < lines && !bytes.Empty(); ++i) {
    script += Statement(bytes);
    if (bytes.Next() % 4 == 0) script += Statement(bytes);
    script += "\r\n";
  }
  std::vector<THostStep> steps;
  while (!bytes.Empty() && steps.size() < 64) {
    THostStep step;
    const uint8_t pick = bytes.Next();
    // Declarations and evaluations twice as often as the others.
    constexpr THostStep::Kind kKinds[] = {THostStep::Frame,        THostStep::SaveAndLoad,
                                          THostStep::WriteResult,  THostStep::DeclareGroup,
                                          THostStep::DeclareGroup, THostStep::LeaveLevel,
                                          THostStep::Evaluate,     THostStep::Evaluate};
    step.kind = kKinds[pick % 8];
    step.level = 1 + (pick >> 3) % 2;
    switch (step.kind) {
      case THostStep::DeclareGroup:
        step.lockWord = kLockWords[bytes.Next() % std::size(kLockWords)];
        break;
      case THostStep::Evaluate:
        step.value = bytes.Next();
        step.expression = step.value & 0x80 ? kGroupExpressions[bytes.Next() % std::size(kGroupExpressions)]
                                            : bytes.Next() % std::size(kExpressions);
        break;
      case THostStep::WriteResult:
        step.value = static_cast<int8_t>(bytes.Next());
        break;
      default:
        break;
    }
    steps.push_back(step);
  }
  if (steps.empty()) steps.push_back({});
  const std::string cached = Run(script, steps, true);
  const std::string uncached = Run(script, steps, false);
  Check(cached == uncached);
  return 0;
}
