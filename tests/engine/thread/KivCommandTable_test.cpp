// Command tables: the codes of their words, the lookup, and statements
// dispatched through them: the order of the groups, the table of each
// object's type, declined and unknown commands, and the engine's own tables.
#include "engine/thread/KivCommandTable.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/CalcTestSupport.h"
#include "engine/support/MemoryScriptFiles.h"
#include "engine/support/ScriptThreadFixture.h"
#include "engine/support/TestCommandTable.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataMessage.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

static_assert(CommandCode("\\if") == 0x6669);

TEST(CommandCode, PacksTableWordsAsTheScriptPacksThem) {
  for (const char* word : {"e", "?lkc", "\\IF", "Sret", "\\?Mrd", "a b", "\\\\ab", "\\", "", "toolong",
                           "@@ab", "@@abc", "x\x01y"})
    EXPECT_EQ(CommandCode(word), PackCommand(word)) << word;
}

template <int N>
void Mark(TCommandContext&) {}
constexpr std::array<TCommandHandler, 8> kMarks = {Mark<0>, Mark<1>, Mark<2>, Mark<3>,
                                                   Mark<4>, Mark<5>, Mark<6>, Mark<7>};

constexpr TCommandRow kRows[] = {
    {"e", Mark<1>},
    {"?LKC", Mark<2>},
    {"\\sret", Mark<3>},
};
constexpr TCommandTable kTable = CommandTable<kRows>(Mark<7>);

TEST(CommandTable, FindsTheHandlerOfEachRowAndNoneForOtherCodes) {
  EXPECT_EQ(kTable.Find(PackCommand("\\E")), Mark<1>);
  EXPECT_EQ(kTable.Find(PackCommand("?lkc")), Mark<2>);
  EXPECT_EQ(kTable.Find(PackCommand("SRET")), Mark<3>);
  for (const char* word : {"ee", "?lk", "sre", "", "sretx", "@@e"})
    EXPECT_EQ(kTable.Find(PackCommand(word)), nullptr) << word;
  EXPECT_EQ(kTable.Other(), Mark<7>);

  const TCommandTable empty;
  for (const char* word : {"e", "", "toolong"}) EXPECT_EQ(empty.Find(PackCommand(word)), nullptr);
  EXPECT_EQ(empty.Other(), nullptr);
}

// Enough rows that many share a home slot: each is still found with its own
// handler, and a missing code ends its search at a free slot.
TEST(CommandTable, KeepsCollidingRowsApart) {
  TTestCommandTable table;
  std::vector<std::string> words;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b) words.push_back(std::string{a, b});
  for (size_t i = 0; i < words.size(); ++i) table.Add(words[i], kMarks[i % kMarks.size()]);
  for (size_t i = 0; i < words.size(); ++i)
    ASSERT_EQ(table.Table()->Find(CommandCode(words[i])), kMarks[i % kMarks.size()]) << words[i];
  for (const char* word : {"aaa", "zz0", "a", "", "toolong"})
    EXPECT_EQ(table.Table()->Find(PackCommand(word)), nullptr) << word;
}

// An object type no engine object has, for a table of the test's own.
constexpr uint8_t kFakeType = 200;

class TFakeObject : public TKivObjectDataCustom {
 public:
  explicit TFakeObject(std::string name) : TKivObjectDataCustom(std::move(name), kFakeType, 0) {}
};

// Statements through tables of the test's own: each handler records its
// group (or object) with the statement and takes it when the test says so.
class CommandDispatch : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    taking.clear();
    tables = kEngineCommandTables;
    tables.Block = block.Table();
    tables.Jump = jump.Table();
    tables.LabelLine = label.Table();
    tables.General = general.Table();
    tables.Objects[otImage] = images.Table();
    tables.Objects[kFakeType] = fakes.Table();
    thread->Config().SetCommandTables(&tables);
  }

  static void Note(TCommandContext& context, const std::string& group) {
    auto& thread = static_cast<TRecordingScript&>(context.Thread);
    const std::string name = context.Object ? context.Object->Name() : group;
    thread.calls.push_back({name, context.Args});
    context.Taken = taking.count(group) != 0;
  }
  static void NoteBlock(TCommandContext& context) { Note(context, "block"); }
  static void NoteJump(TCommandContext& context) { Note(context, "jump"); }
  static void NoteLabel(TCommandContext& context) { Note(context, "label"); }
  static void NoteGeneral(TCommandContext& context) { Note(context, "general"); }
  static void NoteImage(TCommandContext& context) { Note(context, "img"); }
  static void NoteFake(TCommandContext& context) { Note(context, "fake"); }

  // The groups whose handlers take what reaches them.
  static inline std::set<std::string> taking;
  TTestCommandTable block, jump, label{NoteLabel}, general, images, fakes;
  TCommandTables tables;
};

TEST_F(CommandDispatch, AStatementGoesThroughTheGroupsInOrderUntilOneTakesIt) {
  for (TTestCommandTable* table : {&block, &jump, &general}) {
    const TCommandHandler note = table == &block ? NoteBlock : table == &jump ? NoteJump : NoteGeneral;
    table->Add("w", note);
    table->Add("@@w", note);
  }
  images.Add("w", NoteImage);
  images.Add("@@w", NoteImage);
  fakes.Add("w", NoteFake);
  fakes.Add("@@w", NoteFake);
  AddObject(std::make_unique<TKivObjectDataImage>("pic"));
  AddObject(std::make_unique<TFakeObject>("fake"));
  Routine().ScopeNames[0] = "pic";
  Routine().ScopeNames[1] = "fake";

  struct TCase {
    std::set<std::string> taking;
    const char* statement;
    TStrings trace;
  };
  const TCase cases[] = {
      {{"block", "jump", "general", "img", "fake"}, "\\w", {"block:\\w"}},
      {{"jump", "general"}, "\\W", {"block:\\W", "jump:\\W"}},
      {{"general"}, "\\w", {"block:\\w", "jump:\\w", "general:\\w"}},
      {{"img", "fake"}, "\\w", {"block:\\w", "jump:\\w", "general:\\w", "pic:\\w", "fake:\\w"}},
      // A label line is offered to the label group after the jumps.
      {{"label", "general"}, "@@w", {"block:@@w", "jump:@@w", "label:@@w"}},
      {{"img", "fake"}, "@@w", {"block:@@w", "jump:@@w", "label:@@w", "general:@@w", "pic:@@w", "fake:@@w"}},
      // Only a label line reaches the label group.
      {{"label", "general"}, "\\w", {"block:\\w", "jump:\\w", "general:\\w"}},
  };
  for (const TCase& c : cases) {
    taking = c.taking;
    thread->calls.clear();
    thread->ExecuteLine(c.statement);
    EXPECT_EQ(thread->Trace(), c.trace) << c.statement;
    TakeErrors();
  }
}

// Most handlers never touch `Taken`: one that runs has taken the statement,
// even after another group declined it.
TEST_F(CommandDispatch, AHandlerThatSaysNothingTakesTheStatement) {
  block.Add("w", NoteBlock);  // declines: "block" is not taking
  jump.Add("w", [](TCommandContext& context) {
    static_cast<TRecordingScript&>(context.Thread).calls.push_back({"quiet", context.Args});
  });
  thread->ExecuteLine("\\w");
  EXPECT_EQ(thread->Trace(), (TStrings{"block:\\w", "quiet:\\w"}));
  EXPECT_TRUE(TakeErrors().empty());
}

// A statement of a line read again is kept with the handler found for it;
// one that declines still passes it on through the rest of the order.
TEST_F(CommandDispatch, AKeptStatementGoesThroughTheGroupsAsTheFirstTime) {
  block.Add("w", NoteBlock);
  jump.Add("w", NoteJump);
  general.Add("w", NoteGeneral);
  TMemoryScriptFiles files;
  files.Add("kept.s", "@@top\r\n\\w\r\n");
  ASSERT_TRUE(thread->Parts().Reader->LoadScript("kept.s", true));
  struct TCase {
    std::set<std::string> taking;
    TStrings trace;
  };
  const TCase cases[] = {
      {{"general"}, {"block:\\w", "jump:\\w", "general:\\w"}},
      {{"jump"}, {"block:\\w", "jump:\\w"}},
      {{"block"}, {"block:\\w"}},
      {{"general"}, {"block:\\w", "jump:\\w", "general:\\w"}},
  };
  // Each case three times: the line read once, then kept, then run kept.
  for (const TCase& c : cases) {
    for (int pass = 0; pass < 3; ++pass) {
      taking = c.taking;
      thread->calls.clear();
      ASSERT_TRUE(thread->Parts().Reader->Seek("@@top", 1, 0));
      Step();
      EXPECT_EQ(thread->Trace(), c.trace) << "pass " << pass;
    }
  }
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(CommandDispatch, EachObjectGetsTheHandlerOfItsOwnType) {
  taking = {"img", "fake"};
  images.Add("put", NoteImage);
  fakes.Add("put", NoteFake);
  fakes.Add("?q", NoteFake);
  static TKivObjectDataCustom* reached = nullptr;
  fakes.Add("who", [](TCommandContext& context) { reached = context.Object; });
  AddObject(std::make_unique<TKivObjectDataImage>("pic"));
  TFakeObject* fake = AddObject(std::make_unique<TFakeObject>("fake"));
  AddObject(std::make_unique<TKivObjectDataMessage>("text"));  // its type has no table
  Routine().ScopeNames = {"pic", "fake", "text"};

  thread->ExecuteLine("\\put,1,\"a,b\"");
  EXPECT_EQ(thread->Trace(), (TStrings{"pic:\\put", "fake:\\put"}));
  EXPECT_EQ(thread->calls[1].args, (TStrings{"\\put", "1", "\"a,b\"", "", "", "", "", "", ""}));
  EXPECT_EQ(TakeErrors(), TStrings{Sjis("未定義の命令：text(msg).\\put,1,\"a,b\"")});

  thread->calls.clear();
  thread->ExecuteLine("\\?Q");
  EXPECT_EQ(thread->Trace(), TStrings{"fake:\\?Q"});
  EXPECT_EQ(TakeErrors(),
            (TStrings{Sjis("未定義の命令：pic(img).\\?Q"), Sjis("未定義の命令：text(msg).\\?Q")}));

  Routine().ScopeNames = {"fake"};
  thread->ExecuteLine("\\who");
  EXPECT_EQ(reached, fake);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(CommandDispatch, ACommandItsHandlerDeclinesIsReportedAsUndefined) {
  fakes.Add("put", NoteFake);  // "fake" is not taking
  AddObject(std::make_unique<TFakeObject>("fake"));
  Routine().ScopeNames = {"fake"};
  thread->ExecuteLine("\\put,1");
  EXPECT_EQ(thread->Trace(), TStrings{"fake:\\put"});
  EXPECT_EQ(TakeErrors(), TStrings{Sjis("未定義の命令：fake(none).\\put,1")});
}

// An object type's chain of tables: the first table that takes a command
// wins; a table whose handler declines passes it on to the next; a command
// no table takes is reported once for the object.
TEST_F(CommandDispatch, AnObjectsCommandGoesAlongItsTypesChainUntilATableTakesIt) {
  // Each records its table's name and takes what the case says.
  static constexpr auto reach = [](TCommandContext& context, const char* table) {
    static_cast<TRecordingScript&>(context.Thread).calls.push_back({table, context.Args});
    context.Taken = taking.count(table) != 0;
  };
  TTestCommandTable first, second, third;
  first.Add("both", [](TCommandContext& c) { reach(c, "first"); });
  first.Add("one", [](TCommandContext& c) { reach(c, "first"); });
  second.Add("both", [](TCommandContext& c) { reach(c, "second"); });
  second.Add("two", [](TCommandContext& c) { reach(c, "second"); });
  third.Add("both", [](TCommandContext& c) { reach(c, "third"); });
  tables.Objects[kFakeType] = {first.Table(), second.Table(), third.Table()};
  AddObject(std::make_unique<TFakeObject>("fake"));
  Routine().ScopeNames = {"fake"};

  struct TCase {
    std::set<std::string> taking;
    const char* statement;
    TStrings reached;  // the tables, in order
    size_t undefined;  // undefined-command reports
  };
  const TCase cases[] = {
      {{"first", "second", "third"}, "\\both", {"first"}, 0},
      {{"second", "third"}, "\\both", {"first", "second"}, 0},
      {{"third"}, "\\both", {"first", "second", "third"}, 0},
      {{}, "\\both", {"first", "second", "third"}, 1},
      {{"first", "second"}, "\\two", {"second"}, 0},
      {{"first", "second"}, "\\one", {"first"}, 0},
      {{}, "\\one", {"first"}, 1},
      {{"first", "second", "third"}, "\\none", {}, 1},
  };
  for (const TCase& c : cases) {
    taking = c.taking;
    thread->calls.clear();
    thread->ExecuteLine(c.statement);
    TStrings reached;
    for (const auto& call : thread->calls) reached.push_back(call.group);
    EXPECT_EQ(reached, c.reached) << c.statement;
    EXPECT_EQ(TakeErrors(), TStrings(c.undefined, Sjis("未定義の命令：fake(none).") + c.statement))
        << c.statement;

    // The command runner of the command tests goes the same way.
    thread->calls.clear();
    TKivObjectDataCustom& fake = *thread->Parts().ObjectManager->FindByName("fake");
    EXPECT_EQ(RunCommand(*thread, fake, c.statement, tables).Taken, c.undefined == 0) << c.statement;
    reached.clear();
    for (const auto& call : thread->calls) reached.push_back(call.group);
    EXPECT_EQ(reached, c.reached) << c.statement;
  }
}

// The argument lists are reused from statement to statement: a statement a
// handler runs gets a list of its own and leaves the handler's alone.
TEST_F(CommandDispatch, AStatementAHandlerRunsLeavesTheHandlersArgumentsAlone) {
  taking = {"general"};
  general.Add("in", NoteGeneral);
  static TStrings after;
  general.Add("out", [](TCommandContext& context) {
    context.Thread.ExecuteLine("\\in,x,y");
    after = context.Args;
  });
  thread->ExecuteLine("\\out,1,2,3");
  EXPECT_EQ(after, (TStrings{"\\out", "1", "2", "3", "", "", "", "", ""}));
  EXPECT_EQ(thread->Trace(), TStrings{"general:\\in"});
}

// The engine's tables as they stand: label lines are taken, a statement no
// group knows goes to the scope objects, whose types have no commands yet.
using EngineCommandTables = TScriptThreadTest;

TEST_F(EngineCommandTables, TakeLabelLinesAndSendTheRestToTheScopeObjects) {
  TKivScript plain("GameThread");
  ASSERT_TRUE(plain.Setup({&window, &sound, &input, nullptr}, nullptr));
  EXPECT_EQ(plain.Config().CommandTables(), &kEngineCommandTables);

  plain.ExecuteLine("@@label");
  EXPECT_TRUE(TakeErrors().empty());
  plain.ExecuteLine("\\put,1");
  EXPECT_EQ(TakeErrors(), TStrings{Sjis("オブジェクトが指定されていません。\\scpで指定してください。")});

  ASSERT_TRUE(plain.Parts().ObjectManager->Add(std::make_unique<TKivObjectDataImage>("pic")));
  plain.CurrentRoutine()->ScopeNames[0] = "pic";
  plain.ExecuteLine("\\put,1");
  EXPECT_EQ(TakeErrors(), TStrings{Sjis("未定義の命令：pic(img).\\put,1")});
}

}  // namespace
}  // namespace kiv::test
