// What a script thread answers its reader and path resolver (read text, file
// uses, the current script's folder) and how it cuts a command text into
// statements.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/ScriptThreadFixture.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/KivLabelLog.h"
#include "objects/input/KivPath.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

class ScriptHooks : public TScriptThreadTest {
 protected:
  // The logs the tests hand the thread are theirs: gone before the thread
  // writes them into the system-data file as it is freed.
  void TearDown() override {
    if (thread) thread->Services().ReadTextLog = thread->Services().FileUseLog = nullptr;
    TScriptThreadTest::TearDown();
  }
  // Each statement that reached a group: its word and first argument.
  TStrings Executed() {
    TStrings executed;
    for (const auto& call : thread->calls) executed.push_back(call.args[0] + "|" + call.args[1]);
    thread->calls.clear();
    return executed;
  }
};

TEST_F(ScriptHooks, CommandTextsAreCutLikeScriptLines) {
  for (const char* word : {"\\go", "\\jmp", "\\sub"}) thread->Route(word, "jump");
  thread->Route("\\msg", "general");
  const struct {
    const char* text;
    TStrings statements;
  } cases[] = {
      {"\\go,@@a,self", {"\\go|@@a"}},
      {"x\\jmp,@@a\\sub,@@b", {"\\jmp|@@a", "\\sub|@@b"}},
      {"\\jmp,\"@@a b\",\"my file.s\"", {"\\jmp|\"@@a b\""}},
      {"\\msg,\"a\\b\" \\go,@@c", {"\\msg|\"a\\b\"", "\\go|@@c"}},
      {"\\sub,{\\go,@@a}", {"\\sub|{\\go,@@a}"}},
      {"  \\go,\t@@a  // \\sub,@@x", {"\\go|@@a"}},
      {"\\go,@@a\r\n\\sub,@@b", {"\\go|@@a", "\\sub|@@b"}},
      {"\\ \\go,@@a\\", {"\\go|@@a"}},
      {"plain text", {}},
  };
  for (const auto& c : cases) {
    thread->ExecuteText(c.text);
    EXPECT_EQ(Executed(), c.statements) << c.text;
  }
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptHooks, FilesUnderARegisteredFolderAreCounted) {
  TLabelLog uses;
  thread->Services().FileUseLog = &uses;
  thread->LogSwitches().FileUsePrefixes[5] = "bg\\";
  thread->Parts().Path->OnUsed("bg\\a.png");
  thread->Parts().Path->OnUsed("BG\\a.png");
  thread->Parts().Path->OnUsed("System\\bg\\b.png");
  thread->Parts().Path->OnUsed("$$$bg\\c.png");
  thread->Parts().Path->OnUsed("se\\d.ogg");
  EXPECT_EQ(uses.GetValue("bg\\a.png"), 2);
  EXPECT_EQ(uses.Count(), 1);
  thread->LogSwitches().FileUseOff = 1;
  thread->Parts().Path->OnUsed("bg\\a.png");
  EXPECT_EQ(uses.GetValue("bg\\a.png"), 2);

  // The path resolver reports every file it resolves for use.
  thread->LogSwitches().FileUseOff = 0;
  thread->LogSwitches().FileUsePrefixes[0] = "thread\\";
  EXPECT_EQ(thread->Parts().Path->ResolveFile("thread\\after.s", true, false), "thread\\after.s");
  EXPECT_EQ(uses.GetValue("thread\\after.s"), 1);
}

TEST_F(ScriptHooks, NewlyReadTextIsLoggedAndEndsSkippingReadText) {
  TLabelLog read;
  thread->Services().ReadTextLog = &read;
  thread->State().Mode = smSkipRead;
  SystemSettings.SkipActive = true;
  thread->Parts().Reader->OnLabelPassed("a.s@@x", 3);
  EXPECT_EQ(read.GetValue("a.s@@x"), 3);
  EXPECT_EQ(thread->State().Mode, smNormal);
  EXPECT_FALSE(SystemSettings.SkipActive);

  // Text read before does not end it.
  thread->State().Mode = smSkipRead;
  thread->Parts().Reader->OnLabelPassed("a.s@@x", 2);
  EXPECT_EQ(thread->State().Mode, smSkipRead);
  thread->LogSwitches().ReadTextOff = 1;
  thread->Parts().Reader->OnLabelPassed("a.s@@x", 9);
  EXPECT_EQ(read.GetValue("a.s@@x"), 3);
  EXPECT_EQ(thread->State().Mode, smSkipRead);

  // The reader reports the lines it passes.
  thread->LogSwitches().ReadTextOff = 0;
  thread->State().Mode = smNormal;
  Load("main_inc.s");
  Step();
  EXPECT_GT(read.Count(), 1);
}

// A line passed again is not asked of the log while the log is known to
// hold it; whatever may have taken it out of the log, it is recorded again.
TEST_F(ScriptHooks, ALineReadAgainIsRecordedOnceMoreWhenTheLogMayHaveLostIt) {
  TLabelLog first;
  TLabelLog second;
  TMemoryStream empty;
  struct TCase {
    const char* name;
    std::function<void()> change;
    TLabelLog* after;  // the log the line is then recorded in
  };
  const TCase cases[] = {
      {"cleared", [&] { first.Clear(); }, &first},
      {"lowered by a forced store", [&] { first.SetValue("a.s@@x", 1, true); }, &first},
      {"loaded (a failed load leaves it empty)", [&] { first.LoadFromStream(empty); }, &first},
      {"another log", [&] { thread->Services().ReadTextLog = &second; }, &second},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    first.Clear();
    second.Clear();
    thread->Services().ReadTextLog = &first;
    thread->Parts().Reader->OnLabelPassed("a.s@@x", 3);
    thread->Parts().Reader->OnLabelPassed("a.s@@x", 2);
    ASSERT_EQ(first.GetValue("a.s@@x"), 3);
    c.change();
    thread->Parts().Reader->OnLabelPassed("a.s@@x", 3);
    EXPECT_EQ(c.after->GetValue("a.s@@x"), 3);
  }

  // Lines passed while recording is off are recorded once it is on again,
  // and more labels than are kept in mind at once are all recorded.
  thread->Services().ReadTextLog = &first;
  thread->LogSwitches().ReadTextOff = 1;
  thread->Parts().Reader->OnLabelPassed("a.s@@y", 5);
  thread->LogSwitches().ReadTextOff = 0;
  thread->Parts().Reader->OnLabelPassed("a.s@@y", 5);
  EXPECT_EQ(first.GetValue("a.s@@y"), 5);
  for (int round = 0; round < 2; ++round)
    for (int label = 0; label < 6; ++label) {
      const std::string key = "a.s@@l" + std::to_string(label);
      thread->Parts().Reader->OnLabelPassed(key, round + 1);
      EXPECT_EQ(first.GetValue(key), round + 1) << key;
    }
}

TEST_F(ScriptHooks, TheCurrentFolderIsTheOneOfTheCurrentLabelsFile) {
  EXPECT_EQ(thread->Parts().Path->OnCurrentFolder(), "");
  ASSERT_TRUE(thread->Parts().Reader->LoadScript("StartUp.s", true));
  ASSERT_TRUE(thread->Parts().Reader->Seek("@@top", 0, 0));
  EXPECT_EQ(thread->Parts().Path->OnCurrentFolder(), "");
  ASSERT_TRUE(thread->Parts().Reader->Seek("@@inner", 0, 0));
  EXPECT_EQ(thread->Parts().Path->OnCurrentFolder(), "lib\\");
  // The path resolver looks there first.
  EXPECT_EQ(thread->Parts().Path->ResolveFile("common.s", false, false), "lib\\common.s");

  EXPECT_TRUE(thread->Parts().Path->OnExists("thread\\after.s"));
  EXPECT_FALSE(thread->Parts().Path->OnExists("thread\\none.s"));
}

}  // namespace
}  // namespace kiv::test
