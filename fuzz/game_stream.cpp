// A game's save stream of arbitrary bytes loaded as a load does: read and
// checked whole into a stage (every part in its order, each stopping at its
// end: call stack, reader, paths, message log, the sound front's block,
// wait icons, transition, keys, camera, video record, text dialog,
// variables, state record, event label, log switches and folder prefixes,
// Flash record), then committed to a script thread with a message log and
// a sound front of 15 static and 16 streamed channels.
//
// The input's first byte chooses: bit 0 set, the rest is the stream as it
// is; else the rest, up to a zero byte, is statements the thread runs
// before it writes its own stream, and the bytes after the zero damage
// that stream (the first cuts it to that many 256ths when not zero, then
// pairs of place and value change bytes).
//
// What must hold: staging never changes the thread; a stream the thread
// wrote itself stages; a stage that checked out commits whole; what a
// commit leaves saves again to a stream that stages and commits, and
// saves the same once more.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzScript.h"
#include "ProgramFolder.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/save/KivSaveGame.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "objects/widgets/KivLogdataLib.h"
#include "platform/files.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"

namespace {

using kiv::fuzz::Check;

std::vector<uint8_t> StreamOf(kiv::TKivScript& thread) {
  // Every stream is written in the same room, emptied first: it keeps its
  // capacity from one write to the next.
  static kiv::TMemoryStream room;
  room.SetSize(0);
  room.Rewind();
  Check(kiv::WriteGameStream(thread, room));
  return room.Bytes();
}

std::unique_ptr<kiv::TGameStage> Stage(kiv::TKivScript& thread, const std::vector<uint8_t>& bytes) {
  return kiv::StageGameStream(thread, std::make_unique<kiv::TMemoryStream>(std::vector<uint8_t>(bytes)));
}

// One thread for every input: an input starts from the thread's first
// stream committed again, as a load of that game would.
struct TGame {
  TGame() {
    kiv::fuzz::UseSmallScreen();
    component.ChannelCount = 16;
    sound = std::make_unique<kiv::TSound>(&component, 16384);
    kiv::TKivScriptServices services;
    services.Sound = sound.get();
    services.LogData = &log;
    Check(thread.Setup(services, nullptr));
    thread.State().LockBits = 0;
    // A game is saved while its script runs: the reader's place names it.
    thread.Parts().Reader->LoadScript("fuzz.s", true);
    thread.Parts().Reader->Seek("@@top", 0, 0);
    first = StreamOf(thread);
  }
  // The thread keeps its system variables as it ends: in the private
  // folder, not in the fuzzer's.
  ~TGame() { kiv::platform::SetProgramFolder(kiv::fuzz::PrivateFolder()); }

  const kiv::fuzz::TFuzzScript script{"@@top\r\n@@next\r\n", false};
  kiv::TDDSD7 component;
  std::unique_ptr<kiv::TSound> sound;
  kiv::TKivLogData log;
  kiv::TKivScript thread{"GameThread"};
  std::vector<uint8_t> first;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const fuzz::TFreshProgramFolder programFolder;
  ClearErrorLog();
  static TGame game;
  TKivScript& thread = game.thread;
  {
    const std::unique_ptr<TGameStage> clean = Stage(thread, game.first);
    Check(clean && CommitGameStage(thread, *clean));
  }

  std::vector<uint8_t> stream;
  std::vector<uint8_t> before;
  std::unique_ptr<TGameStage> stage;
  if (size > 0 && (data[0] & 1)) {
    stream.assign(data + 1, data + size);
    before = StreamOf(thread);
    stage = Stage(thread, stream);
  } else {
    size_t at = size > 0 ? 1 : 0;
    std::string line;
    for (; at < size && data[at] != 0; ++at) {
      if (data[at] != '\n') {
        line += char(data[at]);
        continue;
      }
      thread.ExecuteLine(line);
      line.clear();
    }
    if (!line.empty()) thread.ExecuteLine(line);
    ErrorPending = false;
    stream = StreamOf(thread);
    before = stream;
    stage = Stage(thread, stream);
    Check(stage != nullptr);
    if (++at < size && data[at] != 0) stream.resize(stream.size() * data[at] / 256);
    for (++at; at + 2 < size && !stream.empty(); at += 3)
      stream[(data[at] | size_t(data[at + 1]) << 8) % stream.size()] ^= data[at + 2];
    // The stream the thread wrote staged above; a damaged one is staged
    // afresh, once that stage is gone.
    if (stream != before) {
      stage.reset();
      stage = Stage(thread, stream);
    }
  }

  // Neither staging changed the thread.
  Check(StreamOf(thread) == before);
  if (stage) {
    Check(CommitGameStage(thread, *stage));
    const std::vector<uint8_t> saved = StreamOf(thread);
    const std::unique_ptr<TGameStage> again = Stage(thread, saved);
    Check(again && CommitGameStage(thread, *again));
    Check(StreamOf(thread) == saved);
  }
  ErrorPending = false;
  return 0;
}
