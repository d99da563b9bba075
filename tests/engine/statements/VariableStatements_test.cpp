// The variable and thread statements through the engine's own tables:
// declarations by type word and scope, removal, reset, questions about
// names, files and labels, exchange, scope objects, requests, and the
// work of a child thread on its parent's variables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/save/KivSaveGame.h"
#include "engine/support/ControlThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/uMisc_Stream.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataImage.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;
using VariableStatements = TControlThreadTest;

// Looks a name up in one scope's table at a level, giving null rather than an item when IndexOf
// reports no position, so a test can check that a name is absent as well as read one that is
// present.
const TValueData* Find(TKivScript& thread, int scope, const char* name, int level = 0) {
  TValue& table = *thread.Parts().Evaluator->Table(scope);
  const int position = table.IndexOf(name, level);
  return position < 0 ? nullptr : &table.Item(position);
}

TEST_F(VariableStatements, DeclareByTypeWordInEachScope) {
  const int level = 0;
  // Each row gives where a declaration must land and what its storage must hold; the count is the
  // product of the bounds, so s[2,3] gives 6, type words match in any case and keep a lower-case
  // tag ("INT" and "Img"), and only the image row gets lock word 253.
  const struct {
    const char* statement;
    int scope;
    const char* name;
    uint8_t type;
    const char* tag;
    uint16_t lock;
    int32_t count;
    bool namesOnly;
  } cases[] = {
      {"\\var,int,a", vsLocal, "a", svtInteger, "int", 255, 1, false},
      {"\\var,INT,b[3],c", vsLocal, "b", svtInteger, "int", 255, 3, false},
      {"\\var,int,b[3],c", vsLocal, "c", svtInteger, "int", 255, 1, false},
      {"\\gvar,str,s[2,3]", vsGame, "s", svtString, "str", 255, 6, false},
      {"\\svar,obj,o", vsSystem, "o", svtObject, "obj", 255, 1, true},
      {"\\gvar,Img,pic[2]", vsGame, "pic", svtObject, "img", 253, 2, false},
  };
  // The third row repeats the second statement: b is then already visible, so it is passed over
  // without a message while c is checked as declared by the first run.
  for (const auto& c : cases) {
    thread->ExecuteLine(c.statement);
    EXPECT_TRUE(TakeErrors().empty()) << c.statement;
    const TValueData* data = Find(*thread, c.scope, c.name, c.scope == vsLocal ? level : 0);
    ASSERT_TRUE(data) << c.statement;
    EXPECT_EQ(data->Storage()->ValueType, c.type) << c.statement;
    EXPECT_EQ(data->Storage()->TypeName, c.tag) << c.statement;
    EXPECT_EQ(data->LockWord(), c.lock) << c.statement;
    EXPECT_EQ(data->Storage()->Count(), c.count) << c.statement;
    // Only the system-scope object row has NoObjects set.
    EXPECT_EQ(data->Storage()->NoObjects != 0, c.namesOnly) << c.statement;
  }
  // The image variable's elements own new image objects, and scripts do
  // not write it.
  EXPECT_EQ(thread->Parts().ObjectManager->FindByName("0_pic,1")->TypeCode, otImage);
  // Assigning to the image variable must log an error.
  thread->ExecuteLine("\\cal,pic=sys");
  EXPECT_FALSE(TakeErrors().empty());

  // A name visible anywhere is not declared again, without a message.
  for (const char* statement :
       {"\\var,str,a", "\\gvar,str,b", "\\svar,int,pic", "\\var,int,ResultInt", "\\var,int,"}) {
    thread->ExecuteLine(statement);
    EXPECT_TRUE(TakeErrors().empty()) << statement;
  }
  // The first declaration wins: a keeps its integer type although str was asked for.
  EXPECT_EQ(Find(*thread, vsLocal, "a")->Storage()->ValueType, svtInteger);
  // b is visible as a local, so no game variable of that name appears.
  EXPECT_EQ(Find(*thread, vsGame, "b"), nullptr);
}

// A type word that names no object type would leave elements with no
// object behind them, which no save could write and no load read back: such
// a declaration declares nothing and logs each reference, and the game
// still saves and stages.
TEST_F(VariableStatements, AnUnknownObjectTypeDeclaresNothing) {
  // A game is saved while its script runs: the reader's place names it.
  Load("jumps.s");
  // With "in" as the type word, "str" and "w" are two names and log two errors; g[2] is one name
  // and logs one error for its two elements, so the count follows names, not elements.
  for (const auto& [statement, scope, name, references] :
       {std::tuple{"\\var,in,str,w", vsLocal, "w", 2u}, std::tuple{"\\gvar,nosuchtype,g[2]", vsGame, "g", 1u}}) {
    thread->ExecuteLine(statement);
    const TStrings errors = TakeErrors();
    EXPECT_EQ(errors.size(), references) << statement;
    for (const std::string& error : errors)
      EXPECT_NE(error.find(calc_texts::kObjectCreateFailed), std::string::npos) << error;
    EXPECT_EQ(Find(*thread, scope, name), nullptr) << statement;
  }
  // w was never declared, yet the game must still write and stage below.
  thread->ExecuteLine("\\cal,w=\"t\"");
  TMemoryStream stream;
  ASSERT_TRUE(WriteGameStream(*thread, stream));
  // Staging reads a fresh stream made from the written bytes.
  EXPECT_TRUE(StageGameStream(*thread, std::make_unique<TMemoryStream>(stream.Bytes())));
}

TEST_F(VariableStatements, DeleteRemovesWhatMayGoAndInitResets) {
  thread->ExecuteLine("\\gvar,img,pic");
  thread->ExecuteLine("\\gvar,int,n[2]");
  thread->ExecuteLine("\\cal,n[1]=5");
  // \init puts n[1] back from 5 to 0.
  thread->ExecuteLine("\\init,n");
  EXPECT_EQ(Int("n", 1), 0);
  const int32_t objects = thread->Parts().ObjectManager->Count();
  // Four names at once: two removable, one system name that stays, one unknown; none of them logs
  // an error.
  thread->ExecuteLine("\\del,pic,n,sys,nothing");
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Find(*thread, vsGame, "pic"), nullptr);
  EXPECT_EQ(Find(*thread, vsGame, "n"), nullptr);
  EXPECT_NE(Find(*thread, vsGame, "sys"), nullptr);  // not removable
  // Only pic's single image object is released, so the manager holds one object fewer.
  EXPECT_EQ(thread->Parts().ObjectManager->Count(), objects - 1);
  // Unlike \del, \init on an unknown name logs an error.
  thread->ExecuteLine("\\init,nothing");
  EXPECT_FALSE(TakeErrors().empty());
}

TEST_F(VariableStatements, VexsTellsTheScopeANameIsSeenIn) {
  thread->ExecuteLine("\\svar,int,sv");
  thread->ExecuteLine("\\gvar,int,gv");
  thread->ExecuteLine("\\var,int,lv");
  const struct {
    const char* statement;
    int32_t scope;
  } cases[] = {{"\\vexs,sv", 1},   {"\\vexs,gv", 2},    {"\\vexs,lv", 3},
               {"\\vexs,none", 0}, {"\\vexs,gv[3]", 2}, {"\\vexs,ResultInt", 2}};
  for (const auto& c : cases) {
    thread->ExecuteLine(c.statement);
    EXPECT_EQ(Int("ResultInt"), c.scope) << c.statement;
  }
}

TEST_F(VariableStatements, FexsAndLexsFindFilesAndLabels) {
  Load("jumps.s");
  thread->ExecuteLine("\\gvar,str,f");
  const struct {
    const char* file;
    int32_t found;
    const char* path;
  } files[] = {{"far.s", 1, "control\\far.s"}, {"control\\if.s", 1, "control\\if.s"}, {"none.s", 0, ""}};
  for (const auto& c : files) {
    // \fexs reads its argument as an expression, so the file name is passed through the text
    // variable f.
    thread->Results().SetStrVariable("f", 0, c.file);
    thread->ExecuteLine("\\fexs,f");
    EXPECT_EQ(Int("ResultInt"), c.found) << c.file;
    EXPECT_EQ(Str("ResultStr"), c.path) << c.file;
  }
  // Label names match in any case, so "@@SKIP" finds the @@skip label of jumps.s.
  for (const auto& [statement, found] : std::vector<std::pair<const char*, int32_t>>{
           {"\\lexs,@@skip", 1}, {"\\lexs,@@SKIP", 1}, {"\\lexs,@@none", 0}}) {
    thread->ExecuteLine(statement);
    EXPECT_EQ(Int("ResultInt"), found) << statement;
  }
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(VariableStatements, SwapExchangesValuesOfOneType) {
  thread->ExecuteLine("\\gvar,int,i1,i2");
  thread->ExecuteLine("\\gvar,str,s1,s2");
  thread->ExecuteLine("\\gvar,img,p1,p2");
  thread->ExecuteLine("\\cal,i1=1,i2=2,s1=\"a\",s2=\"b\"");
  thread->ExecuteLine("\\swap,i1,i2");
  thread->ExecuteLine("\\swap,s1,s2");
  EXPECT_EQ(Int("i1"), 2);
  EXPECT_EQ(Int("i2"), 1);
  EXPECT_EQ(Str("s1"), "b");
  EXPECT_EQ(Str("s2"), "a");

  auto* p1 = static_cast<TKivObjectDataImage*>(thread->Parts().ObjectManager->FindByName("0_p1,0"));
  auto* p2 = static_cast<TKivObjectDataImage*>(thread->Parts().ObjectManager->FindByName("0_p2,0"));
  // Image variables exchange what their objects show: the widget p1 showed before the swap is
  // afterwards shown by p2.
  TImageLib* shownByP1 = p1->Widget();
  thread->ExecuteLine("\\swap,p1,p2");
  EXPECT_EQ(p2->Widget(), shownByP1);
  EXPECT_TRUE(TakeErrors().empty());

  // Mixed types log an error naming the first variable and exchange nothing, as i1 still holding 2
  // shows.
  thread->ExecuteLine("\\swap,i1,s1");
  EXPECT_EQ(TakeErrors(), TStrings{std::string(general_texts::kSwapTypesDiffer) + "i1"});
  // The error names both operands joined by "/".
  thread->ExecuteLine("\\swap,sys,dat");  // objects with nothing to exchange
  EXPECT_EQ(TakeErrors(), TStrings{std::string(general_texts::kSwapObjectsFailed) + "sys/dat"});
  EXPECT_EQ(Int("i1"), 2);
}

TEST_F(VariableStatements, ScpSetsScopeNamesFromObjectsAndTexts) {
  thread->ExecuteLine("\\gvar,img,obj1");
  TScriptRoutine& routine = *thread->CurrentRoutine();
  // A stale name in slot 5 shows that slots past the arguments are cleared.
  routine.ScopeNames[5] = "old";
  // Argument 1 is an object variable and stores its object name, the number 5 is no object and
  // leaves slot 1 empty with an error, and a text is stored as written.
  thread->ExecuteLine("\\scp,obj1,5,\"named\"");
  EXPECT_EQ(TakeErrors(), TStrings{std::string(general_texts::kScopeNotObject) + "5"});
  EXPECT_EQ(routine.ScopeNames[0], "0_obj1,0");
  EXPECT_EQ(routine.ScopeNames[1], "");
  EXPECT_EQ(routine.ScopeNames[2], "named");
  EXPECT_EQ(routine.ScopeNames[5], "");

  // Seventeen arguments: the routine holds sixteen names.
  std::string many = "\\scp";
  for (int i = 1; i <= 17; ++i) many += ",\"o" + std::to_string(i) + "\"";
  thread->ExecuteLine(many);
  // The sixteenth text fills the last slot and the seventeenth is dropped without an error.
  EXPECT_EQ(routine.ScopeNames[15], "o16");
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(VariableStatements, FobjGivesTheObjectNameAVariableHolds) {
  const struct {
    const char* statement;
    const char* name;
  } cases[] = {{"\\fobj,\"sys\"", "0_sys,0"}, {"\\fobj,\"snd[0]\"", "0_snd,0"}, {"\\fobj,\"_lkSkip\"", ""}};
  for (const auto& c : cases) {
    // Setting ResultObj to "stale" first shows that an empty result still overwrites it.
    thread->Results().SetObjVariable("ResultObj", 0, "stale");
    thread->ExecuteLine(c.statement);
    EXPECT_EQ(Str("ResultObj"), c.name) << c.statement;
  }
}

TEST_F(VariableStatements, ThrdLeavesRequestsForTheEngine) {
  const struct {
    const char* statement;
    uint8_t request;
    const char* label;
  } cases[] = {{"\\thrd,1,@@sys", srEnterSystemThread, "@@sys"},
               {"\\thrd,0", srLeaveSystemThread, ""},
               {"\\thrd,2,@@x", srNone, "@@x"}};
  for (const auto& c : cases) {
    // The code is cleared first, so each row shows only its own request.
    thread->Requests().Code = srNone;
    thread->ExecuteLine(c.statement);
    EXPECT_EQ(thread->Requests().Code, c.request) << c.statement;
    EXPECT_EQ(thread->Requests().Label, c.label) << c.statement;
  }
}

TEST_F(VariableStatements, DebugStatementsAreAcceptedAndDoNothing) {
  for (const char* statement : {"\\dout,1", "\\dbrk", "\\ddlg,\"x\""}) {
    thread->ExecuteLine(statement);
    EXPECT_TRUE(TakeErrors().empty()) << statement;
  }
}

TEST_F(VariableStatements, AChildThreadWorksOnItsParentsVariables) {
  TControlThread child("SystemThread");
  // The game thread is given as the child's parent.
  ASSERT_TRUE(child.Setup({}, thread.get()));
  thread->ExecuteLine("\\gvar,int,pg");
  thread->ExecuteLine("\\cal,pg=5");
  child.ExecuteLine("\\gvar,int,cg");
  // The parent evaluates pg*2, 5*2=10, and the result goes into the child's cg.
  child.ExecuteLine("\\vget,cg,pg*2");  // evaluated by the parent
  // The child's own game table never gains pg.
  EXPECT_EQ(child.Parts().Evaluator->GameTable()->IndexOf("pg", 0), -1);
  // The child evaluates cg+1, 10+1=11, and the result goes into the parent's pg.
  child.ExecuteLine("\\vset,pg,cg+1");  // evaluated by the child
  EXPECT_EQ(Int("pg"), 11);
  TReturnValue value;
  child.Control().Evaluate("cg", value);
  EXPECT_EQ(value.IntValue, 10);

  // With the parent-objects flag the declarations and questions go to the
  // parent; the arguments are still the child's.
  child.ExecuteLine("\\srct,1");
  child.ExecuteLine("\\var,int,pl");
  child.ExecuteLine("\\gvar,int,pp");
  EXPECT_NE(Find(*thread, vsLocal, "pl"), nullptr);
  EXPECT_NE(Find(*thread, vsGame, "pp"), nullptr);
  // The child's game table does not get pp.
  EXPECT_EQ(Find(child, vsGame, "pp"), nullptr);
  child.ExecuteLine("\\vexs,cg");
  // The answer lands in the child's ResultInt although the parent answered it.
  child.Control().Evaluate("ResultInt[0]", value);
  EXPECT_EQ(value.IntValue, 0);  // the parent does not know it
  child.ExecuteLine("\\srct,0");
  child.ExecuteLine("\\vexs,cg");
  child.Control().Evaluate("ResultInt[0]", value);
  // Without the flag the child answers itself: cg is one of its game variables, scope 2.
  EXPECT_EQ(value.IntValue, 2);
  EXPECT_TRUE(TakeErrors().empty());

  // A thread without a parent is its own target.
  thread->ExecuteLine("\\srct,1");
  // With no parent the flag changes nothing: the declaration stays in the thread's own table.
  thread->ExecuteLine("\\gvar,int,own");
  EXPECT_NE(Find(*thread, vsGame, "own"), nullptr);
}

}  // namespace
}  // namespace kiv::test
