// The key=value file of the "file" object: keys and lines, loads that fail
// or find nothing, the saved name that reads the file again, and writing
// that stays inside the program folder.
#include "objects/KivFileIO.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"
#include "objects/ObjectsTexts.h"
#include "platform/chosen_files.h"
#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

class KeyValueFile : public ::testing::Test {
 protected:
  // Points the program folder at a temporary folder and empties the error log and ErrorPending;
  // TearDown does the same and then restores the folder, so the tests do not affect one another.
  void SetUp() override {
    savedFolder_ = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    ClearErrorLog();
    ErrorPending = false;
  }
  void TearDown() override {
    ClearErrorLog();
    ErrorPending = false;
    platform::SetProgramFolder(savedFolder_);
  }

  test::TTempDir folder;
  TFileIOLib file;

 private:
  std::filesystem::path savedFolder_;
};

TEST_F(KeyValueFile, AnswersKeysAndLines) {
  // Lines break at CRLF, LF and a lone CR, so this gives six lines: a=1, B=2=3, c, B=4, an empty
  // line and E=...
  folder.Write("keys.txt", "a=1\r\nB=2=3\nc\rB=4\r\n\r\nE=\x82\xa0");
  ASSERT_TRUE(file.LoadFile("keys.txt"));
  EXPECT_EQ(file.FileName(), ResolveDataFileName("keys.txt"));
  ASSERT_EQ(file.Count(), 6);
  struct {
    const char* key;
    const char* value;
  } keys[] = {{"a", "1"}, {"b", "2=3"}, {"B", "2=3"}, {"c", ""}, {"d", ""}, {"", ""}, {"e", "\x82\xa0"}};
  for (const auto& k : keys) EXPECT_EQ(file.GetValue(k.key), k.value) << "key " << k.key;
  struct {
    int32_t index;
    const char* line;
  } lines[] = {{0, "a=1"}, {2, "c"}, {4, ""}, {5, "E=\x82\xa0"}, {-1, ""}, {6, ""}};
  for (const auto& l : lines) EXPECT_EQ(file.GetLine(l.index), l.line) << "line " << l.index;
}

TEST_F(KeyValueFile, AFailedLoadKeepsThePreviousFile) {
  folder.Write("first.txt", "k=v");
  folder.Write("empty.txt", "");
  ASSERT_TRUE(file.LoadFile("first.txt"));
  // A failed load keeps the lines and the name of the file loaded before.
  EXPECT_FALSE(file.LoadFile("missing.txt"));
  EXPECT_EQ(file.GetValue("k"), "v");
  EXPECT_EQ(file.FileName(), ResolveDataFileName("first.txt"));
  // A file of no bytes is a file of no lines.
  EXPECT_TRUE(file.LoadFile("empty.txt"));
  EXPECT_EQ(file.Count(), 0);
}

TEST_F(KeyValueFile, ASavedGameReadsTheFileAgainAsItIsThen) {
  folder.Write("state.txt", "hp=10");
  ASSERT_TRUE(file.LoadFile("state.txt"));
  TMemoryStream stream;
  // The saved record holds the file's name, so loading it reads the file as it is now and gets
  // hp=3, not 10.
  ASSERT_TRUE(file.SaveToStream(stream));

  folder.Write("state.txt", "hp=3");
  stream.Rewind();
  TFileIOLib loaded;
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.GetValue("hp"), "3");

  // A file that has gone keeps the name and the lines there were.
  std::filesystem::remove(folder.Path() / "state.txt");
  stream.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.GetValue("hp"), "3");
  EXPECT_EQ(loaded.FileName(), file.FileName());

  TMemoryStream cut(stream.Memory(), 3);
  // A record cut to 3 bytes is refused.
  EXPECT_FALSE(loaded.LoadFromStream(cut));
}

TEST_F(KeyValueFile, WritesWhatItReadsBack) {
  folder.Write("save/opts.txt", "Volume=5\r\nname=a b\r\n");
  // Backslashes in the name are taken as folder separators.
  ASSERT_TRUE(file.LoadFile("save\\opts.txt"));
  // A key already present keeps its spelling, so the line stays Volume, while its value is
  // replaced; a new key is added at the end. Every line is written with CRLF.
  file.SetValue("VOLUME", "7=x");
  file.SetValue("new", "1");
  ASSERT_TRUE(file.SaveFile("save\\opts.txt"));
  EXPECT_EQ(folder.Read("save/opts.txt"), "Volume=7=x\r\nname=a b\r\nnew=1\r\n");

  TFileIOLib again;
  ASSERT_TRUE(again.LoadFile("save\\opts.txt"));
  EXPECT_EQ(again.Lines(), file.Lines());
  EXPECT_TRUE(ErrorLogLines().empty());
}

TEST_F(KeyValueFile, RefusesToWriteOutsideTheProgramFolder) {
  file.SetValue("k", "v");
  for (const char* path : {"..\\out.txt", "a\\..\\..\\out.txt", "\\tmp\\out.txt", "/tmp/out.txt",
                           "C:\\out.txt", "a/../../out.txt"}) {
    ClearErrorLog();
    // Each refusal returns false and logs exactly one line: kWriteOutsideRefused followed by the
    // path.
    EXPECT_FALSE(file.SaveFile(path)) << path;
    ASSERT_EQ(ErrorLogLines().size(), 1u) << path;
    EXPECT_NE(ErrorLogLines()[0].find(std::string(file_texts::kWriteOutsideRefused) + path),
              std::string::npos)
        << path;
  }
  // None of the refused paths left a file beside the program folder.
  EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "out.txt"));
  // A ".." that stays inside is a path like any other.
  EXPECT_TRUE(file.SaveFile("a\\..\\in.txt"));
  EXPECT_EQ(folder.Read("in.txt"), "k=v\r\n");
}

TEST_F(KeyValueFile, WritesAFileThePlayerChoseOutsideTheProgramFolder) {
  test::TTempDir elsewhere;
  const std::filesystem::path chosen = elsewhere.Path() / "chosen.txt";
  std::string path = chosen.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  file.SetValue("k", "v");
  // An absolute path outside the folder is refused until RememberChosenFile lists it;
  // ForgetChosenFiles clears the list for the tests that follow.
  EXPECT_FALSE(file.SaveFile(path));
  platform::RememberChosenFile(chosen);
  EXPECT_TRUE(file.SaveFile(path));
  EXPECT_EQ(elsewhere.Read("chosen.txt"), "k=v\r\n");
  platform::ForgetChosenFiles();
}

}  // namespace
}  // namespace kiv
