// The built-in variables of a script thread: their order, types, locks and
// start values after set-up and after every reset, the engine objects made
// for them, and the texts the engine writes into them.
#include <gtest/gtest.h>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/support/ScriptThreadFixture.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv::test {
namespace {

using SystemVariables = TScriptThreadTest;

// Reads the game table slot by slot: the 43 rows, then the 15 integer constants and nothing else,
// since the total is checked first. Every slot is at level 0. Object rows and constants carry lock
// word 1, the result variables 3.
TEST_F(SystemVariables, AreDeclaredInTheirOrderWithTheirTypesLocksAndSizes) {
  const struct {
    const char* name;
    const char* tag;
    uint8_t type;
    uint16_t lock;
    int32_t count;
    bool namesOnly;
  } rows[] = {
      {"sys", "sys", svtObject, 1, 1, false},
      {"dat", "dat", svtObject, 1, 1, false},
      {"sdat", "sdat", svtObject, 1, 1, false},
      {"snd", "snd", svtObject, 1, 16, false},
      {"dsnd", "dsnd", svtObject, 1, 1, false},
      {"eff", "eff", svtObject, 1, 1, false},
      {"csr", "csr", svtObject, 1, 1, false},
      {"scsr", "scsr", svtObject, 1, 1, false},
      {"log", "log", svtObject, 1, 1, false},
      {"cam", "cam", svtObject, 1, 1, false},
      {"rep", "rep", svtObject, 1, 1, false},
      {"path", "path", svtObject, 1, 1, false},
      {"show", "show", svtObject, 1, 1, false},
      {"flash", "flash", svtObject, 1, 1, false},
      {"tcp", "tcp", svtObject, 1, 1, false},
      {"dlg", "dlg", svtObject, 1, 1, false},
      {"llog", "slog", svtObject, 1, 1, false},
      {"flog", "flog", svtObject, 1, 1, false},
      {"math", "math", svtObject, 1, 1, false},
      {"cfg", "cfg", svtObject, 1, 1, false},
      {"misc", "misc", svtObject, 1, 1, false},
      {"inp", "inp", svtObject, 1, 1, false},
      {"skey", "skey", svtObject, 1, 1, false},
      {"clip", "clip", svtObject, 1, 1, false},
      {"dlgs", "dlgs", svtObject, 1, 1, false},
      {"reg", "reg", svtObject, 1, 1, false},
      {"ext", "ext", svtObject, 1, 1, false},
      {"ResultInt", "int", svtInteger, 3, 16, false},
      {"ResultStr", "str", svtString, 3, 16, false},
      {"ResultObj", "obj", svtObject, 3, 16, true},
      {"ResultStopInt", "Int", svtInteger, 3, 1, false},
      {"ResultClkInt", "Int", svtInteger, 3, 1, false},
      {"ResultBtn", "obj", svtObject, 3, 1, true},
      {"ResultBtnInt", "int", svtInteger, 3, 4, false},
      {"ResultBtnStr", "str", svtString, 3, 4, false},
      {"NULL", "obj", svtObject, 1, 1, true},
      {"NIL", "obj", svtObject, 1, 1, true},
      {"#quot", "str", svtString, 1, 1, false},
      {"_SelectSaveFilename", "str", svtString, 1, 1, false},
      {"_BackUpSaveFilename", "str", svtString, 1, 1, false},
      {"_QuickSaveFilename", "str", svtString, 1, 1, false},
      {"SelfFilePath", "str", svtString, 1, 1, false},
      {"SelfFileName", "str", svtString, 1, 1, false},
  };
  // The fixture's sound has 16 stream channels and no static ones.
  const char* constants[] = {"_lkScreen", "_lkSave",     "_lkLoad", "_lkConfig", "_lkLog",
                             "_lkView",   "_lkAuto",     "_lkSkip", "_lkJump",   "_lkMenu",
                             "_lkReset",  "_lkMinimize", "_stBGM",  "_stVOICE",  "_stSE"};
  TValue& game = *thread->Parts().Evaluator->GameTable();
  ASSERT_EQ(game.Count(), static_cast<int>(std::size(rows) + std::size(constants)));
  int position = 0;
  for (const auto& row : rows) {
    // Item goes by declaration position, so a variable out of place fails on its name.
    const TValueData& data = game.Item(position++);
    EXPECT_EQ(data.Name(), row.name);
    EXPECT_EQ(data.Level(), 0) << row.name;
    EXPECT_EQ(data.LockWord(), row.lock) << row.name;
    EXPECT_EQ(data.Storage()->ValueType, row.type) << row.name;
    // TypeName keeps the tag as declared, letter case included ("Int" for ResultStopInt), and llog
    // carries the slog tag.
    EXPECT_EQ(data.Storage()->TypeName, row.tag) << row.name;
    EXPECT_EQ(data.Storage()->Count(), row.count) << row.name;
    // NoObjects is set only on the obj-tagged variables, which hold names and make no engine
    // objects.
    EXPECT_EQ(data.Storage()->NoObjects != 0, row.namesOnly) << row.name;
  }
  for (const char* name : constants) {
    const TValueData& data = game.Item(position++);
    EXPECT_EQ(data.Name(), name);
    EXPECT_EQ(data.LockWord(), 1) << name;
    EXPECT_EQ(data.Storage()->ValueType, svtInteger) << name;
    EXPECT_EQ(data.Storage()->TypeName, "") << name;
  }
}

// Element objects are named 0_<variable>,<index>. Of the 27 object rows, the 26 other than snd
// make one object each and the 16 snd elements add one apiece, 42 in all, while ResultObj,
// ResultBtn, NULL and NIL add none.
TEST_F(SystemVariables, EngineObjectsAreMadeForEachElement) {
  TKivObjectManager& manager = *thread->Parts().ObjectManager;
  const struct {
    const char* name;
    uint8_t code;
  } objects[] = {{"0_sys,0", otSystem},     {"0_llog,0", otSkipLog},     {"0_snd,0", otSound},
                 {"0_snd,15", otSound},     {"0_dsnd,0", otDirectSound}, {"0_ext,0", otExtend},
                 {"0_scsr,0", otSysCursor}, {"0_csr,0", otCursor}};
  for (const auto& o : objects) {
    const TKivObjectDataCustom* object = manager.FindByName(o.name);
    ASSERT_TRUE(object) << o.name;
    EXPECT_EQ(object->TypeCode, o.code) << o.name;
  }
  EXPECT_EQ(manager.FindByName("0_snd,16"), nullptr);
  // ObjectChannel reads 15 back from the last element's name.
  EXPECT_EQ(ObjectChannel(*manager.FindByName("0_snd,15")), 15);
  // 26 single engine objects and one per stream channel.
  EXPECT_EQ(manager.Count(), 26 + 16);
}

// A reset drops game variables the script declared, keeps system ones, and puts every built-in
// back at its start value, including _lkSkip after it was set to 5.
TEST_F(SystemVariables, AResetDeclaresThemAgainWithTheirStartValues) {
  TKivCalculation& calc = *thread->Parts().Evaluator;
  ASSERT_TRUE(calc.DeclareVariable("mine", "int", false, 255, vsGame, svtInteger, 0));
  ASSERT_TRUE(calc.DeclareVariable("kept", "int", false, 255, vsSystem, svtInteger, 0));
  thread->Results().SetStrVariable("ResultStr", 0, "old");
  thread->Results().SetIntVariable("_lkSkip", 0, 5);
  thread->Reset();
  EXPECT_EQ(Int("_lkSkip"), 128);
  EXPECT_EQ(Int("_stVOICE"), 1);
  EXPECT_EQ(Str("ResultStr"), "");
  EXPECT_EQ(Str("#quot"), "\"");
  EXPECT_EQ(Str("_SelectSaveFilename"), "SelectSaveData.svd");
  EXPECT_EQ(Str("_BackUpSaveFilename"), "BackUpSaveData.svd");
  EXPECT_EQ(Str("_QuickSaveFilename"), "QuickSaveData.svd");
  EXPECT_EQ(calc.VariableExists("mine", 0), vsNotFound);
  EXPECT_EQ(calc.VariableExists("kept", 0), vsSystem);
  // The _lk constants are single bits doubling from 1 to 2048; the _st ones run 0, 1, 2.
  const struct {
    const char* name;
    int32_t value;
  } constants[] = {{"_lkScreen", 1}, {"_lkSave", 2},   {"_lkLoad", 4},     {"_lkConfig", 8},
                   {"_lkLog", 16},   {"_lkView", 32},  {"_lkAuto", 64},    {"_lkSkip", 128},
                   {"_lkJump", 256}, {"_lkMenu", 512}, {"_lkReset", 1024}, {"_lkMinimize", 2048},
                   {"_stBGM", 0},    {"_stVOICE", 1},  {"_stSE", 2}};
  for (const auto& c : constants) EXPECT_EQ(Int(c.name), c.value) << c.name;
  TReturnValue value;
  // NULL reads as an object value with an empty name.
  ASSERT_TRUE(calc.GetVariableValue("NULL", 0, value));
  EXPECT_EQ(value.ValueType, svtObject);
  EXPECT_EQ(value.StrValue, "");
  EXPECT_TRUE(TakeErrors().empty());
}

// A script's write to a lock-word-1 variable logs an error and leaves the value as it was, while
// ResultInt, with lock word 3, takes the write without error.
TEST_F(SystemVariables, ScriptsReadButDoNotWriteTheReadOnlyOnes) {
  TKivCalculation& calc = *thread->Parts().Evaluator;
  TReturnValue value;
  for (const char* expression : {"_lkSkip=3", "#quot=\"x\"", "NULL=sys"}) {
    calc.Evaluate(expression, 0, value);
    EXPECT_FALSE(TakeErrors().empty()) << expression;
  }
  EXPECT_EQ(Int("_lkSkip"), 128);
  EXPECT_EQ(Str("#quot"), "\"");
  // The result variables are writable.
  calc.Evaluate("ResultInt[3]=7", 0, value);
  EXPECT_EQ(Int("ResultInt", 3), 7);
  EXPECT_TRUE(TakeErrors().empty());
}

// SavableText keeps whole characters, up to kMaxSavedText bytes.
TEST(SavableText, CutsBeforeTheCharacterThatWouldPassTheLimit) {
  const std::string shortText = "abc";
  EXPECT_EQ(SavableText(shortText), "abc");
  const std::string exact(kMaxSavedText, 'a');
  EXPECT_EQ(SavableText(exact).size(), kMaxSavedText);
  // A two-byte character across the limit goes whole.
  const std::string across = std::string(kMaxSavedText - 1, 'a') + "\x82\xA0" + "b";
  EXPECT_EQ(SavableText(across), std::string(kMaxSavedText - 1, 'a'));
  // A trail byte that looks like a lead byte is not taken for one.
  const std::string pairs = std::string(kMaxSavedText - 3, 'a') + "\x88\x9F\x88\x9F";
  EXPECT_EQ(SavableText(pairs), std::string(kMaxSavedText - 3, 'a') + "\x88\x9F");
}

}  // namespace
}  // namespace kiv::test
