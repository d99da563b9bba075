// Statements in arbitrary order with arbitrary arguments: the input bytes
// pick, line by line, labels and statements of the control set (blocks,
// loops, cases, jumps, calls, returns, \cal) and of the general statements
// (waits, text and pattern functions, formats, declarations, exchanges,
// scopes, thread switches) with arguments from a small stock of labels,
// files, expressions, formats and names, and a thread runs the script for
// some frames under its statement limit, with a frame event and an extra
// event label that jump and call as well. Whatever the script does,
// nothing crashes, every frame ends, neither the call stack nor any
// routine's block stack grows past its limit, and no text result grows
// past what a saved game holds.
#include <cstddef>
#include <cstdint>
#include <string>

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

namespace {

using kiv::fuzz::Cat;
using kiv::fuzz::Check;
using kiv::fuzz::TByteSource;

const char* const kLabels[] = {"@@L0",  "@@L1",   "@@L2", "@@L3",     "@@!L4", "@@OnFrameEvent",
                               "@@top", "@@none", "lbl",  "\"@@L2\"", "@@",    ""};
const char* const kFiles[] = {"", "self", "\"fuzz.s\"", "\"none.s\"", "SELF", "\"\""};
const char* const kExpressions[] = {
    "v",    "v+1",  "v=v+1",   "v<3",     "v%2==0",      "1",          "0",  "2",    "\"s\"", "w",
    "v++",  "(v",   "w=\"x\"", "v>=w",    "zz",          "ParamCount", "",   "v--",  "-1",    "\"a\"+#q",
    "v&&1", "a[v]", "a[v++]",  "(v+1)*2", "ParamInt[0]", "v=1",        "$F", "v<100"};

const char* const kFormats[] = {"\"%d\"",     "\"%s\"",   "\"%999999999d\"", "\"%n\"",      "\"%\"",
                                "\"%-5.3x\"", "\"%1:s\"", "\"a%%b\"",        "\"%.9999s\"", ""};
const char* const kTypes[] = {"int", "str", "obj", "img", "xyz", "snd", "INT", ""};
// Names to declare: small sizes only, so that object types stay cheap.
const char* const kNewNames[] = {"nv", "ns[3]", "pic[2]", "x[2,2]", "v", "sys", ""};
const char* const kNames[] = {"v",   "w",   "a[2]",      "nv", "ns[1]",   "pic",
                              "sys", "dat", "ResultInt", "zz", "_lkSkip", ""};

// Set when the script holds a wait: the run then ends each wait after its
// frame, so that the statements after it run too.
bool gWaits = false;

std::string GeneralStatement(TByteSource& bytes) {
  auto e = [&] { return std::string(bytes.Pick(kExpressions)); };
  auto label = [&] { return std::string(bytes.Pick(kLabels)); };
  auto name = [&] { return std::string(bytes.Pick(kNames)); };
  const uint8_t pick = bytes.Next() % 40;
  if (pick < 12) gWaits = true;
  switch (pick) {
    case 0:
      return Cat({"\\time,", e(), ",,", label()});
    case 1:
      return "\\time";
    case 2:
      return "\\wait," + e();
    case 3:
      return Cat({"\\clk,", e(), ",", e(), ",", label()});
    case 4:
      return Cat({"\\stop,", label(), ",", e(), ",", e()});
    case 5:
      return "\\stop";
    case 6:
      return "\\play";
    case 7:
      return "\\btn," + e();
    case 8:
      return "\\wav," + e();
    case 9:
      return Cat({"\\sndt,", e(), ",", e(), ",", label()});
    case 10:
      return "\\msg";
    case 11:
      return "\\draw,," + e();
    case 12:
      return "\\zero";
    case 13:
      return "\\trim," + e();
    case 14:
      return Cat({"\\div,\",\",", e(), ",", e()});
    case 15:
      return Cat({"\\copy,", e(), ",", e(), ",", e()});
    case 16:
      return Cat({"\\hcpy,", e(), ",", e(), ",", e()});
    case 17:
      return "\\len," + e();
    case 18:
      return Cat({"\\pos,", e(), ",", e()});
    case 19:
      return Cat({"\\hpos,", e(), ",", e()});
    case 20:
      return Cat({"\\rep,", e(), ",", e(), ",", e()});
    case 21:
      return Cat({bytes.Pick({"\\lowc,", "\\upc,", "\\zenc,", "\\hanc,", "\\hlen,"}), e()});
    case 22: {
      std::string text = "\\fmt";
      for (uint8_t n = bytes.Next() % 5; n > 0; --n) text += Cat({",", bytes.Pick(kFormats), ",", e()});
      return text;
    }
    case 23:
      return Cat({bytes.Pick({"\\bmat,", "\\bspl,", "\\bsub,", "\\btra,"}), "{s/a(.)/$1/},", e()});
    case 24:
      return Cat({bytes.Pick({"\\var,", "\\gvar,", "\\svar,"}), bytes.Pick(kTypes), ",",
                  bytes.Pick(kNewNames), ",", bytes.Pick(kNewNames)});
    case 25:
      return Cat({"\\del,", name(), ",", name()});
    case 26:
      return "\\init," + name();
    case 27:
      return "\\vexs," + name();
    case 28:
      return "\\fexs," + std::string(bytes.Pick(kFiles));
    case 29:
      return "\\lexs," + label();
    case 30:
      return Cat({"\\swap,", name(), ",", name()});
    case 31: {
      std::string text = "\\scp";
      for (uint8_t n = bytes.Next() % 20; n > 0; --n) text += "," + name();
      return text;
    }
    case 32:
      return "\\fobj," + e();
    case 33:
      return Cat({"\\thrd,", e(), ",", label()});
    case 34:
      return "\\srct," + e();
    case 35:
      return Cat({"\\vget,", name(), ",", e()});
    case 36:
      return Cat({"\\vset,", name(), ",", e()});
    case 37:
      return "\\fmt,\"%999999999d\",1,\"%999999999s\",w,\"%.999999999d\",v,\"%999999999x\",v";
    default:
      return std::string(bytes.Pick({"\\dout", "\\dbrk", "\\ddlg"}));
  }
}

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
      return Cat({"\\jmp,", label(), ",", bytes.Pick(kFiles)});
    case 13:
      return Cat({"\\go,", label(), ",", bytes.Pick(kFiles)});
    case 14: {
      std::string text = Cat({"\\sub,", label(), ",", bytes.Pick(kFiles)});
      for (uint8_t n = bytes.Next() % 20; n > 0; --n) text += "," + expression();
      return text;
    }
    case 15:
      return "\\ret";
    case 16:
      return "\\ret," + label();
    case 17:
      return Cat({"\\cal,", expression(), ",", expression()});
    case 18:
      return "\\cal," + expression();
    default:
      return GeneralStatement(bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  ClearErrorLog();
  TByteSource bytes(data, size);
  std::string text = "@@top\r\n";
  gWaits = false;
  // One or two statements a line.
  while (!bytes.Empty() && text.size() < 8192) {
    text += Statement(bytes);
    if (bytes.Next() % 3 == 0) text += Statement(bytes);
    text += "\r\n";
  }
  {
    // Nothing an earlier input wrote (system variables above all) is found.
    fuzz::UseSmallScreen();
    const fuzz::TFuzzScript script(std::move(text), false);
    const fuzz::TReusedThread kept(0, [] { return fuzz::NewGameThread(); });
    TKivScript& thread = *kept;
    TKivCalculation& calc = *thread.Parts().Evaluator;
    calc.DeclareVariable("v", "int", false, 255, vsGame, svtInteger, 0);
    calc.DeclareVariable("w", "str", false, 255, vsGame, svtString, 0);
    calc.DeclareVariable("a[4]", "int", false, 255, vsGame, svtInteger, 0);
    calc.DeclareVariable("#q", "str", false, 1, vsGame, svtString, 0);
    thread.Results().SetStrVariable("#q", 0, "\"");
    thread.State().StatementsPerFrame = 300;
    thread.Frame().ExtraEventLabel = "@@L3";
    thread.Parts().Reader->LoadScript("fuzz.s", true);
    thread.Parts().Reader->Seek("@@top", 0, 0);
    for (int frame = 0; frame < 12; ++frame) {
      thread.FrameStep(16, true, true);
      // An engine shows an error and stops; here the frames go on.
      ErrorPending = false;
      Check(thread.Parts().CallStack->Count() >= 1 &&
            thread.Parts().CallStack->Count() <= kMaxScriptRoutines);
      for (int32_t i = 0; i < thread.Parts().CallStack->Count(); ++i)
        Check(thread.Parts().CallStack->Routine(i)->Count() <= kMaxScriptBlocks);
      // No text result outgrows a saved game.
      TReturnValue result;
      thread.Parts().Evaluator->GameTable()->ReadValue(
          thread.Parts().Evaluator->GameTable()->IndexOf("ResultStr", 0), {0, 0, 0, 0}, true, result);
      Check(result.StrValue.size() <= kMaxSavedText);
      if (gWaits) {
        // Each wait ends after its frame, so the statements after it run.
        for (int32_t i = 0; i < thread.Parts().CallStack->Count(); ++i)
          thread.Parts().CallStack->Routine(i)->WaitKind = wkNone;
      } else {
        // A waiting routine (only the waits wait) would stop the run: none
        // is left behind.
        Check(thread.CurrentRoutine()->WaitKind == wkNone);
      }
    }
  }
  ErrorPending = false;
  return 0;
}
