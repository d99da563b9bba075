// Saving and loading a game: a thread's state saved, changed and loaded back
// part by part (a second save of the loaded state gives the same stream),
// a load asked for by a statement taking effect when the statement ends,
// and damaged, truncated or foreign files refused with the running game
// left as it was.
#include "engine/save/KivSaveGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KivBuildPaths.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/support/ScriptThreadFixture.h"
#include "engine/support/TestCommandTable.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/KivTextDialog.h"
#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/animation/KivFlashLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivCameraLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/KivLabelLog.h"
#include "objects/input/KivPath.h"
#include "objects/input/KivSystemKey.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/types/KivObjectDataStringList.h"
#include "objects/types/KivObjectDataWidget.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/MessageLib.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "sound/uSoundLib.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv::test {
namespace {

std::vector<uint8_t> StreamOf(TKivScript& thread) {
  TMemoryStream stream;
  EXPECT_TRUE(WriteGameStream(thread, stream));
  return stream.Bytes();
}

// A player's record as a stream holding it, for the player to take.
template <class TRecord>
TMemoryStream RecordStream(const TRecord& record) {
  TMemoryStream stream;
  record.WriteTo(stream);
  stream.Rewind();
  return stream;
}

class GameSave : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    savedKey_ = SystemSettings.CodeKey;
    savedThumb_ = {SystemSettings.ThumWidth, SystemSettings.ThumHeight};
    SystemSettings.CodeKey = 4711;
    SystemSettings.ThumWidth = 32;
    SystemSettings.ThumHeight = 24;
    MessageTexts.Load("ReadSaveFileError=cannot read\r\nOK=OK\r\n");
    // The fixture's sound answers channels it keeps no records of: a sound
    // front without channels saves an empty part.
    thread->Services().Sound = &quiet;
    thread->Services().LogData = &log;
  }
  void TearDown() override {
    if (thread) {
      thread->Services().LogData = nullptr;
      thread->Services().VideoPlayer = nullptr;
      thread->Services().FlashPlayer = nullptr;
    }
    SystemSettings.CodeKey = savedKey_;
    SystemSettings.ThumWidth = savedThumb_.first;
    SystemSettings.ThumHeight = savedThumb_.second;
    MessageTexts.Clear();
    TScriptThreadTest::TearDown();
  }
  TKivCalculation& Calc() { return *thread->Parts().Evaluator; }
  int32_t Value(const std::string& reference) {
    TReturnValue value;
    EXPECT_TRUE(Calc().GetVariableValue(reference, 0, value)) << reference;
    return value.IntValue;
  }
  std::string Text(const std::string& reference) {
    TReturnValue value;
    EXPECT_TRUE(Calc().GetVariableValue(reference, 0, value)) << reference;
    return value.StrValue;
  }
  // A thread in the middle of a script with something in every part this
  // engine keeps.
  void Fill() {
    Load("pos.s");
    Step();
    ASSERT_TRUE(Calc().DeclareVariable("grid[3,4]", "int", true, 7, vsGame, svtInteger, 0));
    ASSERT_TRUE(Calc().DeclareVariable("cube[2,2,2,3]", "int", true, 7, vsGame, svtInteger, 0));
    ASSERT_TRUE(Calc().DeclareVariable("names[3]", "str", true, 7, vsGame, svtString, 0));
    ASSERT_TRUE(Calc().DeclareVariable("refs[2]", "obj", true, 7, vsGame, svtObject, 0));
    ASSERT_TRUE(Calc().DeclareVariable("sysKept", "int", true, 7, vsSystem, svtInteger, 0));
    ASSERT_TRUE(Calc().SetIntVariable("grid[2,3]", 0, 23));
    ASSERT_TRUE(Calc().SetIntVariable("cube[1,1,1,2]", 0, -7));
    TReturnValue text;
    text.Set(svtString, 0, "\x93\xfa\x96\x7b\x8c\xea");
    ASSERT_TRUE(Calc().SetVariable("names[1]", 0, text));
    ASSERT_TRUE(Calc().SetIntVariable("sysKept", 0, 1));
    thread->Parts().KeyBindings->Add(65, "click", "", "");
    thread->Parts().KeyBindings->Add(27, "menu", "@@menu", "3");
    thread->Parts().Camera->MoveTo(500, 120, -40, 1.5f, 1.25f, 30);
    thread->Parts().Camera->Advance(200);
    thread->State().StoredTexts[0] = "\x95\xdb\x91\xb6";
    thread->State().StoredTexts[3] = "four";
    thread->State().LockBits = 0x12;
    thread->State().CursorHideDelay = 2500;
    thread->State().SceneReturnLabel = "@@scene";
    thread->Frame().ExtraEventLabel = "@@everyFrame";
    thread->LogSwitches().ReadTextOff = 1;
    thread->LogSwitches().FileUsePrefixes[3] = "bg\\";
    log.Add("first [c,$00ff00aa]page", "Ann", "v1.ogg", 10, 2, 200, 1);
    log.Add("second page[n]", "Bob", "v2.ogg", 0, 0, 255, 0);
  }
  // Changes every part Fill filled.
  void Change() {
    ASSERT_TRUE(Calc().SetIntVariable("grid[2,3]", 0, 1));
    ASSERT_TRUE(Calc().DeclareVariable("added", "int", true, 7, vsGame, svtInteger, 0));
    ASSERT_TRUE(Calc().SetIntVariable("sysKept", 0, 2));
    thread->Parts().KeyBindings->Clear();
    thread->Parts().Camera->Reset();
    thread->State().StoredTexts[0] = "changed";
    thread->State().LockBits = 0;
    thread->State().CursorHideDelay = 10000;
    thread->State().Mode = smAuto;
    thread->Frame().ExtraEventLabel.clear();
    thread->LogSwitches().ReadTextOff = 0;
    thread->LogSwitches().FileUsePrefixes[3].clear();
    log.Add("a page after the save", "", "", 0, 0, 255, 0);
    Load("after.s");
  }

  // The movie and Flash players join the thread with placements no movie
  // is open for: the players keep the records they were given.
  void UsePlayers() {
    thread->Services().VideoPlayer = &video;
    thread->Services().FlashPlayer = &flash;
    TDirectShowSaveRecord videoRecord;
    videoRecord.Put(DirectShowRecord::X, 10);
    videoRecord.Put(DirectShowRecord::Y, 20);
    videoRecord.Put(DirectShowRecord::Width, 320);
    videoRecord.Put(DirectShowRecord::Height, 240);
    videoRecord.Put(DirectShowRecord::Volume, 128);
    TMemoryStream videoStream = RecordStream(videoRecord);
    ASSERT_TRUE(video.LoadFromStream(videoStream));
    TFlashSaveRecord flashRecord;
    flashRecord.Put(FlashRecord::X, 30);
    flashRecord.Put(FlashRecord::Width, 400);
    TMemoryStream flashStream = RecordStream(flashRecord);
    ASSERT_TRUE(flash.LoadFromStream(flashStream));
  }

  TSound quiet;
  TKivLogData log;
  TKivDirectShowPlayer video;
  TKivFlashLib flash;
  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride useDialogs{dialogs};

 private:
  int32_t savedKey_ = 0;
  std::pair<int32_t, int32_t> savedThumb_;
};

TEST_F(GameSave, EveryPartComesBackAndSavesAgainTheSame) {
  Fill();
  ASSERT_TRUE(thread->SaveGame("slot1.svd", true));
  ASSERT_TRUE(std::filesystem::exists(folder.Path() / "SaveData" / "slot1.svd"));
  // The save wrote the system data and set the two follow bytes.
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "SaveData" / "SystemData.dat"));
  EXPECT_EQ(thread->State().FrameEventFollows, 1);
  EXPECT_EQ(thread->State().FlashStateFollows, 1);
  const std::vector<uint8_t> saved = StreamOf(*thread);

  Change();
  ASSERT_NE(StreamOf(*thread), saved);
  ASSERT_TRUE(thread->LoadGame("slot1.svd"));
  EXPECT_TRUE(dialogs.Asked().empty());
  EXPECT_FALSE(thread->Saves().LoadPending());

  EXPECT_EQ(StreamOf(*thread), saved);
  EXPECT_EQ(Value("grid[2,3]"), 23);
  EXPECT_EQ(Value("cube[1,1,1,2]"), -7);
  EXPECT_EQ(Text("names[1]"), "\x93\xfa\x96\x7b\x8c\xea");
  EXPECT_LT(Calc().GameTable()->IndexOf("added", 0), 0);
  // System variables are not part of a saved game.
  EXPECT_EQ(Value("sysKept"), 2);
  EXPECT_EQ(thread->State().StoredTexts[0], "\x95\xdb\x91\xb6");
  EXPECT_EQ(thread->State().LockBits, 0x12u);
  EXPECT_EQ(thread->State().CursorHideDelay, 2500);
  // A load leaves any play mode.
  EXPECT_EQ(thread->State().Mode, smNormal);
  EXPECT_EQ(thread->Frame().ExtraEventLabel, "@@everyFrame");
  EXPECT_EQ(thread->LogSwitches().ReadTextOff, 1);
  EXPECT_EQ(thread->LogSwitches().FileUsePrefixes[3], "bg\\");
  ASSERT_EQ(log.Count(), 2);
  EXPECT_EQ(log.GetText(0), "second page");
  EXPECT_EQ(log.GetName(1), "Ann");
  EXPECT_EQ(log.GetVoice(1), "v1.ogg");
}

// Widgets owned by object variables (a message window in the middle of its
// page among them), a frozen screen, the text dialog and the records of the
// movie and Flash players come back; a second save of the loaded game is
// the first byte for byte.
TEST_F(GameSave, WidgetsTheFrozenScreenTheDialogAndThePlayersComeBack) {
  Fill();
  UsePlayers();
  for (const auto& [name, tag] : {std::pair{"pic", "img"}, {"ok", "btn"}, {"win", "msg"}})
    ASSERT_TRUE(Calc().DeclareVariable(name, tag, false, 7, vsGame, svtObject, 0)) << name;
  TKivObjectManager& objects = *thread->Parts().ObjectManager;
  auto* pic = dynamic_cast<TKivObjectDataImage*>(objects.FindByName("0_pic,0"));
  auto* ok = dynamic_cast<TKivObjectDataButton*>(objects.FindByName("0_ok,0"));
  auto* win = dynamic_cast<TKivObjectDataMessage*>(objects.FindByName("0_win,0"));
  ASSERT_TRUE(pic && ok && win);
  pic->Widget()->SetClickPoint(12, 34);
  pic->Widget()->SetVolume(77);
  static_cast<TButtonLib*>(ok->ImageWidget())->SetChecked(1);
  static_cast<TButtonLib*>(ok->ImageWidget())->SetLocked(1);
  // A frame's update settles the new button's (empty) label.
  ok->ImageWidget()->Update(0, 0);
  TMessageLib& message = *win->Message();
  message.SetTextArea(0, 0, 320, 120);
  // A character every 20 ms, the speed tag typed before the page.
  message.SetTextSpeed(20);
  message.Update(0, 0);
  message.AddText("The first line of a page that takes a while to type[n]and its second line");
  message.Update(0, 200);
  const int32_t typedTo = message.MessageState().PendingPos;
  ASSERT_GT(typedTo, 0);
  ASSERT_EQ(message.GetState(), msTyping);
  thread->Parts().TransitionLayer->Capture(65535);
  thread->Parts().TextDialog->SetTitle("\x96\xbc\x91\x4f");  // "名前"
  thread->Parts().TextDialog->SetPrompt("Your name?");
  thread->Parts().TextDialog->SetText("Ann");
  thread->Parts().TextDialog->SetMaxLength(16);

  ASSERT_TRUE(thread->SaveGame("slot2.svd", true));
  const std::vector<uint8_t> saved = StreamOf(*thread);
  const int32_t logPages = log.Count();
  const auto objectNames = [&objects] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < objects.Count(); ++i) names.push_back(objects.Item(i)->Name());
    return names;
  };
  const std::vector<std::string> savedObjects = objectNames();

  // Staging the save reads every part into scratch components: the running
  // game, its message log and the error log stay as they are.
  Change();
  thread->Parts().TextDialog->Clear();
  video.Clear();
  flash.Clear();
  thread->Parts().TransitionLayer->Stop();
  const std::vector<uint8_t> changed = StreamOf(*thread);
  const int32_t changedLogPages = log.Count();
  TakeErrors();
  ASSERT_TRUE(StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(saved))));
  EXPECT_EQ(StreamOf(*thread), changed);
  EXPECT_EQ(log.Count(), changedLogPages);
  EXPECT_TRUE(TakeErrors().empty());

  ASSERT_TRUE(thread->LoadGame("slot2.svd"));
  EXPECT_EQ(StreamOf(*thread), saved);
  // The built-in objects and the game's own are back in the list, in the
  // order they had, and no others.
  EXPECT_EQ(objectNames(), savedObjects);
  EXPECT_EQ(log.Count(), logPages);
  EXPECT_EQ(thread->Parts().TextDialog->Title, "\x96\xbc\x91\x4f");
  EXPECT_EQ(thread->Parts().TextDialog->Prompt, "Your name?");
  EXPECT_EQ(thread->Parts().TextDialog->Text, "Ann");
  EXPECT_EQ(thread->Parts().TextDialog->MaxLength, 16);
  EXPECT_EQ(video.Record().Get(DirectShowRecord::X), 10);
  EXPECT_EQ(video.Record().Get(DirectShowRecord::Height), 240);
  EXPECT_EQ(video.Record().Get(DirectShowRecord::Volume), 128);
  EXPECT_EQ(flash.Record().Get(FlashRecord::X), 30);
  EXPECT_EQ(flash.Record().Get(FlashRecord::Width), 400);
  // The objects were made anew from the save.
  pic = dynamic_cast<TKivObjectDataImage*>(objects.FindByName("0_pic,0"));
  ok = dynamic_cast<TKivObjectDataButton*>(objects.FindByName("0_ok,0"));
  win = dynamic_cast<TKivObjectDataMessage*>(objects.FindByName("0_win,0"));
  ASSERT_TRUE(pic && ok && win);
  EXPECT_EQ(pic->Widget()->State().ClickX, 12);
  EXPECT_EQ(pic->Widget()->State().Volume, 77);
  EXPECT_TRUE(static_cast<TButtonLib*>(ok->ImageWidget())->IsChecked());
  EXPECT_EQ(win->Message()->GetState(), msTyping);
  EXPECT_EQ(win->Message()->MessageState().PendingPos, typedTo);
}

// The bytes a rich scene saves are the bytes every earlier build wrote for
// it (tests/engine/save/fixtures/rich_scene.stream), so that stored saves
// stay readable and saves written now read in older builds: variables of
// every kind (objects among them, each type in its own stream form), call
// levels, key bindings, a moving camera, the message log, the text dialog,
// the players' records, the log switches and folder prefixes, the
// transition layer's frame (no text on it, so the machine's fonts do not
// enter; its pictures are coded by the JPEG library). Run with
// KIV_REWRITE_GOLDEN=1 to write the file anew after a deliberate change of
// the format.
TEST_F(GameSave, ARichSceneSavesTheBytesEarlierBuildsWrote) {
  Fill();
  UsePlayers();

  for (const auto& [name, tag] :
       {std::pair{"pic", "img"}, {"ok", "btn"}, {"win", "msg"}, {"lines", "list"}, {"pics[3]", "img"}})
    ASSERT_TRUE(Calc().DeclareVariable(name, tag, false, 7, vsGame, svtObject, 0)) << name;
  ASSERT_TRUE(Calc().DeclareVariable("counter", "int", true, 7, vsLocal, svtInteger, 0));
  ASSERT_TRUE(Calc().SetIntVariable("counter", 0, 4242));
  TKivObjectManager& objects = *thread->Parts().ObjectManager;
  auto* pic = dynamic_cast<TKivObjectDataImage*>(objects.FindByName("0_pic,0"));
  auto* ok = dynamic_cast<TKivObjectDataButton*>(objects.FindByName("0_ok,0"));
  auto* lines = dynamic_cast<TKivObjectDataStringList*>(objects.FindByName("0_lines,0"));
  auto* second = dynamic_cast<TKivObjectDataImage*>(objects.FindByName("0_pics,1"));
  ASSERT_TRUE(pic && ok && lines && second);
  pic->Widget()->SetClickPoint(12, 34);
  pic->Widget()->SetVolume(77);
  second->Widget()->SetVolume(3);
  static_cast<TButtonLib*>(ok->ImageWidget())->SetChecked(1);
  // A frame's update settles the new windows' (empty) labels.
  for (const char* name : {"0_ok,0", "0_win,0"})
    dynamic_cast<TKivObjectDataWidget*>(objects.FindByName(name))->ImageWidget()->Update(0, 0);
  lines->Lines = {"one", "\x93\xf1", ""};
  thread->Parts().TextDialog->SetTitle("\x96\xbc\x91\x4f");
  thread->Parts().TextDialog->SetPrompt("Your name?");
  thread->Parts().TextDialog->SetText("Ann");
  thread->Parts().TextDialog->SetMaxLength(16);
  thread->LogSwitches().FileUseOff = 1;
  thread->LogSwitches().FileUsePrefixes[0] = "se\\";
  thread->LogSwitches().FileUsePrefixes[63] = "a folder name longer than fifteen";

  const std::vector<uint8_t> saved = StreamOf(*thread);
  const std::filesystem::path golden =
      std::filesystem::path(KIV_SOURCE_DIR) / "tests/engine/save/fixtures/rich_scene.stream";
  if (std::getenv("KIV_REWRITE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
  }
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << golden;
  const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(saved.size(), expected.size());
  const auto differ = std::mismatch(saved.begin(), saved.end(), expected.begin());
  EXPECT_EQ(differ.first, saved.end()) << "first differing byte at " << differ.first - saved.begin();

  // The file reads back into the same scene.
  std::unique_ptr<TGameStage> stage =
      StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(expected)));
  ASSERT_TRUE(stage);
  EXPECT_TRUE(CommitGameStage(*thread, *stage));
  EXPECT_EQ(StreamOf(*thread), expected);
}

// The screen size new transition layers take, for the length of a test.
struct TScreenSizeFor {
  TScreenSizeFor(int32_t width, int32_t height)
      : width_(SystemSettings.ScreenWidth), height_(SystemSettings.ScreenHeight) {
    SystemSettings.ScreenWidth = width;
    SystemSettings.ScreenHeight = height;
  }
  ~TScreenSizeFor() {
    SystemSettings.ScreenWidth = width_;
    SystemSettings.ScreenHeight = height_;
  }
  int32_t width_, height_;
};

// A factory that notes every component it makes.
struct TNotingParts : TKivScriptPartFactory {
  std::vector<const void*> made;
  template <class T>
  std::unique_ptr<T> Note(std::unique_ptr<T> part) {
    made.push_back(part.get());
    return part;
  }
  std::unique_ptr<TScriptThread> NewCallStack() override {
    return Note(TKivScriptPartFactory::NewCallStack());
  }
  std::unique_ptr<TKivReader> NewReader() override {
    std::unique_ptr<TKivReader> reader = Note(TKivScriptPartFactory::NewReader());
    readers.push_back(reader.get());
    return reader;
  }
  std::vector<TKivReader*> readers;
  std::unique_ptr<TKivPath> NewPath() override { return Note(TKivScriptPartFactory::NewPath()); }
  std::unique_ptr<TKivSystemKey> NewKeyBindings(TInput* input) override {
    return Note(TKivScriptPartFactory::NewKeyBindings(input));
  }
  std::unique_ptr<TKivGraphic> NewTransitionLayer(TSound* sound) override {
    std::unique_ptr<TKivGraphic> layer = Note(TKivScriptPartFactory::NewTransitionLayer(sound));
    layers.push_back(layer.get());
    return layer;
  }
  std::unique_ptr<TImageLib> NewWaitIcon() override {
    std::unique_ptr<TImageLib> icon = Note(TKivScriptPartFactory::NewWaitIcon());
    icons.push_back(icon.get());
    return icon;
  }
  std::vector<TKivGraphic*> layers;
  std::vector<TImageLib*> icons;
  std::unique_ptr<TCamera> NewCamera() override { return Note(TKivScriptPartFactory::NewCamera()); }
};

// A load commits into the running thread: its components stay the same
// objects (the statement loop, the screens and the window hold them while a
// statement loads), the commit makes none, and the variables' objects the
// stage made join the game.
TEST_F(GameSave, TheCommitKeepsTheRunningComponents) {
  Fill();
  ASSERT_TRUE(Calc().DeclareVariable("pic", "img", false, 7, vsGame, svtObject, 0));
  thread->Parts().Path->AddFolder("bg");
  thread->Parts().Path->Locked = 1;
  thread->Parts().WaitIcons[1]->MoveTo(40, 50, 900, 120, 80, 0, 0);
  const TScreenSizeFor screen(64, 48);
  TKivGraphic& layer = *thread->Parts().TransitionLayer;
  layer.SetSize(64, 48);
  layer.SetBackgroundColor(0x3060C0);
  layer.Capture(65535);
  const std::vector<uint8_t> saved = StreamOf(*thread);
  Change();
  thread->Parts().Path->Clear();
  thread->Parts().WaitIcons[1]->Reset();
  layer.Stop();
  const std::vector<const void*> running = {
      thread->Parts().CallStack.get(),    thread->Parts().Reader.get(),
      thread->Parts().Path.get(),         thread->Parts().KeyBindings.get(),
      thread->Parts().Camera.get(),       thread->Parts().WaitIcons[0].get(),
      thread->Parts().WaitIcons[1].get(), thread->Parts().TransitionLayer.get()};
  TKivScriptPartFactory* ownParts = thread->Config().PartFactory();
  TNotingParts parts;
  thread->Config().SetPartFactory(&parts);
  std::unique_ptr<TGameStage> stage =
      StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(saved)));
  ASSERT_TRUE(stage);
  const std::vector<const void*> staged = parts.made;
  // What the stage decoded, to be found in the running components after the
  // commit rather than decoded a second time.
  ASSERT_EQ(parts.layers.size(), 1u);
  ASSERT_EQ(parts.icons.size(), 2u);
  const TBitmap* decodedCapture = parts.layers[0]->CaptureImage().OwnBitmap();
  const TBitmap* decodedFrame = parts.layers[0]->Compositor()->FrameImage.OwnBitmap();
  const TAnimationBMP* decodedIcon = &parts.icons[1]->Animation();
  ASSERT_TRUE(decodedCapture && decodedFrame);
  ASSERT_EQ(parts.readers.size(), 1u);
  ASSERT_GT(parts.readers[0]->LabelCount(), 0);
  const TKivLabel* decodedLabels = &parts.readers[0]->Label(0);

  TLabelLog read;
  thread->Services().ReadTextLog = &read;
  ASSERT_TRUE(CommitGameStage(*thread, *stage));
  thread->Services().ReadTextLog = nullptr;
  thread->Config().SetPartFactory(ownParts);
  EXPECT_EQ(parts.made, staged);
  const std::vector<const void*> after = {
      thread->Parts().CallStack.get(),    thread->Parts().Reader.get(),
      thread->Parts().Path.get(),         thread->Parts().KeyBindings.get(),
      thread->Parts().Camera.get(),       thread->Parts().WaitIcons[0].get(),
      thread->Parts().WaitIcons[1].get(), thread->Parts().TransitionLayer.get()};
  EXPECT_EQ(after, running);
  EXPECT_EQ(layer.CaptureImage().OwnBitmap(), decodedCapture);
  EXPECT_EQ(layer.Compositor()->FrameImage.OwnBitmap(), decodedFrame);
  EXPECT_EQ(&thread->Parts().WaitIcons[1]->Animation(), decodedIcon);
  EXPECT_EQ(&thread->Parts().Reader->Label(0), decodedLabels);
  EXPECT_EQ(layer.State().Mode, gmFrozen);
  EXPECT_EQ(StreamOf(*thread), saved);
  EXPECT_EQ(thread->Parts().CallStack->Name, "GameThread");
  // The reader's hook is the thread's: the loaded line counts as read.
  EXPECT_EQ(thread->Parts().Reader->OnLabelPassed.Owner, thread.get());
  EXPECT_EQ(read.Count(), 1);
  EXPECT_TRUE(thread->Parts().Path->OnExists);
  EXPECT_TRUE(thread->Parts().ObjectManager->FindByName("0_pic,0"));
  // Committing the same stage twice changes nothing the second time.
  EXPECT_FALSE(CommitGameStage(*thread, *stage));
}

// A staged transition layer of another size than the running one (the
// screen size changed in between) is not taken over: the running layer
// reads its part again, and the load still restores it.
TEST_F(GameSave, ARunningLayerOfAnotherSizeReadsItsPartAgain) {
  Fill();
  TKivGraphic& layer = *thread->Parts().TransitionLayer;
  layer.SetSize(64, 48);
  layer.SetBackgroundColor(0x3060C0);
  layer.Capture(65535);
  const std::vector<uint8_t> saved = StreamOf(*thread);
  layer.Reset();
  const TScreenSizeFor screen(32, 24);
  std::unique_ptr<TGameStage> stage =
      StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(saved)));
  ASSERT_TRUE(stage);
  ASSERT_TRUE(CommitGameStage(*thread, *stage));
  EXPECT_EQ(layer.Width(), 64);
  EXPECT_EQ(layer.State().Mode, gmFrozen);
  // The captured scene, through its JPEG: the background colour.
  const uint32_t pixel = layer.CaptureImage().ScanLine(47)[63];
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int(pixel >> shift & 0xFF), int(0x3060C0u >> shift & 0xFF), 4) << shift;
  EXPECT_EQ(StreamOf(*thread), saved);
}

// Without players, the stream holds what cleared players write.
TEST_F(GameSave, AThreadWithoutPlayersSavesTheirClearedRecords) {
  Fill();
  ASSERT_FALSE(thread->Services().VideoPlayer);
  ASSERT_FALSE(thread->Services().FlashPlayer);
  TMemoryStream stream;
  ASSERT_TRUE(WriteGameStream(*thread, stream));
  std::unique_ptr<TGameStage> stage =
      StageGameStream(*thread, std::make_unique<TMemoryStream>(stream.Bytes()));
  ASSERT_TRUE(stage);
  TMemoryStream cleared;
  TKivDirectShowPlayer().SaveToStream(cleared);
  const auto& bytes = stream.Bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + stage->Begin[gpVideo], bytes.begin() + stage->End[gpVideo]),
            cleared.Bytes());
  TDirectShowSaveRecord record;
  TMemoryStream clearedAgain(cleared.Bytes());
  ASSERT_TRUE(record.ReadFrom(clearedAgain));
  EXPECT_EQ(record.Get(DirectShowRecord::Width), 200);
  EXPECT_EQ(record.Get(DirectShowRecord::Volume), 255);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + stage->Begin[gpFlash], bytes.end()),
            std::vector<uint8_t>(kFlashRecordSize, 0));
}

TEST_F(GameSave, TheFileHoldsTheHeaderTextsAndAThumbnail) {
  Fill();
  ASSERT_TRUE(thread->SaveGame("slot1.svd", true));
  TKivSaveData file(4711);
  ASSERT_TRUE(file.LoadFromFile("SaveData\\slot1.svd", true, true));
  EXPECT_TRUE(file.Scrambled());
  EXPECT_TRUE(file.Compressed());
  EXPECT_EQ(file.Text(1), "\x95\xdb\x91\xb6");
  EXPECT_EQ(file.Text(4), "four");
  // The newest page of the log as it reads.
  EXPECT_EQ(file.Text(5), "second page");
  ASSERT_TRUE(file.Thumbnail());
  EXPECT_EQ(file.Thumbnail()->Width(), 32);
  EXPECT_EQ(file.Thumbnail()->Height(), 24);
  ASSERT_TRUE(file.Data());
  EXPECT_EQ(file.Data()->Bytes(), StreamOf(*thread));

  EXPECT_TRUE(thread->SaveGame("plain.svd", false));
  TKivSaveData plain(4711);
  ASSERT_TRUE(plain.LoadFromFile("SaveData\\plain.svd", false, true));
  EXPECT_FALSE(plain.Compressed());
  EXPECT_FALSE(thread->SaveGame("", true));
}

TEST_F(GameSave, SmallFileOperations) {
  Fill();
  EXPECT_FALSE(thread->Saves().SaveFileExists("slot1.svd"));
  ASSERT_TRUE(thread->SaveGame("slot1.svd", true));
  EXPECT_TRUE(thread->Saves().SaveFileExists("SLOT1.svd"));
  EXPECT_TRUE(thread->Saves().DeleteSaveFile("slot1.svd"));
  EXPECT_FALSE(thread->Saves().SaveFileExists("slot1.svd"));
  EXPECT_FALSE(thread->Saves().DeleteSaveFile("slot1.svd"));
  std::unique_ptr<TARGB8888> picture = thread->Saves().CapturePicture(16, 12);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 16);
  EXPECT_EQ(picture->Height(), 12);
}

// The statement "\ld" loads "slot1.svd"; what the thread's grid held while
// the statement ran is noted.
int32_t gSeenDuringStatement = 0;
bool gLoadAnswer = false;
void LoadStatement(TCommandContext& context) {
  gLoadAnswer = context.Thread.LoadGame("slot1.svd");
  TReturnValue value;
  context.Thread.Parts().Evaluator->GetVariableValue("grid[2,3]", 0, value);
  gSeenDuringStatement = value.IntValue;
}

TEST_F(GameSave, ALoadAskedForByAStatementTakesEffectWhenItEnds) {
  Fill();
  ASSERT_TRUE(thread->SaveGame("slot1.svd", true));
  Change();
  TTestCommandTable general;
  general.Add("ld", LoadStatement);
  TTestCommandTable none;
  TCommandTables tables{none.Table(), none.Table(), none.Table(), general.Table(), {}};
  tables.Objects.fill(none.Table());
  thread->Config().SetCommandTables(&tables);
  thread->ExecuteLine("\\ld");
  EXPECT_TRUE(gLoadAnswer);
  EXPECT_EQ(gSeenDuringStatement, 1);
  EXPECT_FALSE(thread->Saves().LoadPending());
  EXPECT_EQ(Value("grid[2,3]"), 23);
}

TEST_F(GameSave, FilesThatDoNotCheckOutChangeNothing) {
  Fill();
  ASSERT_TRUE(thread->SaveGame("slot1.svd", true));
  TKivSaveData good(4711);
  ASSERT_TRUE(good.LoadFromFile("SaveData\\slot1.svd", true, true));
  const std::vector<uint8_t> stream = good.Data()->Bytes();
  std::unique_ptr<TGameStage> stage =
      StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(stream)));
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->End[gpFlash], static_cast<int64_t>(stream.size()));

  // Files whose container checks out but whose stream is cut inside or at
  // the end of a part: at the start of every part after the first, and in
  // the middle of every part.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (const TGamePartRow& row : GameParts()) {
    const int64_t begin = stage->Begin[row.Part], end = stage->End[row.Part];
    if (end == begin) continue;
    cases.push_back({std::string("cut in the ") + row.Name,
                     std::vector<uint8_t>(stream.begin(), stream.begin() + (begin + end) / 2)});
    if (row.Part > 0)
      cases.push_back({std::string("cut before the ") + row.Name,
                       std::vector<uint8_t>(stream.begin(), stream.begin() + begin)});
  }
  std::vector<uint8_t> hugeCount = stream;
  hugeCount[stage->Begin[gpGameTable]] = 0xFF;
  hugeCount[stage->Begin[gpGameTable] + 1] = 0xFF;
  hugeCount[stage->Begin[gpGameTable] + 2] = 0xFF;
  cases.push_back({"huge variable count", hugeCount});
  Change();
  const std::vector<uint8_t> before = StreamOf(*thread);

  size_t dialogsBefore = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    TKivSaveData file(4711);
    file.SetHeader("", "", "", "", "");
    TMemoryStream data(std::vector<uint8_t>(c.second));
    file.SetData(data);
    ASSERT_TRUE(file.SaveToFile("SaveData\\bad.svd", true, true));
    TakeErrors();
    ErrorPending = false;
    EXPECT_FALSE(thread->LoadGame("bad.svd"));
    EXPECT_EQ(StreamOf(*thread), before);
    EXPECT_EQ(dialogs.Asked().size(), ++dialogsBefore);
    // Reported once, as the load's failure, and no script error.
    EXPECT_FALSE(ErrorPending);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad.svd"), std::string::npos);
  }

  // Another CodeKey, and a file that is no save at all.
  SystemSettings.CodeKey = 4712;
  EXPECT_FALSE(thread->LoadGame("slot1.svd"));
  SystemSettings.CodeKey = 4711;
  folder.Write("SaveData/junk.svd", std::string(3000, 'x'));
  platform::FlushPathCache();
  EXPECT_FALSE(thread->LoadGame("junk.svd"));
  EXPECT_EQ(StreamOf(*thread), before);
  ASSERT_EQ(dialogs.Asked().size(), dialogsBefore + 2);
  EXPECT_EQ(dialogs.Asked().back().text, "cannot read");

  // A missing file or no name: false without a dialog.
  EXPECT_FALSE(thread->LoadGame("missing.svd"));
  EXPECT_FALSE(thread->LoadGame(""));
  EXPECT_EQ(dialogs.Asked().size(), dialogsBefore + 2);
}

// A text of the size, two-byte characters ("あ") among single bytes, so that
// a text cut short or shifted does not compare equal.
std::string LongText(size_t size) {
  std::string text;
  text.reserve(size);
  while (text.size() + 2 <= size) text += (text.size() % 7 == 0) ? std::string("\x82\xa0") : std::string("k");
  if (text.size() < size) text += 'z';
  return text;
}

// Texts of variables and lines of a list at and beyond the 65535 bytes a
// save's lengths hold: each comes back whole, or the save is refused with
// one error naming the variable or the object and the file already there
// is kept byte for byte.
TEST_F(GameSave, LongTextsComeBackWholeOrTheSaveIsRefused) {
  Fill();
  ASSERT_TRUE(Calc().DeclareVariable("note", "str", true, 7, vsGame, svtString, 0));
  ASSERT_TRUE(Calc().DeclareVariable("lines", "list", false, 7, vsGame, svtObject, 0));
  ASSERT_TRUE(Calc().DeclareVariable("after", "int", true, 7, vsGame, svtInteger, 0));
  auto list = [&] {
    return dynamic_cast<TKivObjectDataStringList*>(thread->Parts().ObjectManager->FindByName("0_lines,0"));
  };
  ASSERT_TRUE(list());
  ASSERT_TRUE(thread->SaveGame("slot.svd", true));
  std::string onDisk = folder.Read("SaveData/slot.svd");

  for (const bool inList : {false, true}) {
    for (const size_t size : {size_t{0}, size_t{65535}, size_t{65536}, size_t{100000}}) {
      SCOPED_TRACE((inList ? "list line of " : "text of ") + std::to_string(size));
      const std::string text = LongText(size);
      ASSERT_EQ(text.size(), size);
      TReturnValue value;
      value.Set(svtString, 0, inList ? std::string("short") : text);
      ASSERT_TRUE(Calc().SetVariable("note", 0, value));
      const std::vector<std::string> lines{"first", inList ? text : std::string("x"), "last"};
      list()->Lines = lines;
      ASSERT_TRUE(Calc().SetIntVariable("after", 0, 99));
      TakeErrors();

      const bool saved = thread->SaveGame("slot.svd", true);
      const std::vector<std::string> errors = TakeErrors();
      if (size <= 65535) {
        ASSERT_TRUE(saved);
        EXPECT_TRUE(errors.empty());
        onDisk = folder.Read("SaveData/slot.svd");
        value.Set(svtString, 0, "changed");
        ASSERT_TRUE(Calc().SetVariable("note", 0, value));
        list()->Lines.clear();
        ASSERT_TRUE(Calc().SetIntVariable("after", 0, 0));
        ASSERT_TRUE(thread->LoadGame("slot.svd"));
        EXPECT_EQ(Text("note"), inList ? std::string("short") : text);
        ASSERT_TRUE(list());
        EXPECT_EQ(list()->Lines, lines);
        EXPECT_EQ(Value("after"), 99);
      } else {
        EXPECT_FALSE(saved);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(inList ? "0_lines,0" : "note"), std::string::npos) << errors[0];
        EXPECT_EQ(folder.Read("SaveData/slot.svd"), onDisk);
      }
    }
  }
}

// The offset of a byte sequence in a stream, which must hold it once.
int64_t OffsetOf(const std::vector<uint8_t>& bytes, const std::string& pattern) {
  const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, bytes.end()) << "not found";
  EXPECT_EQ(std::search(at + 1, bytes.end(), pattern.begin(), pattern.end()), bytes.end()) << "found twice";
  return at - bytes.begin();
}

// A stream whose container checks out but whose list object, the last
// game variable and so in the middle of the stream, does not read as it
// was written (a line count above the lines it holds, as a save that
// dropped a line wrote; a line that claims more bytes than it has, which
// reads on into the parts after it): the load is refused and the running
// game is left exactly as it was.
TEST_F(GameSave, AComponentThatDoesNotReadBackRefusesTheLoad) {
  Fill();
  ASSERT_TRUE(Calc().DeclareVariable("lines", "list", false, 7, vsGame, svtObject, 0));
  auto* list =
      dynamic_cast<TKivObjectDataStringList*>(thread->Parts().ObjectManager->FindByName("0_lines,0"));
  ASSERT_TRUE(list);
  list->Lines = {"line-one", "line-two"};
  TMemoryStream written;
  ASSERT_TRUE(WriteGameStream(*thread, written));
  const std::vector<uint8_t> good = written.Bytes();
  const int64_t count = OffsetOf(good, std::string("\x02\0\0\0\x08\0line-one", 14));
  const int64_t second = OffsetOf(good, std::string("\x08\0line-two", 10));

  std::vector<uint8_t> moreLines = good;
  moreLines[static_cast<size_t>(count)] = 3;
  std::vector<uint8_t> lineDropped = good;
  lineDropped.erase(lineDropped.begin() + second, lineDropped.begin() + second + 10);
  std::vector<uint8_t> longerLine = good;
  longerLine[static_cast<size_t>(second)] = 0x30;
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases{
      {"count above the lines", moreLines}, {"a line dropped", lineDropped}, {"a line too long", longerLine}};

  Change();
  const std::vector<uint8_t> before = StreamOf(*thread);
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes))));
    TKivSaveData file(4711);
    file.SetHeader("", "", "", "", "");
    TMemoryStream data{std::vector<uint8_t>(bytes)};
    file.SetData(data);
    ASSERT_TRUE(file.SaveToFile("SaveData\\bad.svd", true, true));
    EXPECT_FALSE(thread->LoadGame("bad.svd"));
    EXPECT_FALSE(thread->Saves().LoadPending());
    EXPECT_EQ(StreamOf(*thread), before);
  }
  // The stream as written loads.
  ASSERT_TRUE(StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(good))));
}

// A load or a save that fails is always said to the player: with the
// game's text when its message table has one, else with the engine's own.
TEST_F(GameSave, FailuresAreShownWithTheGamesTextOrTheEnginesOwn) {
  Fill();
  folder.Write("SaveData/junk.svd", std::string(3000, 'x'));
  // A folder where the save file should be: no file can be written there.
  std::filesystem::create_directories(folder.Path() / "SaveData" / "blocked.svd");
  platform::FlushPathCache();

  struct TCase {
    const char* table;
    std::string loadText, saveText;
  };
  const TCase cases[] = {
      {"ReadSaveFileError=cannot read\r\nWriteSaveFileError=cannot write\r\nOK=Fine\r\n", "cannot read",
       "cannot write"},
      {"", save_texts::kLoadFailedMessage, save_texts::kSaveFailedMessage},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.table);
    MessageTexts.Load(c.table);
    const size_t asked = dialogs.Asked().size();
    EXPECT_FALSE(thread->LoadGame("junk.svd"));
    EXPECT_FALSE(thread->SaveGame("blocked.svd", true));
    ASSERT_EQ(dialogs.Asked().size(), asked + 2);
    EXPECT_EQ(dialogs.Asked()[asked].text, c.loadText);
    EXPECT_EQ(dialogs.Asked()[asked + 1].text, c.saveText);
  }
  // A save that succeeds says nothing.
  const size_t asked = dialogs.Asked().size();
  EXPECT_TRUE(thread->SaveGame("slot1.svd", true));
  EXPECT_EQ(dialogs.Asked().size(), asked);
}

}  // namespace
}  // namespace kiv::test
