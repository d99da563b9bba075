// A script thread running arbitrary bytes as its script for a few frames:
// statements are cut, split, packed and dispatched; "\w,kind,t1,t2" puts
// the thread into a wait and "\c" clicks, so waits, clicks, automatic
// advance and the frame event are driven by the input too, and the lines
// read go to a read-text log. Every statement is taken (no error is
// logged), so nothing is written to the error log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzScript.h"
#include "ReusedThread.h"
#include "engine/eval/KivNumberText.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "objects/input/KivLabelLog.h"

namespace {

// "\w" waits, "\c" clicks, "\m" sets the play mode; every other statement
// is taken by the general statements and does nothing.
void Wait(kiv::TCommandContext& context) {
  kiv::TScriptRoutine& routine = *context.Thread.CurrentRoutine();
  routine.WaitKind = static_cast<uint8_t>(kiv::DecimalToIntDef(context.Args[1], 0) & 15);
  routine.Timer1 = kiv::DecimalToIntDef(context.Args[2], 0);
  routine.Timer2 = kiv::DecimalToIntDef(context.Args[3], 0);
}
void Click(kiv::TCommandContext& context) {
  context.Thread.Actions().HandleClick(kiv::DecimalToIntDef(context.Args[1], kiv::TKivScript::kNoPosition),
                                       kiv::DecimalToIntDef(context.Args[2], kiv::TKivScript::kNoPosition),
                                       false);
}
void PlayMode(kiv::TCommandContext& context) {
  context.Thread.State().Mode = kiv::DecimalToIntDef(context.Args[1], 0) & 7;
}
void Ignore(kiv::TCommandContext&) {}

constexpr kiv::TCommandRow kGeneralRows[] = {
    {"w", Wait},
    {"c", Click},
    {"m", PlayMode},
};
constexpr kiv::TCommandTable kGeneral = kiv::CommandTable<kGeneralRows>(Ignore);

kiv::TCommandTables FuzzTables() {
  kiv::TCommandTables tables = kiv::kEngineCommandTables;
  tables.General = &kGeneral;
  return tables;
}
const kiv::TCommandTables kFuzzTables = FuzzTables();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  ClearErrorLog();
  {
    // Nothing an earlier input wrote (system variables above all) is found.
    fuzz::UseSmallScreen();
    const fuzz::TFuzzScript script(std::string(reinterpret_cast<const char*>(data), size), true);
    // With a read-text log: the lines the reader passes are recorded (and
    // new text ends the skip-read mode "\m,4" sets). Empty at each input,
    // as a thread that found no system data has it.
    static TLabelLog readLog;
    readLog.Clear();
    const fuzz::TReusedThread kept(0, [] {
      TKivScriptServices services;
      services.ReadTextLog = &readLog;
      return fuzz::NewGameThread(services, &kFuzzTables);
    });
    TKivScript& thread = *kept;
    thread.State().LockBits = 0;
    thread.State().StatementsPerFrame = 200;
    thread.Frame().ExtraEventLabel = "@@extra";
    thread.Parts().Reader->LoadScript("fuzz.s", true);
    for (int frame = 0; frame < 8; ++frame) thread.FrameStep(frame * 40, frame % 3 != 2, true);
  }
  ErrorPending = false;
  return 0;
}
