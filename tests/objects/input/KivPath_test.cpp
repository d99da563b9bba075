// The path resolver: normalising a script's path (with its warnings and
// two-byte characters kept whole), the order in which a file is looked
// for, the search folders and their saved form.
#include "objects/input/KivPath.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "objects/ObjectsTexts.h"
#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

// Shift-JIS characters whose trail byte is 0x5C.
#define SO "\x83\x5c"    // ソ
#define HYOU "\x95\x5c"  // 表
#define NOU "\x94\x5c"   // 能

class PathResolver : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder_ = platform::ProgramFolder();
    platform::SetProgramFolder(folder_.Path());
    ClearErrorLog();
    path.OnExists = [this](const std::string& name) {
      asked.push_back(name);
      return files.count(name) != 0;
    };
    path.OnUsed = [this](const std::string& name) { used.push_back(name); };
    path.OnCurrentFolder = [this] { return current; };
  }
  void TearDown() override {
    ClearErrorLog();
    ErrorPending = false;
    platform::SetProgramFolder(savedFolder_);
  }
  // The messages logged since the last call, without "[ERROR]:".
  std::vector<std::string> TakeErrors() {
    std::vector<std::string> errors;
    for (const std::string& line : ErrorLogLines()) errors.push_back(line.substr(line.find(':') + 1));
    ClearErrorLog();
    ErrorPending = false;
    return errors;
  }

  TKivPath path;
  std::set<std::string> files;
  std::vector<std::string> asked, used;
  std::string current;

 private:
  test::TTempDir folder_;
  std::filesystem::path savedFolder_;
};

TEST_F(PathResolver, NormalisesPathsAndWarnsOfWhatItMends) {
  using namespace input_texts;
  struct TCase {
    const char* text;
    const char* expected;
    std::vector<const char*> warnings;
  };
  const TCase cases[] = {
      {"", "", {}},
      {"a\\b\\..\\c", "a\\c", {}},
      {"a\\..\\..\\b", "..\\b", {}},
      {"..\\a", "..\\a", {}},
      {"a\\b\\..", "a", {}},
      {"a\\\\..\\b", "a\\b", {}},  // ".." steps back over the empty folder
      {"\\a//b", "a\\\\b", {kLeadingBackslash, kSlash}},
      {"a\\\\\\b", "a\\\\b", {kDoubleBackslash}},  // one pass, left to right
      {"a/b/c", "a\\b\\c", {kSlash}},
      // A trail byte 0x5C is no backslash: nothing to mend, nothing split.
      {SO "\\b", SO "\\b", {}},
      {HYOU "\\\\" NOU, HYOU "\\" NOU, {kDoubleBackslash}},
      {"a\\" SO "\\..\\" NOU, "a\\" NOU, {}},
      {SO "\\..\\x", "x", {}},
      {"\\" SO, SO, {kLeadingBackslash}},
      {"\x83", "\x83", {}},  // a lone lead byte at the end
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(path.NormalizePath(c.text, true), c.expected) << c.text;
    std::vector<std::string> expected;
    for (const char* warning : c.warnings) expected.push_back(std::string(warning) + c.text);
    EXPECT_EQ(TakeErrors(), expected) << c.text;
  }
  // A long path keeps all of itself after its leading backslash, two-byte
  // characters included.
  std::string longPath;
  for (int i = 0; i < 100; ++i) longPath += SO "\\";
  EXPECT_EQ(path.NormalizePath("\\" + longPath, false), longPath);

  // Without warn, and when quiet, the same result and nothing logged.
  EXPECT_EQ(path.NormalizePath("\\a//b", false), "a\\\\b");
  path.Quiet = true;
  EXPECT_EQ(path.NormalizePath("\\a//b", true), "a\\\\b");
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PathResolver, LooksInTheScriptsFolderThenTheNameThenTheSearchFolders) {
  current = "scene\\";
  path.AddFolder("bg");
  path.AddFolder("cg");
  struct TCase {
    std::set<std::string> files;
    const char* expected;
  };
  const TCase cases[] = {
      {{"scene\\a.png", "a.png", "bg\\a.png"}, "scene\\a.png"},
      {{"a.png", "bg\\a.png"}, "a.png"},
      {{"cg\\a.png", "bg\\a.png"}, "bg\\a.png"},
      {{"cg\\a.png"}, "cg\\a.png"},
  };
  for (const TCase& c : cases) {
    files = c.files;
    used.clear();
    EXPECT_EQ(path.ResolveFile("a.png", true, true), c.expected);
    EXPECT_EQ(used, std::vector<std::string>{c.expected}) << "the found file is reported as used";
  }
  EXPECT_TRUE(TakeErrors().empty());

  // Each candidate is normalised before it is asked for.
  files = {"bg\\b.png"};
  asked.clear();
  EXPECT_EQ(path.ResolveFile("..\\bg\\b.png", false, true), "bg\\b.png");
  EXPECT_EQ(asked, (std::vector<std::string>{"bg\\b.png"}));
  used.clear();
  EXPECT_EQ(path.ResolveFile("..\\bg\\b.png", false, true), "bg\\b.png");
  EXPECT_TRUE(used.empty()) << "without notify-use";
}

TEST_F(PathResolver, AMissingFileGivesNothingAndAWarningUnlessQuiet) {
  EXPECT_EQ(path.ResolveFile("none.png", true, true), "");
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{std::string(input_texts::kFileNotFound) + "none.png"});
  EXPECT_TRUE(ErrorLogLines().empty());
  EXPECT_EQ(path.ResolveFile("none.png", true, false), "");
  path.Quiet = true;
  EXPECT_EQ(path.ResolveFile("none.png", true, true), "");
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_TRUE(used.empty());

  // No name, or no way to ask: nothing, silently.
  path.Quiet = false;
  EXPECT_EQ(path.ResolveFile("", true, true), "");
  path.OnExists = nullptr;
  EXPECT_EQ(path.ResolveFile("a.png", true, true), "");
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PathResolver, FoldersEndInABackslashAndDoNotRepeat) {
  path.AddFolder("bg");
  path.AddFolder("BG\\");
  path.AddFolder(SO);  // its trail byte is no backslash
  path.AddFolder(SO "\\");
  path.Add("cg\\");
  EXPECT_EQ(path.Items(), (std::vector<std::string>{"bg\\", SO "\\", "cg\\"}));
  EXPECT_EQ(path.IndexOf("CG\\"), 2);
  path.Remove("Cg\\");
  EXPECT_EQ(path.Count(), 2);
}

TEST_F(PathResolver, SavesTheFoldersAndTheLock) {
  path.AddFolder("bg");
  path.AddFolder(SO);
  path.Locked = 1;
  TMemoryStream stream;
  ASSERT_TRUE(path.SaveToStream(stream));
  const std::vector<uint8_t> expected = {2, 0, 0, 0, 3, 0, 'b', 'g', '\\', 3, 0, 0x83, 0x5c, '\\', 1};
  EXPECT_EQ(stream.Bytes(), expected);

  TKivPath loaded;
  loaded.AddFolder("old");
  stream.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.Items(), path.Items());
  EXPECT_EQ(loaded.Locked, 1);
  loaded.Clear();
  EXPECT_EQ(loaded.Locked, 0) << "clearing unlocks";

  // Cut anywhere (the lock byte too): a failure and an empty list.
  for (int64_t size = 0; size < stream.Size(); ++size) {
    TMemoryStream cut(stream.Memory(), size_t(size));
    loaded.AddFolder("x");
    EXPECT_FALSE(loaded.LoadFromStream(cut)) << size;
    EXPECT_EQ(loaded.Count(), 0) << size;
  }
  // Stored repeats are taken as they are.
  TMemoryStream repeats;
  repeats.WriteU32(2);
  WriteWordStringToStream(&repeats, "a\\");
  WriteWordStringToStream(&repeats, "A\\");
  repeats.WriteU8(0);
  repeats.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(repeats));
  EXPECT_EQ(loaded.Count(), 2);
}

}  // namespace
}  // namespace kiv
