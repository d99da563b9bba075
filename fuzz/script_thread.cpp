// A script thread running arbitrary bytes as its script for a few frames:
// statements are cut, split, packed and dispatched; "\w,kind,t1,t2" puts
// the thread into a wait and "\c" clicks, so waits, clicks, automatic
// advance and the frame event are driven by the input too. Every statement
// is taken (no error is logged), so nothing is written to the error log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/eval/KivNumberText.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"

namespace {

class TFuzzThread : public kiv::TKivScript {
 public:
  using TKivScript::TKivScript;

 protected:
  bool ExecuteGeneral(int32_t code, const TArguments& args) override {
    if (code == PackCommand("w")) {
      kiv::TScriptRoutine& routine = *CurrentRoutine();
      routine.WaitKind = static_cast<uint8_t>(kiv::DecimalToIntDef(args[1], 0) & 15);
      routine.Timer1 = kiv::DecimalToIntDef(args[2], 0);
      routine.Timer2 = kiv::DecimalToIntDef(args[3], 0);
    } else if (code == PackCommand("c")) {
      HandleClick(kiv::DecimalToIntDef(args[1], kNoPosition), kiv::DecimalToIntDef(args[2], kNoPosition),
                  false);
    } else if (code == PackCommand("m")) {
      Mode = kiv::DecimalToIntDef(args[1], 0) & 7;
    }
    return true;
  }
};

std::string gScript;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  ClearErrorLog();
  gScript.assign(reinterpret_cast<const char*>(data), size);
  SetScriptFileSource([](std::string_view, std::string& resolved, std::string* bytes) {
    resolved = "fuzz.s";
    if (bytes) *bytes = gScript;
    return true;
  });
  {
    TFuzzThread thread("GameThread");
    thread.Setup({}, nullptr);
    thread.LockBits = 0;
    thread.StatementsPerFrame = 200;
    thread.ExtraFrameEventLabel = "@@extra";
    thread.Reader->LoadScript("fuzz.s", true);
    for (int frame = 0; frame < 8; ++frame) thread.FrameStep(frame * 40, frame % 3 != 2, true);
  }
  SetScriptFileSource(nullptr);
  ErrorPending = false;
  return 0;
}
