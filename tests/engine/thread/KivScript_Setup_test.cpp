// A script thread's set-up, reset and destruction: the parts it owns, the
// state record with its start values, the system variables the second
// thread shares, and the folder of save files it needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/support/ScriptThreadFixture.h"
#include "engine/thread/KivScriptRestart.h"
#include "engine/thread/KivScriptStack.h"
#include "engine/thread/KivScriptState.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/MessageTexts.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Stream.h"
#include "objects/KivCameraLib.h"
#include "objects/input/KivPath.h"
#include "objects/input/KivSystemKey.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv::test {
namespace {

using TBytes = std::vector<uint8_t>;

// Counts what a thread makes and frees, and the order of freeing.
struct TLedger {
  // For each part name, how many were constructed and how many destroyed.
  std::map<std::string, int> made;
  std::map<std::string, int> freed;
  // Part names in the order their destructors ran.
  std::vector<std::string> freeOrder;
};

// Wraps any part type so that making and freeing it are written to the ledger. The ledger must
// outlive every wrapped part, which holds because the factory is declared before the thread. Parts
// are deleted through unique_ptr<Base>, so Base needs the virtual destructor that override
// demands.
template <class Base>
struct TCounted : Base {
  template <class... Args>
  TCounted(TLedger& ledger, std::string part, Args&&... args)
      : Base(std::forward<Args>(args)...), ledger_(ledger), part_(std::move(part)) {
    ++ledger_.made[part_];
  }
  // This body runs before Base's destructor, so freeOrder records when each part's destruction
  // starts.
  ~TCounted() override {
    ++ledger_.freed[part_];
    ledger_.freeOrder.push_back(part_);
  }
  TLedger& ledger_;
  std::string part_;
};

// Gives the thread a counted version of each part it asks for; the string in each call is the
// ledger key that the tests compare against.
struct TCountingParts : TKivScriptPartFactory {
  TLedger ledger;
  template <class T, class... Args>
  std::unique_ptr<T> Make(const char* part, Args&&... args) {
    return std::make_unique<TCounted<T>>(ledger, part, std::forward<Args>(args)...);
  }
  std::unique_ptr<TScriptThread> NewCallStack() override { return Make<TScriptThread>("call stack"); }
  std::unique_ptr<TKivReader> NewReader() override { return Make<TKivReader>("reader"); }
  std::unique_ptr<TKivPath> NewPath() override { return Make<TKivPath>("path resolver"); }
  std::unique_ptr<TKivSystemKey> NewKeyBindings(TInput* input) override {
    return Make<TKivSystemKey>("key bindings", input);
  }
  std::unique_ptr<TKivGraphic> NewTransitionLayer(TSound* sound) override {
    return Make<TKivGraphic>("transition layer", sound);
  }
  std::unique_ptr<TImageLib> NewWaitIcon() override { return Make<TImageLib>("wait icon"); }
  std::unique_ptr<TCamera> NewCamera() override { return Make<TCamera>("camera"); }
  std::unique_ptr<TKivObjectManager> NewObjectManager(TSound* sound, TKivLogData* log) override {
    return Make<TKivObjectManager>("object manager", sound, log);
  }
  std::unique_ptr<TKivCalculation> NewEvaluator(const TValueObjectCallbacks& callbacks) override {
    return Make<TKivCalculation>("evaluator", callbacks);
  }
};

class ScriptSetup : public TScriptThreadTest {
 protected:
  // Window, sound and input come from the fixture, and the last service stays null.
  TKivScriptServices Services() { return {&window, &sound, &input, nullptr}; }
  // EXPECT_TRUE reports a failed save but still returns the bytes, which may then be empty.
  static TBytes Saved(TKivScript& thread) {
    TMemoryStream stream;
    EXPECT_TRUE(thread.Saves().SaveStateRecord(stream));
    return stream.Bytes();
  }
};

// Each part is made once during set-up and freed once when the thread is destroyed, in a fixed
// order.
TEST_F(ScriptSetup, MakesEachOwnedPartOnceAndFreesItOnceInOrder) {
  TCountingParts parts;
  auto game = std::make_unique<TKivScript>("GameThread");
  // Set before Setup, since parts are made there.
  game->Config().SetPartFactory(&parts);
  ASSERT_TRUE(game->Setup(Services(), nullptr));
  // Two resets show that a reset neither remakes nor frees any part.
  game->Reset();
  game->Reset();
  // Every part is made once except the wait icon, which is made twice. Nothing is freed before
  // destruction, so both icons live side by side.
  const std::map<std::string, int> once = {{"call stack", 1},       {"reader", 1},    {"path resolver", 1},
                                           {"key bindings", 1},     {"camera", 1},    {"object manager", 1},
                                           {"transition layer", 1}, {"wait icon", 2}, {"evaluator", 1}};
  EXPECT_EQ(parts.ledger.made, once);
  EXPECT_TRUE(parts.ledger.freed.empty());
  EXPECT_EQ(game->Parts().CallStack->Name, "GameThread");

  game.reset();
  EXPECT_EQ(parts.ledger.freed, once);
  // The evaluator's object variables still reach the object manager while
  // they are freed.
  EXPECT_EQ(
      parts.ledger.freeOrder,
      (std::vector<std::string>{"evaluator", "key bindings", "object manager", "wait icon", "wait icon",
                                "camera", "reader", "path resolver", "transition layer", "call stack"}));
}

// Every value changed here must be put back by the reset. The saved record is then all zeros
// except four masks at 0x0FFFFFFF, 10000 statements per frame, a visible cursor and a cursor hide
// delay of 10000.
TEST_F(ScriptSetup, AResetPutsTheStateRecordAtItsStartValues) {
  thread->State().ThreadTime = 77;
  thread->State().LockBits = 0;
  thread->State().Mode = smAuto;
  thread->State().StoredTexts[2] = "text";
  thread->State().MenuLayoutName = "menu";
  thread->State().SceneReturnLabel = "@@back";
  thread->State().SceneReturnFlag = 1;
  thread->State().CursorVisible = 0;
  thread->State().ParentObjects = 1;
  thread->State().FlashStateFollows = 1;
  thread->LogSwitches().ReadTextOff = 1;
  thread->LogSwitches().FileUseOff = 1;
  thread->LogSwitches().FileUsePrefixes[63] = "bg\\";
  thread->Reset();

  // PutU32 writes each four-byte value at its offset, in the byte order the record uses.
  TBytes expected(TKivScriptState::kRecordSize, 0);
  for (size_t offset : {TKivScriptState::kLockBitsOffset, TKivScriptState::kCustomLockMaskOffset,
                        TKivScriptState::kInputKindMaskOffset, TKivScriptState::kDrawPassMaskOffset})
    PutU32(&expected[offset], 0x0FFFFFFF);
  PutU32(&expected[TKivScriptState::kStatementsPerFrameOffset], 10000);
  expected[TKivScriptState::kCursorVisibleOffset] = 1;
  PutU32(&expected[TKivScriptState::kCursorHideDelayOffset], 10000);
  EXPECT_EQ(Saved(*thread), expected);
  // The log switches are not in the record, so they are checked on their own.
  EXPECT_EQ(thread->LogSwitches().ReadTextOff, 0);
  EXPECT_EQ(thread->LogSwitches().FileUseOff, 0);
  EXPECT_EQ(thread->LogSwitches().FileUsePrefixes[63], "");
}

// Sets fields away from their start values, with texts at their longest (63 and 127 bytes) and one
// holding a two-byte character.
TEST_F(ScriptSetup, TheStateRecordComesBackAsItWasSaved) {
  thread->State().ThreadTime = -5;
  thread->State().LockBits = 0x12345678;
  thread->State().CustomCheckMask = 9;
  thread->State().Mode = smSkipRead;
  thread->State().StatementsPerFrame = 50;
  thread->State().StoredTexts = {"a", "b\x82\xa0", "", std::string(63, 'c')};
  thread->State().SaveLayoutName = "save";
  thread->State().LogLayoutName = std::string(127, 'l');
  thread->State().SceneReturnLabel = "@@scene";
  thread->State().SceneReturnFlag = 1;
  thread->State().CursorHideDelay = 300;
  thread->State().NavigationWeight2 = 4;
  thread->State().ParentObjects = 1;
  thread->State().FrameEventFollows = 1;
  const TBytes saved = Saved(*thread);
  ASSERT_EQ(saved.size(), TKivScriptState::kRecordSize);
  EXPECT_EQ(saved[TKivScriptState::kModeOffset], smSkipRead);
  // Stored texts lie in 64-byte slots, each led by a length byte, so offset +64 holds the length
  // of the second text: "b" plus a two-byte character is 3.
  EXPECT_EQ(saved[TKivScriptState::kStoredTextsOffset + 64], 3);
  // The length byte of "@@scene" is 7.
  EXPECT_EQ(saved[TKivScriptState::kSceneReturnLabelOffset], 7);
  EXPECT_EQ(saved[TKivScriptState::kFrameEventFollowsOffset], 1);

  // A separately set-up thread loads the bytes and saves them back unchanged, so every field
  // survives the round trip.
  TKivScript other("other");
  ASSERT_TRUE(other.Setup(Services(), nullptr));
  TMemoryStream stream(saved);
  ASSERT_TRUE(other.Saves().LoadStateRecord(stream));
  EXPECT_EQ(Saved(other), saved);
  EXPECT_EQ(other.State().StoredTexts[1], "b\x82\xa0");
  EXPECT_EQ(other.State().Mode, smSkipRead);
}

// Each length byte exceeds its field's room: 64 and 255 for stored texts, which hold 63, 128 for a
// layout name, which holds 127, and 200 for the scene-return label. The whole record is refused
// and ThreadTime 1234 is not applied either, so no field is taken before the checks pass.
TEST_F(ScriptSetup, ARecordWithATextTooLongForItsFieldIsRefusedAndChangesNothing) {
  thread->State().StoredTexts[0] = "keep";
  const TBytes before = Saved(*thread);
  TBytes good = before;
  // good differs from before only in ThreadTime, which makes any partial load show.
  PutU32(&good[TKivScriptState::kThreadTimeOffset], 1234);
  struct {
    const char* what;
    size_t offset;
    uint8_t length;
  } cases[] = {
      {"stored text 1", TKivScriptState::kStoredTextsOffset, 64},
      {"stored text 4", TKivScriptState::kStoredTextsOffset + 3 * 64, 255},
      {"save layout", TKivScriptState::kSaveLayoutOffset, 128},
      {"scene-return label", TKivScriptState::kSceneReturnLabelOffset, 200},
  };
  for (const auto& c : cases) {
    TBytes bad = good;
    bad[c.offset] = c.length;
    TMemoryStream stream(bad);
    EXPECT_FALSE(thread->Saves().LoadStateRecord(stream)) << c.what;
    EXPECT_EQ(Saved(*thread), before) << c.what;
  }
  // A stream one byte short of the record is refused as well.
  TMemoryStream cut(good.data(), good.size() - 1);
  EXPECT_FALSE(thread->Saves().LoadStateRecord(cut));
  EXPECT_EQ(Saved(*thread), before);

  // The longest texts that fit are taken.
  TBytes full = good;
  // 63 and 127 are the largest lengths these fields take; the text bytes that follow are whatever
  // good holds there.
  full[TKivScriptState::kStoredTextsOffset] = 63;
  full[TKivScriptState::kMenuLayoutOffset] = 127;
  TMemoryStream stream(full);
  ASSERT_TRUE(thread->Saves().LoadStateRecord(stream));
  EXPECT_EQ(thread->State().ThreadTime, 1234);
  EXPECT_EQ(thread->State().StoredTexts[0].size(), 63u);
  EXPECT_EQ(thread->State().MenuLayoutName.size(), 127u);
}

// The 70 bytes are saved as the first 63. The 62 y's plus a two-byte character make 64, one past
// the room, so the whole character goes and 62 bytes remain.
TEST_F(ScriptSetup, ATextLongerThanItsFieldIsSavedCutAtAWholeCharacter) {
  thread->State().StoredTexts[0] = std::string(70, 'x');
  thread->State().StoredTexts[1] = std::string(62, 'y') + "\x82\xa0";
  TMemoryStream stream(Saved(*thread));
  ASSERT_TRUE(thread->Saves().LoadStateRecord(stream));
  EXPECT_EQ(thread->State().StoredTexts[0], std::string(63, 'x'));
  EXPECT_EQ(thread->State().StoredTexts[1], std::string(62, 'y'));
}

// The system thread uses the game thread's system table while keeping a game table of its own.
TEST_F(ScriptSetup, TheSystemThreadSharesTheSystemVariablesOnly) {
  TKivScript system("SystemThread");
  // Passing the game thread as parent is what makes the two threads share the system table.
  ASSERT_TRUE(system.Setup(Services(), thread.get()));
  EXPECT_EQ(system.Config().ParentThread(), thread.get());
  // A thread set up without a parent reports itself as its parent.
  EXPECT_EQ(thread->Config().ParentThread(), thread.get());

  TKivCalculation& game = *thread->Parts().Evaluator;
  TKivCalculation& sys = *system.Parts().Evaluator;
  ASSERT_TRUE(sys.DeclareVariable("fromSystem", "int", true, 3, vsSystem, svtInteger, 0));
  ASSERT_TRUE(game.DeclareVariable("fromGame", "int", true, 3, vsSystem, svtInteger, 0));
  // "own" is declared at game scope on the system thread, so it lands in that thread's game table
  // and not in the game thread's.
  ASSERT_TRUE(sys.DeclareVariable("own", "int", true, 3, vsGame, svtInteger, 0));
  EXPECT_EQ(sys.SystemTable(), game.SystemTable());
  EXPECT_GE(game.SystemTable()->IndexOf("fromSystem", 0), 0);
  EXPECT_GE(sys.SystemTable()->IndexOf("fromGame", 0), 0);
  EXPECT_LT(game.GameTable()->IndexOf("own", 0), 0);

  // A reset takes game variables and keeps system ones.
  system.Reset();
  EXPECT_LT(sys.GameTable()->IndexOf("own", 0), 0);
  EXPECT_GE(sys.SystemTable()->IndexOf("fromSystem", 0), 0);
}

// What a script can find of a thread: its variable tables, objects, call
// stack and state record.
struct TThreadPicture {
  // Bytes of the three variable tables and of the state record, plus the object count, the routine
  // count and the block count of routine 0; the defaulted == compares all of them.
  TBytes system, game, local, state;
  int32_t objects = 0, routines = 0, blocks = 0;
  bool operator==(const TThreadPicture&) const = default;
};

TBytes TableBytes(const TValue& table) {
  TMemoryStream stream;
  table.SaveToStream(stream);
  return stream.Bytes();
}

// Routine 0 is read, so the call stack must hold at least one routine.
TThreadPicture Picture(TKivScript& thread) {
  TThreadPicture picture;
  picture.system = TableBytes(*thread.Parts().Evaluator->SystemTable());
  picture.game = TableBytes(*thread.Parts().Evaluator->GameTable());
  picture.local = TableBytes(*thread.Parts().Evaluator->LocalTable());
  TMemoryStream state;
  EXPECT_TRUE(thread.Saves().SaveStateRecord(state));
  picture.state = state.Bytes();
  picture.objects = thread.Parts().ObjectManager->Count();
  picture.routines = thread.Parts().CallStack->Count();
  picture.blocks = thread.Parts().CallStack->Routine(0)->Count();
  return picture;
}

// RestartThread goes further than Reset: system variables go too, so the thread matches a freshly
// set-up one.
TEST_F(ScriptSetup, ARestartedThreadIsANewOneThatFoundNoSystemData) {
  TKivScript fresh("GameThread");
  ASSERT_TRUE(fresh.Setup(Services(), nullptr));
  const TThreadPicture start = Picture(fresh);

  TKivScript used("GameThread");
  ASSERT_TRUE(used.Setup(Services(), nullptr));
  // Declares system, game and local variables, object ones among them so that engine objects are
  // added, and writes values, including one into a result variable.
  for (const char* line : {"\\svar,int,kept", "\\svar,img,sysPic", "\\gvar,int,g[3]", "\\var,img,pic[2]",
                           "\\svar,str,note", "\\cal,kept=5", "\\cal,note=\"x\"", "\\cal,ResultInt[2]=9"})
    used.ExecuteLine(line);
  used.ExecuteLine("\\undefined,1");  // an error, as a script makes one
  // Adds a second routine with a block and one more block to routine 0, so both counts differ from
  // the fresh thread's.
  used.Parts().CallStack->AddRoutine()->AddBlock();
  used.Parts().CallStack->Routine(0)->AddBlock();
  used.State().LockBits = 0;
  used.State().Mode = smAuto;
  used.State().StatementsPerFrame = 3;
  // ExtraEventLabel is not part of the picture and is checked on its own after the restart.
  used.Frame().ExtraEventLabel = "@@extra";
  ASSERT_GT(used.Parts().ObjectManager->Count(), start.objects);
  ASSERT_NE(Picture(used), start);

  RestartThread(used);
  EXPECT_EQ(Picture(used), start);
  EXPECT_TRUE(used.Frame().ExtraEventLabel.empty());
  // What the script declared is gone in every table; it can be declared
  // again, and a script runs on the thread as on a new one.
  for (const char* name : {"kept", "sysPic", "g", "pic", "note"})
    EXPECT_EQ(used.Parts().Evaluator->VariableExists(name, 0), vsNotFound) << name;
  // Running the same lines on both threads shows the names can be declared again and the threads
  // still match byte for byte.
  for (TKivScript* thread : {&fresh, &used}) {
    thread->ExecuteLine("\\svar,int,kept");
    thread->ExecuteLine("\\cal,kept=kept+2");
  }
  EXPECT_EQ(Picture(used), Picture(fresh));
}

// Setup makes SaveData when it is missing. When a file holds that name, Setup fails after showing
// one dialog built from the message texts and keeps no parts.
TEST_F(ScriptSetup, MakesTheSaveFolderOrFailsWithItsDialog) {
  TKivScript made("GameThread");
  std::filesystem::remove_all(folder.Path() / "SaveData");
  ASSERT_TRUE(made.Setup(Services(), nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "SaveData"));

  // A file in the folder's place.
  std::filesystem::remove_all(folder.Path() / "SaveData");
  folder.Write("SaveData", "not a folder");
  platform::FlushPathCache();
  // The dialog's text comes from SaveDirectoryERROR and its single button's caption from OK.
  MessageTexts.Load("SaveDirectoryERROR=no save folder\r\nOK=close\r\n");
  platform::TFakeDialogs dialogs;
  // Dialogs go to the fake for as long as useDialogs lives.
  platform::TDialogsOverride useDialogs(dialogs);
  TKivScript failed("GameThread");
  EXPECT_FALSE(failed.Setup(Services(), nullptr));
  // Cleared before the ASSERTs, which would end the test early, so that later tests never see
  // these texts.
  MessageTexts.Clear();
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].text, "no save folder");
  ASSERT_EQ(dialogs.Asked()[0].buttons.size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].buttons[0].caption, "close");
  // A failed set-up is not marked done and keeps none of its parts.
  EXPECT_FALSE(failed.Config().SetupDone());
  EXPECT_FALSE(failed.Parts().CallStack || failed.Parts().Reader || failed.Parts().Evaluator ||
               failed.Parts().ObjectManager);
}

}  // namespace
}  // namespace kiv::test
