// A script thread running arbitrary bytes as its script, with the engine's
// own command tables and a sound front of 15 static and 16 streamed
// channels on a component without a device: the "snd" and "dsnd" objects'
// commands and the waits on stream channels get any channel numbers,
// volumes, fades, times, equaliser points and gain settings the input
// writes. Nothing it does may crash; the front's saved state keeps its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "FuzzScript.h"
#include "ReusedThread.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"

namespace {

struct TFront {
  TFront() {
    component.ChannelCount = 16;
    sound = std::make_unique<kiv::TSound>(&component, 16384);
  }
  kiv::TDDSD7 component;
  std::unique_ptr<kiv::TSound> sound;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  static TFront front;
  ClearErrorLog();
  {
    // Nothing an earlier input wrote (system variables above all) is found.
    fuzz::UseSmallScreen();
    const fuzz::TFuzzScript script(std::string(reinterpret_cast<const char*>(data), size), true);
    const fuzz::TReusedThread kept(0, [] {
      TKivScriptServices services{};
      services.Sound = front.sound.get();
      return fuzz::NewGameThread(services);
    });
    TKivScript& thread = *kept;
    thread.State().LockBits = 0;
    thread.State().StatementsPerFrame = 200;
    thread.Parts().Reader->LoadScript("fuzz.s", true);
    for (int frame = 0; frame < 8; ++frame) thread.FrameStep(frame * 40, true, true);
  }
  ErrorPending = false;
  TMemoryStream saved;
  front.sound->SaveState(&saved);
  fuzz::Check(saved.Size() == static_cast<int64_t>(TSound::kStateSize));
  front.sound->ClearAll();
  return 0;
}
