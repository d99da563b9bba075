#include "engine/save/KivSaveGame.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/save/KivSystemData.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivMainWindow.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "engine/thread/KivScriptState.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/KivTextDialog.h"
#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_FixedRecord.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/animation/KivFlashLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/KivPath.h"
#include "objects/input/KivSystemKey.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/KivLogdataLib.h"
#include "platform/files.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

std::string SaveFilePath(const std::string& fileName) {
  return std::string(TKivScript::kSaveFolder) + "\\" + fileName;
}

// The message log of a thread without one: count, write index and 256
// empty entries (three WordStrings and four 32-bit numbers each).
void WriteEmptyLogData(TStream& stream) {
  stream.WriteU32(0);
  stream.WriteU32(0);
  for (size_t i = 0; i < kLogDataEntries; ++i) {
    for (int text = 0; text < 3; ++text) stream.WriteU16(0);
    for (int number = 0; number < 4; ++number) stream.WriteU32(0);
  }
}

// The 64 file-use folders: a length byte and up to 15 bytes each.
void WritePrefixes(TStream& stream, const std::vector<std::string>& prefixes) {
  TFixedRecord record(TKivScriptLogSwitches::kFileUsePrefixCount * kFileUsePrefixSize);
  for (size_t i = 0; i < record.Size() / kFileUsePrefixSize; ++i)
    record.Put(TRecordText(i * kFileUsePrefixSize, kFileUsePrefixSize),
               i < prefixes.size() ? prefixes[i] : "");
  record.WriteTo(stream);
}
bool ReadPrefixes(TStream& stream, std::array<std::string, 64>& prefixes) {
  TFixedRecord record(prefixes.size() * kFileUsePrefixSize);
  if (!record.ReadFrom(stream)) return false;
  for (size_t i = 0; i < prefixes.size(); ++i) {
    const TRecordText field(i * kFileUsePrefixSize, kFileUsePrefixSize);
    if (!record.Fits(field)) return false;
    prefixes[i] = record.Get(field);
  }
  return true;
}

}  // namespace

// What a stage decoded for the commit to take over: the message log, the
// text dialog and the variable tables, loaded apart from the thread's, and
// the values of the plain parts.
struct TStagedParts {
  // A variable table loaded apart from the thread's, with the objects its
  // variables own: made through the thread's factory, set up and loaded as
  // the thread would, but kept here until the commit.
  struct TTable {
    std::vector<std::unique_ptr<TKivObjectDataCustom>> Objects;
    std::unique_ptr<TValue> Variables;
  };

  // The thread's own components as the stage decoded them: the running
  // ones take their state over at the commit.
  std::unique_ptr<TScriptThread> CallStack;
  std::unique_ptr<TKivReader> Reader;
  std::unique_ptr<TKivPath> Path;
  std::array<std::unique_ptr<TImageLib>, 2> WaitIcons;
  std::unique_ptr<TKivGraphic> TransitionLayer;
  std::unique_ptr<TKivSystemKey> KeyBindings;
  std::unique_ptr<TCamera> Camera;
  std::unique_ptr<TKivLogData> LogData;
  std::unique_ptr<TKivTextDialog> TextDialog;
  TTable GameTable;
  TTable LocalTable;
  TKivScriptState State;
  std::string FrameEventLabel;
  uint8_t ReadTextLogOff = 0;
  uint8_t FileUseLogOff = 0;
  std::array<std::string, 64> FileUsePrefixes;
};

TGameStage::TGameStage() : Decoded(std::make_unique<TStagedParts>()) {}
TGameStage::~TGameStage() = default;

namespace {

// The thread's components (call stack, reader, path, wait icons, key
// bindings, camera, transition layer) stay the running objects: the
// statement loop, the screens and the window hold them while a load
// commits. Staging reads each part into a component of its own, and the
// running one takes over what that one decoded.

// ---- the parts, in their order ----

bool SaveCallStack(TKivScript& thread, TStream& stream) {
  return thread.Parts().CallStack->SaveToStream(&stream);
}
bool StageCallStack(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  staged.CallStack = thread.Config().PartFactory()->NewCallStack();
  return staged.CallStack->LoadFromStream(&in);
}
bool CommitCallStack(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!staged.CallStack) return false;
  thread.Parts().CallStack->TakeItems(*staged.CallStack);
  return true;
}

bool SaveReader(TKivScript& thread, TStream& stream) {
  return thread.Parts().Reader->SaveToStream(stream);
}
// Staging loads the saved script into a reader of its own (the script is
// read once per load); the running reader takes its lines and position
// over and tells the thread's hook of the saved line: it counts as read.
bool StageReader(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  staged.Reader = thread.Config().PartFactory()->NewReader();
  return staged.Reader->LoadFromStream(in);
}
bool CommitReader(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!staged.Reader) return false;
  thread.Parts().Reader->TakeOver(*staged.Reader);
  return true;
}

bool SavePath(TKivScript& thread, TStream& stream) {
  return thread.Parts().Path->SaveToStream(stream);
}
bool StagePath(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  staged.Path = thread.Config().PartFactory()->NewPath();
  return staged.Path->LoadFromStream(in);
}
bool CommitPath(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!staged.Path) return false;
  thread.Parts().Path->TakeOver(*staged.Path);
  return true;
}

// The message log is the engine's, shared with the message windows: it
// takes the staged log's entries in place.
bool SaveLogData(TKivScript& thread, TStream& stream) {
  if (thread.Services().LogData)
    thread.Services().LogData->SaveToStream(&stream);
  else
    WriteEmptyLogData(stream);
  return true;
}
bool StageLogData(TKivScript&, TMemoryStream& in, TStagedParts& staged) {
  staged.LogData = std::make_unique<TKivLogData>();
  return staged.LogData->LoadFromStream(&in);
}
bool CommitLogData(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!thread.Services().LogData) return true;
  if (!staged.LogData) return false;
  thread.Services().LogData->TakeOver(*staged.LogData);
  return true;
}

// The sound front's block is only measured while staging: its channels are
// the engine's, and reading it is what opens their files.
bool SaveSound(TKivScript& thread, TStream& stream) {
  if (thread.Services().Sound) thread.Services().Sound->SaveState(&stream);
  return true;
}
bool StageSound(TKivScript& thread, TMemoryStream& in, TStagedParts&) {
  if (!thread.Services().Sound) return true;
  const size_t size = thread.Services().Sound->StateSize();
  if (static_cast<int64_t>(size) > in.Remaining()) return false;
  in.Seek(static_cast<int64_t>(size), TSeekOrigin::Current);
  return true;
}
bool CommitSound(TKivScript& thread, TMemoryStream& in, TStagedParts&) {
  return !thread.Services().Sound || thread.Services().Sound->LoadState(&in);
}

template <size_t Icon>
bool SaveWaitIcon(TKivScript& thread, TStream& stream) {
  return thread.Parts().WaitIcons[Icon]->SaveToStream(&stream);
}
// A wait icon reads whatever it is given; it checks out when it stayed
// inside the stream.
template <size_t Icon>
bool StageWaitIcon(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  staged.WaitIcons[Icon] = thread.Config().PartFactory()->NewWaitIcon();
  staged.WaitIcons[Icon]->LoadFromStream(&in);
  return in.Position() <= in.Size();
}
template <size_t Icon>
bool CommitWaitIcon(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!staged.WaitIcons[Icon]) return false;
  thread.Parts().WaitIcons[Icon]->TakeOver(*staged.WaitIcons[Icon]);
  return true;
}

// The transition layer is the screen's own (the screens and the window
// hold it): staging reads the part into a layer of its own, on the thread's
// sound front as the running layer's widget has it, and the running layer
// takes over its state and pictures. A layer of another size (the screen
// size changed in between) reads the part again.
bool SaveTransition(TKivScript& thread, TStream& stream) {
  return thread.Parts().TransitionLayer->SaveToStream(&stream);
}
bool StageTransition(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  staged.TransitionLayer = thread.Config().PartFactory()->NewTransitionLayer(thread.Services().Sound);
  return staged.TransitionLayer->LoadFromStream(&in);
}
bool CommitTransition(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  if (!staged.TransitionLayer) return false;
  return thread.Parts().TransitionLayer->TakeOver(*staged.TransitionLayer) ||
         thread.Parts().TransitionLayer->LoadFromStream(&in);
}

bool SaveKeyBindings(TKivScript& thread, TStream& stream) {
  return thread.Parts().KeyBindings->SaveToStream(stream);
}
bool StageKeyBindings(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  staged.KeyBindings = thread.Config().PartFactory()->NewKeyBindings(thread.Services().Input);
  return staged.KeyBindings->LoadFromStream(in);
}
bool CommitKeyBindings(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!staged.KeyBindings) return false;
  thread.Parts().KeyBindings->TakeOver(*staged.KeyBindings);
  return true;
}

bool SaveCamera(TKivScript& thread, TStream& stream) {
  return thread.Parts().Camera->SaveToStream(stream);
}
bool StageCamera(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  staged.Camera = thread.Config().PartFactory()->NewCamera();
  return staged.Camera->LoadFromStream(in);
}
bool CommitCamera(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!staged.Camera) return false;
  *thread.Parts().Camera = *staged.Camera;
  return true;
}

// The records of the shared players, each in its own stream form; a thread
// without a player saves what a cleared one writes. Staging only takes the
// record's bytes: the player reads them at the commit.
bool SaveVideo(TKivScript& thread, TStream& stream) {
  if (thread.Services().VideoPlayer) return thread.Services().VideoPlayer->SaveToStream(stream);
  return TKivDirectShowPlayer().SaveToStream(stream);
}
bool StageVideo(TKivScript&, TMemoryStream& in, TStagedParts&) {
  if (in.Remaining() < static_cast<int64_t>(kVideoRecordSize)) return false;
  in.Seek(static_cast<int64_t>(kVideoRecordSize), TSeekOrigin::Current);
  return true;
}
bool CommitVideo(TKivScript& thread, TMemoryStream& in, TStagedParts&) {
  return !thread.Services().VideoPlayer || thread.Services().VideoPlayer->LoadFromStream(in);
}

// The text dialog: title, prompt and text as WordStrings, then the maximum
// length. A thread without its own dialog saves the dialog's first state.
bool SaveTextDialog(TKivScript& thread, TStream& stream) {
  if (thread.Parts().TextDialog) return thread.Parts().TextDialog->SaveToStream(&stream);
  return WriteWordStringToStream(&stream, save_texts::kTextDialogTitle) &&
         WriteWordStringToStream(&stream, save_texts::kTextDialogPrompt) &&
         WriteWordStringToStream(&stream, "") && stream.WriteI32(-1);
}
bool StageTextDialog(TKivScript&, TMemoryStream& in, TStagedParts& staged) {
  staged.TextDialog = std::make_unique<TKivTextDialog>();
  return staged.TextDialog->LoadFromStream(&in);
}
// The dialog stays the thread's (its owner window with it); it takes the
// staged texts.
bool CommitTextDialog(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  if (!thread.Parts().TextDialog) return true;
  if (!staged.TextDialog) return false;
  thread.Parts().TextDialog->Title = std::move(staged.TextDialog->Title);
  thread.Parts().TextDialog->Prompt = std::move(staged.TextDialog->Prompt);
  thread.Parts().TextDialog->Text = std::move(staged.TextDialog->Text);
  thread.Parts().TextDialog->MaxLength = staged.TextDialog->MaxLength;
  return true;
}

// A table stops at the first variable it cannot write whole and names it in
// the error log; nothing after it would read back.
template <TGamePart Part>
bool SaveTable(TKivScript& thread, TStream& stream) {
  TValue* table =
      Part == gpGameTable ? thread.Parts().Evaluator->GameTable() : thread.Parts().Evaluator->LocalTable();
  return table->SaveToStream(stream);
}
template <TGamePart Part>
TStagedParts::TTable& StagedTable(TStagedParts& staged) {
  return Part == gpGameTable ? staged.GameTable : staged.LocalTable;
}
// The objects the variables own are made by the thread's factory and kept
// in the stage: none of them joins the thread before the commit.
template <TGamePart Part>
bool StageTable(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  TStagedParts::TTable& table = StagedTable<Part>(staged);
  TValueObjectCallbacks callbacks;
  callbacks.Create = [](const std::string&, const std::string&, const std::string&) { return true; };
  callbacks.Remove = callbacks.Create;
  callbacks.Load = [&thread, &objects = table.Objects](TStream& stream, const std::string& typeTag,
                                                       const std::string&, const std::string& element) {
    std::unique_ptr<TKivObjectDataCustom> object = thread.Objects().CreateObject(typeTag, element);
    if (!object) return false;
    object->Initialize();
    const bool loaded = object->LoadFromStream(stream);
    objects.push_back(std::move(object));
    return loaded;
  };
  table.Variables = std::make_unique<TValue>(std::move(callbacks));
  table.Variables->ReportErrors = false;
  return table.Variables->LoadFromStream(in);
}
// The thread's table frees its variables (their objects leave the object
// manager) and takes the staged ones; their objects join the manager.
template <TGamePart Part>
bool CommitTable(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  TStagedParts::TTable& table = StagedTable<Part>(staged);
  if (!table.Variables) return false;
  TValue* running =
      Part == gpGameTable ? thread.Parts().Evaluator->GameTable() : thread.Parts().Evaluator->LocalTable();
  running->TakeOver(*table.Variables);
  bool ok = true;
  for (std::unique_ptr<TKivObjectDataCustom>& object : table.Objects)
    ok = thread.Parts().ObjectManager && thread.Parts().ObjectManager->Add(std::move(object)) && ok;
  table.Objects.clear();
  return ok;
}

// Files this engine writes always carry the frame-event label and the
// Flash player's record.
bool SaveStateRecord(TKivScript& thread, TStream& stream) {
  thread.State().FrameEventFollows = 1;
  thread.State().FlashStateFollows = 1;
  return thread.Saves().SaveStateRecord(stream);
}
bool StageStateRecord(TKivScript&, TMemoryStream& in, TStagedParts& staged) {
  return staged.State.ReadFromStream(in);
}
bool CommitStateRecord(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  thread.State() = staged.State;
  return true;
}

bool SaveFrameEventLabel(TKivScript& thread, TStream& stream) {
  return WriteWordStringToStream(&stream, thread.Frame().ExtraEventLabel);
}
bool StageFrameEventLabel(TKivScript&, TMemoryStream& in, TStagedParts& staged) {
  return staged.State.FrameEventFollows != 1 || ReadWordStringFromStream(&in, staged.FrameEventLabel);
}
bool CommitFrameEventLabel(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  thread.Frame().ExtraEventLabel = std::move(staged.FrameEventLabel);
  return true;
}

bool SaveReadTextLogOff(TKivScript& thread, TStream& stream) {
  return stream.WriteU8(thread.LogSwitches().ReadTextOff);
}
bool StageReadTextLogOff(TKivScript&, TMemoryStream& in, TStagedParts& staged) {
  return in.ReadU8(staged.ReadTextLogOff);
}
bool CommitReadTextLogOff(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  thread.LogSwitches().ReadTextOff = staged.ReadTextLogOff;
  return true;
}

bool SaveFileUseLog(TKivScript& thread, TStream& stream) {
  const bool ok = stream.WriteU8(thread.LogSwitches().FileUseOff);
  WritePrefixes(stream, thread.LogSwitches().FileUsePrefixes);
  return ok;
}
bool StageFileUseLog(TKivScript&, TMemoryStream& in, TStagedParts& staged) {
  return in.ReadU8(staged.FileUseLogOff) && ReadPrefixes(in, staged.FileUsePrefixes);
}
bool CommitFileUseLog(TKivScript& thread, TMemoryStream&, TStagedParts& staged) {
  thread.LogSwitches().FileUseOff = staged.FileUseLogOff;
  std::vector<std::string>& prefixes = thread.LogSwitches().FileUsePrefixes;
  for (size_t i = 0; i < prefixes.size() && i < staged.FileUsePrefixes.size(); ++i)
    prefixes[i] = std::move(staged.FileUsePrefixes[i]);
  return true;
}

bool SaveFlash(TKivScript& thread, TStream& stream) {
  if (thread.Services().FlashPlayer) return thread.Services().FlashPlayer->SaveToStream(stream);
  return stream.WriteBytes(std::string(kFlashRecordSize, '\0'));
}
bool StageFlash(TKivScript&, TMemoryStream& in, TStagedParts& staged) {
  if (staged.State.FlashStateFollows != 1) return true;
  if (in.Remaining() < static_cast<int64_t>(kFlashRecordSize)) return false;
  in.Seek(static_cast<int64_t>(kFlashRecordSize), TSeekOrigin::Current);
  return true;
}
bool CommitFlash(TKivScript& thread, TMemoryStream& in, TStagedParts& staged) {
  if (!thread.Services().FlashPlayer || staged.State.FlashStateFollows != 1) return true;
  return thread.Services().FlashPlayer->LoadFromStream(in);
}

#define KIV_GAME_PART(part, name, ...)                                     \
  TGamePartRow {                                                           \
    part, name, Save##__VA_ARGS__, Stage##__VA_ARGS__, Commit##__VA_ARGS__ \
  }

constexpr std::array<TGamePartRow, gpCount> kGameParts{{
    KIV_GAME_PART(gpCallStack, "call stack", CallStack),
    KIV_GAME_PART(gpReader, "reader", Reader),
    KIV_GAME_PART(gpPath, "paths", Path),
    KIV_GAME_PART(gpLogData, "message log", LogData),
    KIV_GAME_PART(gpSound, "sound", Sound),
    KIV_GAME_PART(gpWaitIcon1, "first wait icon", WaitIcon<0>),
    KIV_GAME_PART(gpWaitIcon2, "second wait icon", WaitIcon<1>),
    KIV_GAME_PART(gpTransition, "transition layer", Transition),
    KIV_GAME_PART(gpKeyBindings, "key bindings", KeyBindings),
    KIV_GAME_PART(gpCamera, "camera", Camera),
    KIV_GAME_PART(gpVideo, "video player", Video),
    KIV_GAME_PART(gpTextDialog, "text dialog", TextDialog),
    KIV_GAME_PART(gpGameTable, "game variables", Table<gpGameTable>),
    KIV_GAME_PART(gpLocalTable, "local variables", Table<gpLocalTable>),
    KIV_GAME_PART(gpStateRecord, "state record", StateRecord),
    KIV_GAME_PART(gpFrameEventLabel, "frame-event label", FrameEventLabel),
    KIV_GAME_PART(gpReadTextLogOff, "read-text log switch", ReadTextLogOff),
    KIV_GAME_PART(gpFileUseLog, "file-use log", FileUseLog),
    KIV_GAME_PART(gpFlash, "Flash player", Flash),
}};

#undef KIV_GAME_PART

constexpr bool InOrder() {
  for (size_t i = 0; i < kGameParts.size(); ++i)
    if (kGameParts[i].Part != static_cast<TGamePart>(i)) return false;
  return true;
}
static_assert(InOrder(), "the table lists the parts in their order");

}  // namespace

std::span<const TGamePartRow> GameParts() {
  return kGameParts;
}

bool WriteGameStream(TKivScript& thread, TStream& stream) {
  if (!thread.Parts().CallStack || !thread.Parts().Reader || !thread.Parts().Path ||
      !thread.Parts().Evaluator || !thread.Parts().TransitionLayer || !thread.Parts().KeyBindings ||
      !thread.Parts().Camera || !thread.Parts().WaitIcons[0] || !thread.Parts().WaitIcons[1])
    return false;
  for (const TGamePartRow& row : kGameParts)
    if (!row.Save(thread, stream)) return false;
  return true;
}

std::unique_ptr<TGameStage> StageGameStream(TKivScript& thread, std::unique_ptr<TMemoryStream> stream) {
  if (!stream || !thread.Config().PartFactory() || !thread.Parts().Evaluator) return nullptr;
  auto stage = std::make_unique<TGameStage>();
  TMemoryStream& in = *stream;
  in.Rewind();
  // Objects that show the same picture look its file up once.
  platform::TGameFileLookupMemo lookups;
  try {
    for (const TGamePartRow& row : kGameParts) {
      stage->Begin[row.Part] = in.Position();
      const bool ok = row.Stage(thread, in, *stage->Decoded);
      stage->End[row.Part] = in.Position();
      if (!ok) return nullptr;
    }
    // A stream that goes on after its last part was not read the way it was
    // written (a part that claimed more or less than it held): refused.
    if (in.Remaining() != 0) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  stage->Stream = std::move(stream);
  return stage;
}

bool CommitGameStage(TKivScript& thread, TGameStage& stage) {
  if (!stage.Stream || !stage.Decoded) return false;
  TMemoryStream& in = *stage.Stream;
  platform::TGameFileLookupMemo lookups;
  // The committed game table replaces the built-in variables a full reset
  // would declare; nothing committed before it reads them.
  thread.ResetForLoad();
  bool ok = true;
  for (const TGamePartRow& row : kGameParts) {
    in.SetPosition(stage.Begin[row.Part]);
    ok = row.Commit(thread, in, *stage.Decoded) && ok;
  }
  stage.Decoded.reset();

  if (TARGB8888CellDraw* compositor = thread.Parts().TransitionLayer->Compositor())
    compositor->InvalidateRect(0, 0, 1024, 768);
  thread.Actions().CancelAutoSkip(true);
  thread.DrawScene(false, true, 65535);
  return ok;
}

std::unique_ptr<TARGB8888> CaptureScene(TKivScript& thread, int32_t width, int32_t height) {
  if (!thread.Parts().TransitionLayer) return nullptr;
  width = std::max(width, 1);
  height = std::max(height, 1);
  thread.DrawScene(false, true, 65535);
  auto picture = std::make_unique<TARGB8888>();
  picture->SetSize(width, height);
  if (TARGB8888* screen = thread.Parts().TransitionLayer->GetScreenImage(); screen && !screen->Empty())
    screen->ShrinkTo(picture.get(), 0, 0, width, height, 0, 0, screen->Width(), screen->Height());
  return picture;
}

namespace {

// Tells the player that a save or a load failed: the game's text for it when
// its message table has one, else the engine's own.
void ShowSaveFailure(TKivScript& thread, std::string_view key, const char* ownText) {
  std::string text = MessageTexts.Value(key);
  if (text.empty()) text = ownText;
  platform::TWindow* owner =
      thread.Services().MainWindow ? thread.Services().MainWindow->InputWindow() : nullptr;
  ShowOneButtonDialog("", text, MessageTexts.Value("OK"), owner);
}

// The room a thread's game save stream is written in, kept from one save to
// the next: a new one would have every page of a large stream (4.8 MB for a
// thousand pictures) faulted in afresh by the kernel at each save, which
// costs more than writing the stream itself. Emptied after each save; its
// capacity stays.
TMemoryStream& SaveStreamRoom() {
  thread_local TMemoryStream room = [] {
    TMemoryStream stream;
    stream.Reserve(kGameStreamReserve);
    return stream;
  }();
  return room;
}

// Writes the system data (keeping its ".bak") and the save file together,
// so that the two share their waits for the disk. The system data is
// written even when the save cannot be, as before a save of its own.
bool WriteSaveFile(TKivScript& thread, const std::string& fileName, bool compress) {
  std::vector<platform::TGameFileReplacement> files;
  std::string systemPath, systemBytes;
  if (PrepareSystemDataFile(thread, TKivScript::kSystemDataFile, true, systemPath, systemBytes) ==
      TSystemDataWrite::Write)
    files.push_back({systemPath, systemBytes, true});
  TMemoryStream file;
  bool built = false;
  TMemoryStream& stream = SaveStreamRoom();
  try {
    stream.SetSize(0);
    stream.Rewind();
    if (WriteGameStream(thread, stream)) {
      std::unique_ptr<TARGB8888> thumbnail =
          CaptureScene(thread, SystemSettings.ThumWidth, SystemSettings.ThumHeight);
      TKivSaveData save(static_cast<uint32_t>(SystemSettings.CodeKey));
      // Text 5 is the newest page of the message log as it reads on screen.
      save.SetHeader(thread.State().StoredTexts[0], thread.State().StoredTexts[1],
                     thread.State().StoredTexts[2], thread.State().StoredTexts[3],
                     thread.Services().LogData ? thread.Services().LogData->GetPlainText(0) : std::string());
      save.SetData(std::move(stream));
      save.SetThumbnail(thumbnail.get());
      built = save.SaveToStream(&file, true, compress);
      // The room goes back for the next save, its pages still mapped.
      if (save.Data()) stream = std::move(*save.Data());
    }
  } catch (const std::exception&) {
    built = false;
  }
  stream.SetSize(0);
  if (built)
    files.push_back({SaveFilePath(fileName),
                     std::string_view(reinterpret_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()))});
  if (!files.empty()) platform::ReplaceGameFiles(files);
  platform::FlushPathCache();
  return built && files.back().Written;
}

}  // namespace

bool SaveGameFile(TKivScript& thread, const std::string& fileName, bool compress) {
  if (fileName.empty()) return false;
  if (WriteSaveFile(thread, fileName, compress)) return true;
  ShowSaveFailure(thread, "WriteSaveFileError", save_texts::kSaveFailedMessage);
  return false;
}

std::unique_ptr<TGameStage> StageGameFile(TKivScript& thread, const std::string& fileName) {
  if (fileName.empty() || !platform::GameFileExists(SaveFilePath(fileName))) return nullptr;
  // What the parts log while the file is checked is the load's business:
  // a refused load is reported once, as the load's failure, and never stops
  // the script as a script error would.
  TErrorLogHold hold;
  TKivSaveData save(static_cast<uint32_t>(SystemSettings.CodeKey));
  std::unique_ptr<TGameStage> stage;
  if (save.LoadFromFile(SaveFilePath(fileName), false, true) && save.Data())
    stage = StageGameStream(thread, std::make_unique<TMemoryStream>(std::move(*save.Data())));
  if (!stage) {
    std::string line = std::string("[ERROR]:") + save_texts::kLoadRefusedLine + fileName;
    if (!hold.Held().empty()) line += save_texts::kLoadRefusedCause + hold.Held().front();
    hold.Drop();
    AppendErrorLogLine(line);
    ShowSaveFailure(thread, "ReadSaveFileError", save_texts::kLoadFailedMessage);
  }
  return stage;
}

}  // namespace kiv
