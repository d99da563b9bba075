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

std::string SavePath(const std::string& fileName) {
  return std::string(TKivScript::kSaveFolder) + "\\" + fileName;
}

// ---- Parts whose component keeps no stream form here yet: the forms an
// empty one writes. ----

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
// Whether the message log's part reads as a sound log (read into a scratch
// log, so the running one stays as it is).
bool LogDataLoads(TStream& stream) {
  return std::make_unique<TKivLogData>()->LoadFromStream(&stream);
}

// The text dialog: title, prompt and text as WordStrings, then the maximum
// length. A thread without its own dialog saves the dialog's first state.
bool WriteTextDialog(TKivScript& thread, TStream& stream) {
  if (thread.TextDialog) return thread.TextDialog->SaveToStream(&stream);
  return WriteWordStringToStream(&stream, save_texts::kTextDialogTitle) &&
         WriteWordStringToStream(&stream, save_texts::kTextDialogPrompt) &&
         WriteWordStringToStream(&stream, "") && stream.WriteI32(-1);
}
// Whether the text dialog's part reads whole (into a scratch dialog).
bool TextDialogLoads(TStream& stream) {
  return TKivTextDialog().LoadFromStream(&stream);
}

// The records of the shared players, each in its own stream form; a thread
// without a player saves what a cleared one writes.
bool WriteVideoRecord(TKivScript& thread, TStream& stream) {
  if (thread.Services.VideoPlayer) return thread.Services.VideoPlayer->SaveToStream(stream);
  return TKivDirectShowPlayer().SaveToStream(stream);
}
bool WriteFlashRecord(TKivScript& thread, TStream& stream) {
  if (thread.Services.FlashPlayer) return thread.Services.FlashPlayer->SaveToStream(stream);
  return stream.WriteBytes(std::string(kFlashRecordSize, '\0'));
}

// The 64 file-use folders: a length byte and up to 15 bytes each.
void WritePrefixes(TStream& stream, const std::vector<std::string>& prefixes) {
  TFixedRecord record(TKivScript::kFileUsePrefixCount * kFileUsePrefixSize);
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

// Whether a variable table's stream loads, into a scratch table whose
// objects are made by the thread's factory, loaded and dropped again: none
// of them joins the thread.
bool TableLoads(TKivScript& thread, TStream& stream) {
  TValueObjectCallbacks callbacks;
  callbacks.Create = [](const std::string&, const std::string&, const std::string&) { return true; };
  callbacks.Remove = callbacks.Create;
  callbacks.Load = [&thread](TStream& in, const std::string& typeTag, const std::string&,
                             const std::string& element) {
    std::unique_ptr<TKivObjectDataCustom> object = thread.CreateObject(typeTag, element);
    return object && object->LoadFromStream(in);
  };
  TValue scratch(callbacks);
  scratch.ReportErrors = false;
  return scratch.LoadFromStream(stream);
}

}  // namespace

bool WriteGameStream(TKivScript& thread, TStream& stream) {
  if (!thread.CallStack || !thread.Reader || !thread.Path || !thread.Evaluator || !thread.TransitionLayer ||
      !thread.KeyBindings || !thread.Camera || !thread.WaitIcons[0] || !thread.WaitIcons[1])
    return false;
  bool ok = thread.CallStack->SaveToStream(&stream);
  ok = thread.Reader->SaveToStream(stream) && ok;
  ok = thread.Path->SaveToStream(stream) && ok;
  if (thread.Services.LogData)
    thread.Services.LogData->SaveToStream(&stream);
  else
    WriteEmptyLogData(stream);
  if (thread.Services.Sound) thread.Services.Sound->SaveState(&stream);
  ok = thread.WaitIcons[0]->SaveToStream(&stream) && ok;
  ok = thread.WaitIcons[1]->SaveToStream(&stream) && ok;
  ok = thread.TransitionLayer->SaveToStream(&stream) && ok;
  ok = thread.KeyBindings->SaveToStream(stream) && ok;
  ok = thread.Camera->SaveToStream(stream) && ok;
  ok = WriteVideoRecord(thread, stream) && ok;
  ok = WriteTextDialog(thread, stream) && ok;
  // A table stops at the first variable it cannot write whole and names it
  // in the error log; nothing after it would read back.
  if (!ok || !thread.Evaluator->GameTable()->SaveToStream(stream) ||
      !thread.Evaluator->LocalTable()->SaveToStream(stream))
    return false;
  // Files this engine writes always carry the frame-event label and the
  // Flash player's record.
  thread.FrameEventFollows = 1;
  thread.FlashStateFollows = 1;
  ok = thread.SaveStateRecord(stream) && ok;
  ok = WriteWordStringToStream(&stream, thread.ExtraFrameEventLabel) && ok;
  ok = stream.WriteU8(thread.ReadTextLogOff) && ok;
  ok = stream.WriteU8(thread.FileUseLogOff) && ok;
  WritePrefixes(stream, thread.FileUsePrefixes);
  ok = WriteFlashRecord(thread, stream) && ok;
  return ok;
}

std::unique_ptr<TGameStage> StageGameStream(TKivScript& thread, std::unique_ptr<TMemoryStream> stream) {
  if (!stream || !thread.Parts || !thread.Evaluator) return nullptr;
  auto stage = std::make_unique<TGameStage>();
  TMemoryStream& in = *stream;
  in.Rewind();
  TKivScriptPartFactory& parts = *thread.Parts;
  int part = 0;
  // Each step reads one part at the stream's position and tells whether it
  // checked out; the part's extent is noted around it.
  auto step = [&](auto&& read) {
    stage->Begin[part] = in.Position();
    const bool ok = read();
    stage->End[part] = in.Position();
    ++part;
    return ok;
  };
  try {
    const bool ok =
        step([&] { return parts.NewCallStack()->LoadFromStream(&in); }) &&
        step([&] { return parts.NewReader()->LoadFromStream(in); }) &&
        step([&] { return parts.NewPath()->LoadFromStream(in); }) && step([&] { return LogDataLoads(in); }) &&
        step([&] {
          if (!thread.Services.Sound) return true;
          const size_t size = thread.Services.Sound->StateSize();
          if (static_cast<int64_t>(size) > in.Remaining()) return false;
          in.Seek(static_cast<int64_t>(size), TSeekOrigin::Current);
          return true;
        }) &&
        step([&] {
          parts.NewWaitIcon()->LoadFromStream(&in);
          return in.Position() <= in.Size();
        }) &&
        step([&] {
          parts.NewWaitIcon()->LoadFromStream(&in);
          return in.Position() <= in.Size();
        }) &&
        step([&] { return parts.NewTransitionLayer(nullptr)->LoadFromStream(&in); }) &&
        step([&] { return parts.NewKeyBindings(nullptr)->LoadFromStream(in); }) &&
        step([&] { return parts.NewCamera()->LoadFromStream(in); }) &&
        step([&] { return in.ReadBytes(stage->VideoRecord, kVideoRecordSize); }) &&
        step([&] { return TextDialogLoads(in); }) && step([&] { return TableLoads(thread, in); }) &&
        step([&] { return TableLoads(thread, in); }) &&
        step([&] { return stage->State.ReadFromStream(in); }) && step([&] {
          return stage->State.FrameEventFollows != 1 || ReadWordStringFromStream(&in, stage->FrameEventLabel);
        }) &&
        step([&] { return in.ReadU8(stage->ReadTextLogOff); }) &&
        step([&] { return in.ReadU8(stage->FileUseLogOff) && ReadPrefixes(in, stage->FileUsePrefixes); }) &&
        step([&] {
          return stage->State.FlashStateFollows != 1 || in.ReadBytes(stage->FlashRecord, kFlashRecordSize);
        });
    // A stream that goes on after its last part was not read the way it was
    // written (a part that claimed more or less than it held): refused.
    if (!ok || in.Remaining() != 0) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  stage->Stream = std::move(stream);
  return stage;
}

bool CommitGameStage(TKivScript& thread, TGameStage& stage) {
  TMemoryStream& in = *stage.Stream;
  auto at = [&](TGamePart part) -> TMemoryStream& {
    in.SetPosition(stage.Begin[part]);
    return in;
  };
  thread.Reset();
  bool ok = thread.CallStack->LoadFromStream(&at(gpCallStack));
  ok = thread.Reader->LoadFromStream(at(gpReader)) && ok;
  ok = thread.Path->LoadFromStream(at(gpPath)) && ok;
  if (thread.Services.LogData) ok = thread.Services.LogData->LoadFromStream(&at(gpLogData)) && ok;
  if (thread.Services.Sound) ok = thread.Services.Sound->LoadState(&at(gpSound)) && ok;
  thread.WaitIcons[0]->LoadFromStream(&at(gpWaitIcon1));
  thread.WaitIcons[1]->LoadFromStream(&at(gpWaitIcon2));
  ok = thread.TransitionLayer->LoadFromStream(&at(gpTransition)) && ok;
  ok = thread.KeyBindings->LoadFromStream(at(gpKeyBindings)) && ok;
  ok = thread.Camera->LoadFromStream(at(gpCamera)) && ok;
  if (thread.Services.VideoPlayer) ok = thread.Services.VideoPlayer->LoadFromStream(at(gpVideo)) && ok;
  if (thread.TextDialog) ok = thread.TextDialog->LoadFromStream(&at(gpTextDialog)) && ok;
  ok = thread.Evaluator->GameTable()->LoadFromStream(at(gpGameTable)) && ok;
  ok = thread.Evaluator->LocalTable()->LoadFromStream(at(gpLocalTable)) && ok;
  thread.SetStateRecord(stage.State);
  thread.ExtraFrameEventLabel = stage.FrameEventLabel;
  thread.ReadTextLogOff = stage.ReadTextLogOff;
  thread.FileUseLogOff = stage.FileUseLogOff;
  for (size_t i = 0; i < thread.FileUsePrefixes.size() && i < stage.FileUsePrefixes.size(); ++i)
    thread.FileUsePrefixes[i] = stage.FileUsePrefixes[i];
  if (thread.Services.FlashPlayer && stage.State.FlashStateFollows == 1)
    ok = thread.Services.FlashPlayer->LoadFromStream(at(gpFlash)) && ok;

  if (TARGB8888CellDraw* compositor = thread.TransitionLayer->Compositor())
    compositor->InvalidateRect(0, 0, 1024, 768);
  thread.CancelAutoSkip(true);
  thread.DrawScene(false, true, 65535);
  return ok;
}

std::unique_ptr<TARGB8888> CaptureScene(TKivScript& thread, int32_t width, int32_t height) {
  if (!thread.TransitionLayer) return nullptr;
  width = std::max(width, 1);
  height = std::max(height, 1);
  thread.DrawScene(false, true, 65535);
  auto picture = std::make_unique<TARGB8888>();
  picture->SetSize(width, height);
  if (TARGB8888* screen = thread.TransitionLayer->GetScreenImage(); screen && !screen->Empty())
    screen->ShrinkTo(picture.get(), 0, 0, width, height, 0, 0, screen->Width(), screen->Height());
  return picture;
}

namespace {

// Tells the player that a save or a load failed: the game's text for it when
// its message table has one, else the engine's own.
void ShowSaveFailure(TKivScript& thread, std::string_view key, const char* ownText) {
  std::string text = MessageTexts.Value(key);
  if (text.empty()) text = ownText;
  platform::TWindow* owner = thread.Services.MainWindow ? thread.Services.MainWindow->InputWindow() : nullptr;
  ShowOneButtonDialog("", text, MessageTexts.Value("OK"), owner);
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
  try {
    TMemoryStream stream;
    stream.Reserve(kGameStreamReserve);
    if (WriteGameStream(thread, stream)) {
      std::unique_ptr<TARGB8888> thumbnail =
          CaptureScene(thread, SystemSettings.ThumWidth, SystemSettings.ThumHeight);
      TKivSaveData save(static_cast<uint32_t>(SystemSettings.CodeKey));
      // Text 5 is the newest page of the message log as it reads on screen.
      save.SetHeader(thread.StoredTexts[0], thread.StoredTexts[1], thread.StoredTexts[2], thread.StoredTexts[3],
                     thread.Services.LogData ? thread.Services.LogData->GetPlainText(0) : std::string());
      save.SetData(std::move(stream));
      save.SetThumbnail(thumbnail.get());
      built = save.SaveToStream(&file, true, compress);
    }
  } catch (const std::exception&) {
    built = false;
  }
  if (built)
    files.push_back({SavePath(fileName),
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
  if (fileName.empty() || !platform::GameFileExists(SavePath(fileName))) return nullptr;
  // What the parts log while the file is checked is the load's business:
  // a refused load is reported once, as the load's failure, and never stops
  // the script as a script error would.
  TErrorLogHold hold;
  TKivSaveData save(static_cast<uint32_t>(SystemSettings.CodeKey));
  std::unique_ptr<TGameStage> stage;
  if (save.LoadFromFile(SavePath(fileName), false, true) && save.Data())
    stage = StageGameStream(thread, std::make_unique<TMemoryStream>(save.Data()->Bytes()));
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
