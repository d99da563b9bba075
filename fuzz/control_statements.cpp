// Control statements in arbitrary order with arbitrary arguments: the input
// bytes pick, line by line, labels and statements of the control set
// (blocks, loops, cases, jumps, calls, returns, \cal) with arguments from a
// small stock of labels, files and expressions, and a thread runs the
// script for some frames under its statement limit, with a frame event and
// an extra event label that jump and call as well. Whatever the script
// does, nothing crashes, every frame ends, and neither the call stack nor
// any routine's block stack grows past its limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"

#include "engine/eval/KivCalculationLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"

namespace {

using kiv::fuzz::Check;

class TByteSource {
 public:
  TByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  template <size_t N>
  const char* Pick(const char* const (&choices)[N]) {
    return choices[Next() % N];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

const char* const kLabels[] = {"@@L0",  "@@L1",   "@@L2", "@@L3",     "@@!L4", "@@OnFrameEvent",
                               "@@top", "@@none", "lbl",  "\"@@L2\"", "@@",    ""};
const char* const kFiles[] = {"", "self", "\"fuzz.s\"", "\"none.s\"", "SELF", "\"\""};
const char* const kExpressions[] = {
    "v",    "v+1",  "v=v+1",   "v<3",     "v%2==0",      "1",          "0",  "2",    "\"s\"", "w",
    "v++",  "(v",   "w=\"x\"", "v>=w",    "zz",          "ParamCount", "",   "v--",  "-1",    "\"a\"+#q",
    "v&&1", "a[v]", "a[v++]",  "(v+1)*2", "ParamInt[0]", "v=1",        "$F", "v<100"};

std::string Statement(TByteSource& bytes) {
  auto expression = [&] { return std::string(bytes.Pick(kExpressions)); };
  auto label = [&] { return std::string(bytes.Pick(kLabels)); };
  switch (bytes.Next() % 20) {
    case 0:
      return label();
    case 1:
      return "\\if," + expression();
    case 2:
      return "\\then";
    case 3:
      return "\\else";
    case 4:
      return "\\fi";
    case 5:
      return "\\end";
    case 6:
      return "\\next";
    case 7: {
      std::string text = "\\for";
      for (uint8_t n = bytes.Next() % 5; n > 0; --n) text += "," + expression();
      return text;
    }
    case 8:
      return "\\case," + expression();
    case 9: {
      std::string text = "\\ans";
      for (uint8_t n = bytes.Next() % 4; n > 0; --n) text += "," + expression();
      return text;
    }
    case 10:
      return "\\brk";
    case 11:
      return "\\cnt";
    case 12:
      return "\\jmp," + label() + "," + bytes.Pick(kFiles);
    case 13:
      return "\\go," + label() + "," + bytes.Pick(kFiles);
    case 14: {
      std::string text = "\\sub," + label() + "," + bytes.Pick(kFiles);
      for (uint8_t n = bytes.Next() % 20; n > 0; --n) text += "," + expression();
      return text;
    }
    case 15:
      return "\\ret";
    case 16:
      return "\\ret," + label();
    case 17:
      return "\\cal," + expression() + "," + expression();
    default:
      return "\\cal," + expression();
  }
}

std::string gScript;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  ClearErrorLog();
  TByteSource bytes(data, size);
  gScript = "@@top\r\n";
  // One or two statements a line.
  while (!bytes.Empty() && gScript.size() < 8192) {
    gScript += Statement(bytes);
    if (bytes.Next() % 3 == 0) gScript += Statement(bytes);
    gScript += "\r\n";
  }
  SetScriptFileSource([](std::string_view name, std::string& resolved, std::string* text) {
    if (name != "fuzz.s") return false;
    resolved = "fuzz.s";
    if (text) *text = gScript;
    return true;
  });
  {
    TKivScript thread("GameThread");
    thread.Setup({}, nullptr);
    TKivCalculation& calc = *thread.Evaluator;
    calc.DeclareVariable("v", "int", false, 255, vsGame, svtInteger, 0);
    calc.DeclareVariable("w", "str", false, 255, vsGame, svtString, 0);
    calc.DeclareVariable("a[4]", "int", false, 255, vsGame, svtInteger, 0);
    calc.DeclareVariable("#q", "str", false, 1, vsGame, svtString, 0);
    thread.SetStrVariable("#q", 0, "\"");
    thread.StatementsPerFrame = 300;
    thread.ExtraFrameEventLabel = "@@L3";
    thread.Reader->LoadScript("fuzz.s", true);
    thread.Reader->Seek("@@top", 0, 0);
    for (int frame = 0; frame < 12; ++frame) {
      thread.FrameStep(16, true, true);
      // An engine shows an error and stops; here the frames go on.
      ErrorPending = false;
      Check(thread.CallStack->Count() >= 1 && thread.CallStack->Count() <= kMaxScriptRoutines);
      for (int32_t i = 0; i < thread.CallStack->Count(); ++i)
        Check(thread.CallStack->Routine(i)->Count() <= kMaxScriptBlocks);
      // A waiting routine (none of these statements waits) would stop the
      // run: none is left behind.
      Check(thread.CurrentRoutine()->WaitKind == wkNone);
    }
  }
  SetScriptFileSource(nullptr);
  ErrorPending = false;
  return 0;
}
