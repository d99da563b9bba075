// The game save stream of one script thread and the save and load of a game.
//
// The stream holds the thread's parts in a fixed order, each in its own
// component's stream form: call stack, reader position, path resolver,
// message log, sound front, both wait icons, transition layer, key bindings,
// camera, video player, text dialog, game and local variables (with the
// objects they own), the state record, the extra frame-event label, the two
// log switches with the file-use folders, and the Flash player.
//
// The parts are listed once, in one table (GameParts): each row writes its
// part, stages it and commits it.
//
// Loading never half-loads. A save is first read and checked whole into a
// stage: the file's container, header and data block, then every part
// decoded into a new component of its kind (objects owned by variables
// among them), which tells whether the part is sound and where it ends, and
// the last part must end where the stream does. Only a stage that checked
// out is committed to the running thread, which takes every part over as
// the stage decoded it: the variable tables with their objects, the message
// log, the text dialog, and the state of the thread's own components (call
// stack, path, wait icons, key bindings, camera, transition layer with its
// pictures, reader with its script). Those components stay the same
// objects, since the statement loop, the screens and the window hold them.
// The sound front's channels and the players read theirs only at the
// commit (staging only measures their parts). A load asked for by a
// statement is committed when that statement has ended.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "foundation/uMisc_Stream.h"

namespace kiv {

class TARGB8888;
class TKivScript;

// The parts of the stream, in their order.
enum TGamePart : int {
  gpCallStack,
  gpReader,
  gpPath,
  gpLogData,
  gpSound,
  gpWaitIcon1,
  gpWaitIcon2,
  gpTransition,
  gpKeyBindings,
  gpCamera,
  gpVideo,
  gpTextDialog,
  gpGameTable,
  gpLocalTable,
  gpStateRecord,
  gpFrameEventLabel,
  gpReadTextLogOff,
  gpFileUseLog,
  gpFlash,
  gpCount
};

// Fixed sizes of the parts that are raw records.
inline constexpr size_t kVideoRecordSize = 156;
inline constexpr size_t kFlashRecordSize = 2198;
inline constexpr size_t kLogDataEntries = 256;
inline constexpr size_t kFileUsePrefixSize = 16;

// The room a game save stream is given before it is written: address space
// only, as pages are touched only when written, so that a large stream is not
// copied again and again while it grows.
inline constexpr size_t kGameStreamReserve = size_t{4} << 20;

// What a stage decoded, for the commit to take over (KivSaveGame.cpp).
struct TStagedParts;

// A game save stream read and checked whole: the stream, where each part
// lies in it (begin == end for a part the stream does not hold) and the
// parts decoded. A stage is committed once.
struct TGameStage {
  TGameStage();
  ~TGameStage();
  std::unique_ptr<TMemoryStream> Stream;
  std::array<int64_t, gpCount> Begin{};
  std::array<int64_t, gpCount> End{};
  std::unique_ptr<TStagedParts> Decoded;
};

// One part of the stream: its name, and how it is written, staged (read at
// the stream's position into the stage; false when it does not check out)
// and committed (the stream stands at the part's beginning; false when the
// running thread could not take it).
struct TGamePartRow {
  TGamePart Part;
  const char* Name;
  bool (*Save)(TKivScript& thread, TStream& stream);
  bool (*Stage)(TKivScript& thread, TMemoryStream& stream, TStagedParts& staged);
  bool (*Commit)(TKivScript& thread, TMemoryStream& stream, TStagedParts& staged);
};
// The parts in their order: row i is part i.
std::span<const TGamePartRow> GameParts();

// Writes the thread's game save stream; false when a part cannot be written
// whole (a variable's text over 65535 bytes, an object whose state does not
// go out whole: the error log names it). The stream is then of no use.
bool WriteGameStream(TKivScript& thread, TStream& stream);
// Reads a stream into a stage; nothing when a part does not check out.
// Nothing of the thread changes.
std::unique_ptr<TGameStage> StageGameStream(TKivScript& thread, std::unique_ptr<TMemoryStream> stream);
// Resets the thread and hands it every part of the stage; then redraws the
// scene once. False when a part that checked out in the stage still could
// not be taken (the thread then holds what was taken).
bool CommitGameStage(TKivScript& thread, TGameStage& stage);

// "SaveData\" + file name: the whole game saved scrambled, compressed as
// asked, with the system data written first (keeping its previous file as
// the backup) and a thumbnail of the scene. False, with the old file kept
// and the player told (the "WriteSaveFileError" dialog, or the engine's own
// text), when it cannot be written.
bool SaveGameFile(TKivScript& thread, const std::string& fileName, bool compress);
// Reads and stages "SaveData\" + file name; nothing for an empty name or a
// missing file, and, with the "ReadSaveFileError" dialog (or the engine's
// own text), for a file that does not check out; the errors its parts
// logged while it was checked then give one line of the error log and no
// script error.
std::unique_ptr<TGameStage> StageGameFile(TKivScript& thread, const std::string& fileName);
// The current scene drawn without presenting and shrunk into a new image of
// the size (at least 1 x 1); nullptr without a transition layer.
std::unique_ptr<TARGB8888> CaptureScene(TKivScript& thread, int32_t width, int32_t height);

}  // namespace kiv
