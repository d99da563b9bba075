// The "dat" and "sdat" objects' commands: saving, loading, querying,
// changing, copying and deleting save files, and clearing, writing and
// reading the system data.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/support/ScriptThreadFixture.h"
#include "engine/support/TestCommandTable.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/types/KivObjectDataHolders.h"
#include "platform/files.h"
#include "sound/uSoundLib.h"

namespace kiv::test {
namespace {

// Fixture for the "dat" and "sdat" objects. It sets a fixed code key, routes sound to a local
// TSound, loads pos.s, and declares the integer "v" in game scope and "sv" in system scope, both
// starting at 7.
class SaveCommands : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    // SystemSettings outlives the test, so the key is kept here and put back in TearDown. The
    // value 4711 matches the key that the tests below pass to TKivSaveData, so their hand-built
    // files use the same key as the commands.
    savedKey_ = SystemSettings.CodeKey;
    SystemSettings.CodeKey = 4711;
    thread->Services().Sound = &quiet_;
    Load("pos.s");
    // Scope decides where a variable goes: v travels in save files (s/l), and sv travels in the
    // system data (sdat s/l), as the tests below show.
    ASSERT_TRUE(thread->Parts().Evaluator->DeclareVariable("v", "int", true, 7, vsGame, svtInteger, 0));
    ASSERT_TRUE(thread->Parts().Evaluator->DeclareVariable("sv", "int", true, 7, vsSystem, svtInteger, 0));
  }
  void TearDown() override {
    SystemSettings.CodeKey = savedKey_;
    TScriptThreadTest::TearDown();
  }
  // Dat checks only that the object took the word. Errors are left to each test, because several
  // of them expect exactly one.
  TCommandOutcome Dat(const std::string& statement) {
    TCommandOutcome outcome = Command(dat_, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    return outcome;
  }
  // Reads index 0 of a variable. A failed lookup is flagged by the EXPECT and then yields the
  // default IntValue.
  int32_t V(const char* name) {
    TReturnValue value;
    EXPECT_TRUE(thread->Parts().Evaluator->GetVariableValue(name, 0, value));
    return value.IntValue;
  }
  // Bare names given to dat and sdat land in the SaveData subfolder of the fixture's program
  // folder.
  bool Exists(const std::string& name) { return std::filesystem::exists(folder.Path() / "SaveData" / name); }

  TSound quiet_;
  TKivObjectDataGameData dat_{"dat"};
  TKivObjectDataSystemData sdat_{"sdat"};

 private:
  int32_t savedKey_ = 0;
};

// Stored text slot 0 and v=5 go into a.svd. "g" answers 1 for an existing file and "?g" answers 0
// for a missing one. "gd" gives the save time's fields in Ints and the header texts in Strs, slot
// 0 first.
TEST_F(SaveCommands, SaveQueryAndLoad) {
  thread->State().StoredTexts[0] = "first";
  thread->Parts().Evaluator->SetIntVariable("v", 0, 5);
  EXPECT_EQ(Dat("s,\"a.svd\"").Ints.at(0), 1);
  EXPECT_EQ(Dat("g,\"a.svd\"").Ints.at(0), 1);
  EXPECT_EQ(Dat("?g,\"none.svd\"").Ints.at(0), 0);
  const TCommandOutcome details = Dat("gd,\"a.svd\"");
  EXPECT_GE(details.Ints.at(0), 2024);
  EXPECT_GE(details.Ints.at(1), 1);
  EXPECT_EQ(details.Strs.at(0), "first");

  // v is changed after saving so that the load visibly brings back the saved 5. Loading a missing
  // file answers 0.
  thread->Parts().Evaluator->SetIntVariable("v", 0, 6);
  EXPECT_EQ(Dat("l,\"a.svd\"").Ints.at(0), 1);
  EXPECT_EQ(V("v"), 5);
  EXPECT_EQ(Dat("l,\"none.svd\"").Ints.at(0), 0);
}

// The statement "\\ld" runs the dat object's "l" on the running thread, so
// that its load waits for the statement to end.
TKivObjectDataGameData* gDat = nullptr;
// Handler for the general word "ld". Its signature carries only the context, so the dat object
// comes through the global gDat.
void LoadThroughDat(TCommandContext& context) {
  RunCommand(context.Thread, *gDat, "l,\"a.svd\"");
}

// A load asked for by a statement answers in the game it loads: the saved
// game's results do not come back; ResultInt[0] is 1 and the rest cleared.
TEST_F(SaveCommands, ALoadingStatementAnswersInTheLoadedGame) {
  // ResultInt[3] is 7 in the save and 8 afterwards. Neither value survives the load: the loaded
  // game answers 0, with ResultInt[0] set to 1.
  thread->Results().SetIntVariable("ResultInt", 0, 0);
  thread->Results().SetIntVariable("ResultInt", 3, 7);
  thread->Results().SetStrVariable("ResultStr", 1, "before");
  ASSERT_TRUE(thread->SaveGame("a.svd", true));
  thread->Results().SetIntVariable("ResultInt", 3, 8);

  TTestCommandTable general;
  general.Add("ld", LoadThroughDat);
  TTestCommandTable none;
  // Only the fourth slot carries "ld", and every other table, objects included, is empty, so "\ld"
  // can only reach LoadThroughDat.
  TCommandTables tables{none.Table(), none.Table(), none.Table(), general.Table(), {}};
  tables.Objects.fill(none.Table());
  // The thread's own tables are put back before the checks, so nothing after this step runs on the
  // local tables.
  const TCommandTables* kept = thread->Config().CommandTables();
  thread->Config().SetCommandTables(&tables);
  gDat = &dat_;
  thread->ExecuteLine("\\ld");
  // Cleared right away so the global never points at a fixture member beyond this call.
  gDat = nullptr;
  thread->Config().SetCommandTables(kept);
  // By the time ExecuteLine returns, the deferred load has already run.
  ASSERT_FALSE(thread->Saves().LoadPending());
  TReturnValue value;
  ASSERT_TRUE(thread->Parts().Evaluator->GetVariableValue("ResultInt[0]", 0, value));
  EXPECT_EQ(value.IntValue, 1);
  ASSERT_TRUE(thread->Parts().Evaluator->GetVariableValue("ResultInt[3]", 0, value));
  EXPECT_EQ(value.IntValue, 0);
  ASSERT_TRUE(thread->Parts().Evaluator->GetVariableValue("ResultStr[1]", 0, value));
  EXPECT_EQ(value.StrValue, "");
}

// The save time is encoded from seven fields. "?gd" gives the first six back in order in Ints, and
// the first four header texts in Strs.
TEST_F(SaveCommands, DetailsOfAKnownTime) {
  TKivSaveData save(4711);
  save.SetHeader("t1", "t2", "t3", "t4", "t5");
  save.SetSaveTime(EncodeSaveTime({2007, 3, 5, 14, 2, 9, 0}));
  TMemoryStream data("x", 1);
  save.SetData(data);
  // Paths passed to TKivSaveData use backslashes and are relative to the program folder.
  ASSERT_TRUE(save.SaveToFile("SaveData\\known.svd", true, true));
  const TCommandOutcome details = Dat("?gd,\"known.svd\"");
  EXPECT_EQ(std::vector<int32_t>(details.Ints.begin(), details.Ints.begin() + 6),
            std::vector<int32_t>({2007, 3, 5, 14, 2, 9}));
  EXPECT_EQ(std::vector<std::string>(details.Strs.begin(), details.Strs.begin() + 4),
            std::vector<std::string>({"t1", "t2", "t3", "t4"}));
}

// "c" replaces texts 1 to 4 with its arguments, and an empty argument empties text 3 rather than
// keeping it. Text 5, the save time, the thumbnail and the data payload come through unchanged,
// and a missing file answers 0.
TEST_F(SaveCommands, ChangeTextsKeepsTimeText5AndThumbnail) {
  TKivSaveData save(4711);
  save.SetHeader("t1", "t2", "t3", "t4", "t5");
  save.SetSaveTime(1234.5);
  TARGB8888 picture;
  picture.SetSize(4, 3);
  save.SetThumbnail(&picture);
  TMemoryStream data("payload", 7);
  save.SetData(data);
  ASSERT_TRUE(save.SaveToFile("SaveData\\c.svd", false, false));
  EXPECT_EQ(Dat("c,\"c.svd\",\"n1\",\"n2\",\"\",\"n4\"").Ints.at(0), 1);
  TKivSaveData changed(4711);
  ASSERT_TRUE(changed.LoadFromFile("SaveData\\c.svd", true, true));
  EXPECT_EQ(changed.Text(1), "n1");
  EXPECT_EQ(changed.Text(3), "");
  EXPECT_EQ(changed.Text(4), "n4");
  EXPECT_EQ(changed.Text(5), "t5");
  EXPECT_EQ(changed.SaveTime(), 1234.5);
  EXPECT_TRUE(changed.Scrambled());
  ASSERT_TRUE(changed.Thumbnail());
  EXPECT_EQ(changed.Thumbnail()->Width(), 4);
  EXPECT_EQ(std::string(changed.Data()->Bytes().begin(), changed.Data()->Bytes().end()), "payload");
  EXPECT_EQ(Dat("c,\"none.svd\",\"n1\"").Ints.at(0), 0);
}

// "cp" copies byte for byte. Leaving out its second name logs one error. A missing source answers
// 0. "d" answers 1, and then 0 once the file is gone.
TEST_F(SaveCommands, CopyAndDelete) {
  ASSERT_EQ(Dat("s,\"a.svd\"").Ints.at(0), 1);
  EXPECT_EQ(Dat("cp,\"a.svd\",\"b.svd\"").Ints.at(0), 1);
  EXPECT_EQ(folder.Read("SaveData/a.svd"), folder.Read("SaveData/b.svd"));
  const TCommandOutcome missing = Dat("cp,\"a.svd\"");
  ASSERT_EQ(missing.Errors.size(), 1u);
  EXPECT_EQ(Dat("cp,\"none.svd\",\"c.svd\"").Ints.at(0), 0);
  EXPECT_EQ(Dat("d,\"b.svd\"").Ints.at(0), 1);
  EXPECT_FALSE(Exists("b.svd"));
  EXPECT_EQ(Dat("d,\"b.svd\"").Ints.at(0), 0);
}

// Names that climb out with "..\..\" are refused: "s" answers 0 with one error and writes nothing
// in the parent folder, a "cp" target is refused with 0, and "d" logs an error.
TEST_F(SaveCommands, NamesLeadingOutOfTheProgramFolderAreRefused) {
  const TCommandOutcome saved = Dat("s,\"..\\..\\outside.svd\"");
  EXPECT_EQ(saved.Ints.at(0), 0);
  EXPECT_EQ(saved.Errors.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "outside.svd"));
  ASSERT_EQ(Dat("s,\"a.svd\"").Ints.at(0), 1);
  EXPECT_EQ(Dat("cp,\"a.svd\",\"..\\..\\outside.svd\"").Ints.at(0), 0);
  EXPECT_EQ(Dat("d,\"..\\..\\a.svd\"").Errors.size(), 1u);
}

// Links in "SaveData\" that lead out of the program folder: no command
// writes through them, nor does the engine's own system-data write.
TEST_F(SaveCommands, NoCommandWritesThroughALinkOutOfTheProgramFolder) {
  namespace fs = std::filesystem;
  // Three links inside SaveData point outside: "leak" to an existing file, "dangling" to a file
  // not yet made, and "away" to the whole folder.
  test::TTempDir outside;
  outside.Write("victim.svd", "theirs");
  ASSERT_EQ(Dat("s,\"a.svd\"").Ints.at(0), 1);
  fs::create_symlink(outside.Path() / "victim.svd", folder.Path() / "SaveData" / "leak.svd");
  fs::create_symlink(outside.Path() / "made.svd", folder.Path() / "SaveData" / "dangling.svd");
  fs::create_directory_symlink(outside.Path(), folder.Path() / "SaveData" / "away");
  platform::FlushPathCache();
  // Drains the errors logged so far, so the counts that follow see only their own statement.
  TakeErrors();

  // Every statement here must answer 0 with one error: a save through each kind of link, a copy
  // onto a link, a text change through a link, and a delete through the folder link.
  const char* dat[] = {"s,\"leak.svd\"",
                       "s,\"dangling.svd\"",
                       "s,\"away\\new.svd\"",
                       "cp,\"a.svd\",\"leak.svd\"",
                       "cp,\"a.svd\",\"away\\new.svd\"",
                       "c,\"leak.svd\",\"x\"",
                       "d,\"away\\victim.svd\""};
  for (const char* statement : dat) {
    const TCommandOutcome outcome = Dat(statement);
    EXPECT_EQ(outcome.Ints.at(0), 0) << statement;
    EXPECT_EQ(outcome.Errors.size(), 1u) << statement;
  }
  // sdat's "s" is refused in the same way through the file link and the folder link.
  for (const char* statement : {"s,\"leak.svd\"", "s,\"away\\new.svd\""})
    EXPECT_EQ(Command(sdat_, statement).Errors.size(), 1u) << statement;

  // The engine's own system data, linked out by the game folder.
  fs::remove(folder.Path() / "SaveData" / "SystemData.dat");
  // The engine's own system-data file becomes a link to victim.svd. WriteSystemData then returns
  // false and logs one error, but ErrorPending stays false.
  fs::create_symlink(outside.Path() / "victim.svd", folder.Path() / "SaveData" / "SystemData.dat");
  platform::FlushPathCache();
  TakeErrors();
  ErrorPending = false;
  EXPECT_FALSE(thread->Saves().WriteSystemData(TKivScript::kSystemDataFile));
  EXPECT_EQ(TakeErrors().size(), 1u);
  EXPECT_FALSE(ErrorPending);  // logged, and the game goes on

  // The outside folder still holds only victim.svd with its text unchanged, so no write went
  // through any link.
  EXPECT_EQ(outside.Read("victim.svd"), "theirs");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()), 1);
}

// A 300-character name gives each object one error, and that error contains that object's own "too
// long" text.
TEST_F(SaveCommands, ANameTooLongIsSaidToBeTooLong) {
  const std::string name(300, 'n');
  for (auto* object :
       {static_cast<TKivObjectDataCustom*>(&dat_), static_cast<TKivObjectDataCustom*>(&sdat_)}) {
    const TCommandOutcome outcome = Command(*object, "s,\"" + name + "\"");
    ASSERT_EQ(outcome.Errors.size(), 1u);
    EXPECT_NE(outcome.Errors[0].find(object == &dat_ ? save_texts::kSaveNameTooLong
                                                     : save_texts::kSystemDataNameTooLong),
              std::string::npos);
  }
}

// sv=9 is written by sdat "s". Then "i" drops sv from the system table (IndexOf below 0), and "l"
// brings 9 back. An unknown word is taken by neither object.
TEST_F(SaveCommands, SystemDataClearWriteAndRead) {
  thread->Parts().Evaluator->SetIntVariable("sv", 0, 9);
  Command(sdat_, "s,\"sys.dat\"");
  EXPECT_TRUE(Exists("sys.dat"));
  Command(sdat_, "i");
  EXPECT_LT(thread->Parts().Evaluator->SystemTable()->IndexOf("sv", 0), 0);
  Command(sdat_, "l,\"sys.dat\"");
  EXPECT_EQ(V("sv"), 9);
  EXPECT_FALSE(Command(sdat_, "x").Taken);
  EXPECT_FALSE(Command(dat_, "x").Taken);
}

}  // namespace
}  // namespace kiv::test
