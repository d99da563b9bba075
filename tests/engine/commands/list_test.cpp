// The "list" object's commands: changes, queries and their errors, name=value
// entries, splitting, assigning, loading a data file and saving to disk
// through the path check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "objects/ObjectsTexts.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataStringList.h"
#include "sound/support/SoundChannelFixtures.h"

namespace kiv::test {
namespace {

using TLines = std::vector<std::string>;

// Every test gets a fresh thread fixture with one string list named "lst" added to it; list_ is
// the pointer AddObject hands back, so Fill and Lines touch the same object the commands act on.
class ListCommands : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    // After a fatal failure in the base SetUp the test body is skipped, so list_ stays null and is
    // never used.
    if (HasFatalFailure()) return;
    list_ = AddObject(std::make_unique<TKivObjectDataStringList>("lst"));
  }
  // Runs the statement, which must be taken; its logged errors.
  std::vector<std::string> Run(const std::string& statement) {
    // The whole outcome is kept in last_ so that later checks can read Ints and Strs of the same
    // statement; Taken is false when the object does not accept the word.
    last_ = Command(*list_, statement);
    EXPECT_TRUE(last_.Taken) << statement;
    return last_.Errors;
  }
  // Comparing with an empty vector, rather than only checking emptiness, makes a failure print the
  // logged errors.
  void Ok(const std::string& statement) { EXPECT_EQ(Run(statement), std::vector<std::string>{}) << statement; }
  // Lines are set directly, without a command, so each case starts from a known list.
  void Fill(const TLines& lines) { list_->Lines = lines; }
  const TLines& Lines() const { return list_->Lines; }

  TKivObjectDataStringList* list_ = nullptr;
  TCommandOutcome last_;
};

TEST_F(ListCommands, ChangesTheEntries) {
  struct TCase {
    TLines before;
    const char* statement;
    TLines after;
  };
  // Worked cases: "aa" at a position equal to the count appends; "v" finds names regardless of
  // case and keeps the name as written ("K" turns "k=1" into "K=5"), and adds "new=5" when no name
  // matches; "c" grows with empty strings, shrinks from the end and empties the list on a negative
  // count; "sw" to a position past the last entry changes nothing; "sort" ignores case and keeps
  // "b" before "B" as they stood.
  const TCase cases[] = {
      {{}, "a,\"x\"", {"x"}},
      {{"a", "b"}, "aa,0,\"x\"", {"x", "a", "b"}},
      {{"a", "b"}, "aa,2,\"x\"", {"a", "b", "x"}},  // before the end: appended
      {{"a", "b"}, "s,1,\"x\"", {"a", "x"}},
      {{"k=1", "j=2"}, "v,\"K\",\"5\"", {"K=5", "j=2"}},
      {{"k=1"}, "v,\"new\",\"5\"", {"k=1", "new=5"}},
      {{"k=1", "j=2"}, "v,\"k\",\"\"", {"j=2"}},  // an empty value removes the entry
      {{"a", "b"}, "d", {"a"}},
      {{}, "d", {}},
      {{"a", "b", "c"}, "dd,1", {"a", "c"}},
      {{"a", "b"}, "dd,2", {"a", "b"}},  // outside: nothing
      {{"a", "b"}, "dd,-1", {"a", "b"}},
      {{"a", "b"}, "c,0", {}},
      {{}, "c,3", {"", "", ""}},
      {{"a", "b", "c"}, "c,1", {"a"}},
      {{"a", "b"}, "c,-4", {}},
      {{"a", "b"}, "i", {}},
      {{"a", "b", "c"}, "sw,0,2", {"c", "b", "a"}},
      {{"a", "b"}, "sw,0,2", {"a", "b"}},
      {{"b", "C", "a", "B"}, "sort", {"a", "b", "B", "C"}},
      {{"x"}, "ad,\",\",\"1, 2,,3\",1,0", {"x", "1", "2", "", "3"}},
      {{}, "ad,\",\",\"a b,c//d,e\",0,1", {"a b", "c"}},
      {{}, "ad,\"/\",\"\x83\x5C/\x95\x5C\"", {"\x83\x5C", "\x95\x5C"}},  // ソ/表
  };
  // Refilling before each case keeps the cases independent of each other.
  for (const TCase& c : cases) {
    Fill(c.before);
    Ok(c.statement);
    EXPECT_EQ(Lines(), c.after) << c.statement;
  }
}

TEST_F(ListCommands, RefusesPositionsOutsideTheList) {
  struct TCase {
    const char* statement;
    std::string error;
  };
  // Each error is the message text followed by the argument as the script wrote it, not its value,
  // as "1+1" shows.
  const std::string set = command_texts::kListSetOutside;
  const TCase cases[] = {
      {"s,5,\"x\"", set + "5"},
      {"s,-1,\"x\"", set + "-1"},
      {"s,1+1,\"x\"", set + "1+1"},  // the argument as written
      {"aa,3,\"x\"", std::string(command_texts::kListInsertOutside) + "3"},
      {"aa,-1,\"x\"", std::string(command_texts::kListInsertOutside) + "-1"},
      {"?s,2", std::string(command_texts::kListGetOutside) + "2"},
      {"?n,-1", std::string(command_texts::kListNameOutside) + "-1"},
  };
  for (const TCase& c : cases) {
    Fill({"a", "b"});
    EXPECT_EQ(Run(c.statement), std::vector<std::string>{c.error}) << c.statement;
    // A refused position leaves the list exactly as it was.
    EXPECT_EQ(Lines(), (TLines{"a", "b"})) << c.statement;
  }
}

TEST_F(ListCommands, CapsTheCountAskedFor) {
  // The largest 32-bit count is capped at 1 << 20 = 1048576 empty lines instead of being refused;
  // "c,1" then shrinks the list back to one.
  Ok("c,2147483647");
  EXPECT_EQ(Lines().size(), size_t{1} << 20);
  Ok("c,1");
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(ListCommands, AnswersQueries) {
  // Queries answer both a number in Ints[0] and a text in Strs[0]; a text that is not wholly a
  // number, such as "12abc", answers 0, and "$1F" reads as hexadecimal 31.
  Fill({"", "12", "name=value", "n=$1F", "9999999999", "k=12abc", "Ab"});
  struct TCase {
    const char* statement;
    int32_t integer;
    std::string text;
  };
  const TCase cases[] = {
      {"?c", 7, ""},
      {"?s,1", 12, "12"},
      {"?s,4", static_cast<int32_t>(9999999999LL & 0xFFFFFFFF), "9999999999"},  // low 32 bits
      {"?s,2", 0, "name=value"},
      {"?n,2", 0, "name"},
      {"?n,1", 0, ""},  // no "=": no name
      {"?v,\"NAME\"", 0, "value"},
      {"?v,\"n\"", 31, "$1F"},
      {"?v,\"k\"", 0, "12abc"},
      {"?v,\"none\"", 0, ""},
      {"idx,\"ab\"", 6, ""},
      {"idx,\"zz\"", -1, ""},
      {"idxn,\"N\"", 3, ""},
      {"idxn,\"zz\"", -1, ""},
      {"txt,\"/\"", 0, "12/name=value/n=$1F/9999999999/k=12abc/Ab"},  // no separator before the empty first entry
  };
  for (const TCase& c : cases) {
    Ok(c.statement);
    // The assertion stops the test before Ints[0] is read from an empty vector.
    ASSERT_FALSE(last_.Ints.empty());
    EXPECT_EQ(last_.Ints[0], c.integer) << c.statement;
    EXPECT_EQ(last_.Strs[0], c.text) << c.statement;
  }
  Fill({});
  // On an empty list "v" adds "k=1", and reading it back gives the text "1" and the number 1.
  Ok("v,\"k\",\"1\"");
  Ok("?v,\"k\"");
  EXPECT_EQ(last_.Strs[0], "1");
  EXPECT_EQ(last_.Ints[0], 1);
}

// Assigning copies lines only from a list found by name regardless of case; a math object or an
// unknown name each log one error with the quoted name and leave the lines untouched, and
// assigning the list to itself keeps them.
TEST_F(ListCommands, AssignsOnlyFromAnotherList) {
  auto* other = AddObject(std::make_unique<TKivObjectDataStringList>("src"));
  other->Lines = {"p", "q"};
  AddObject(std::make_unique<TKivObjectMath>("m"));
  Fill({"old"});
  Ok("asn,\"SRC\"");
  EXPECT_EQ(Lines(), (TLines{"p", "q"}));
  EXPECT_EQ(Run("asn,\"m\""), std::vector<std::string>{std::string(command_texts::kAssignOtherType) + "\"m\""});
  EXPECT_EQ(Run("asn,\"none\""), std::vector<std::string>{std::string(command_texts::kAssignNoObject) + "\"none\""});
  EXPECT_EQ(Lines(), (TLines{"p", "q"}));
  Ok("asn,\"lst\"");
  EXPECT_EQ(Lines(), (TLines{"p", "q"}));
}

TEST_F(ListCommands, LoadsTheLinesOfADataFile) {
  TMemoryDataFiles files;
  // Each of "\r\n", "\n" and "\r" ends a line, "\r\n\r\n" gives one empty line, and the last line
  // needs no ending.
  const std::string text = "one\r\ntwo\nthree\rfour\r\n\r\nlast";
  files.Add("lines.txt", std::vector<uint8_t>(text.begin(), text.end()));
  Fill({"old"});
  Ok("l,\"LINES.txt\"");
  EXPECT_EQ(Lines(), (TLines{"one", "two", "three", "four", "", "last"}));
  // A name that does not resolve is also reported by the path resolver.
  EXPECT_EQ(Run("l,\"missing.txt\""),
            (std::vector<std::string>{std::string(input_texts::kFileNotFound) + "missing.txt",
                                      std::string(command_texts::kDataLoadFailed) + "missing.txt"}));
  // A failed load keeps the six lines loaded before.
  EXPECT_EQ(Lines().size(), 6u);
}

TEST_F(ListCommands, SavesInsideTheProgramFolderAndSaysWhetherItDid) {
  // The second entry is a two-byte character whose second byte is a backslash, and it must be
  // written unchanged.
  Fill({"a", "\x94\x5C"});  // 能
  Ok("stf,\"out\\\x83\x5C\\list.txt\"");  // out\ソ\list.txt, folders made as needed
  EXPECT_EQ(last_.Ints[0], 1);
  // Every line is written with "\r\n" after it, including the last, and Ints[0] is 1 on success.
  EXPECT_EQ(folder.Read("out/ソ/list.txt"), "a\r\n\x94\x5C\r\n");

  TTempDir outside;
  std::filesystem::create_directory_symlink(outside.Path(), folder.Path() / "away");
  // A parent escape, a rooted path, a link inside the folder leading out, and an empty name are
  // each refused with one error and Ints[0] set to 0.
  for (const char* path : {"..\\..\\x.txt", "\\x.txt", "away\\x.txt", ""}) {
    const std::string statement = std::string("stf,\"") + path + "\"";
    EXPECT_EQ(Run(statement), std::vector<std::string>{std::string(file_texts::kWriteOutsideRefused) + path})
        << path;
    EXPECT_EQ(last_.Ints[0], 0) << path;
  }
  // The link target stays empty, so the check happens before anything is written.
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));

  // A write that cannot be done (a folder stands where the file would go).
  std::filesystem::create_directories(folder.Path() / "taken");
  EXPECT_EQ(Run("stf,\"taken\""), std::vector<std::string>{std::string(file_texts::kWriteFailed) + "taken"});
  EXPECT_EQ(last_.Ints[0], 0);
}

}  // namespace
}  // namespace kiv::test
