#include "foundation/ErrorLogLib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ErrorPending.h"
#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Runs each test with a fresh program folder and an empty log, and puts the
// folders back afterwards.
class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProgramFolder_ = platform::ProgramFolder();
    savedCurrentFolder_ = fs::current_path();
    platform::SetProgramFolder(folder_.Path());
    ClearErrorLog();
    ErrorPending = false;
  }
  void TearDown() override {
    ClearErrorLog();
    ErrorPending = false;
    platform::SetProgramFolder(savedProgramFolder_);
    fs::current_path(savedCurrentFolder_);
  }

  std::string LogFile() const { return folder_.Read("ERRORLOG.txt"); }
  bool LogFileExists() const { return fs::exists(folder_.Path() / "ERRORLOG.txt"); }

  test::TTempDir folder_;
  test::TTempDir elsewhere_;

 private:
  fs::path savedProgramFolder_;
  fs::path savedCurrentFolder_;
};

TEST_F(ErrorLogTest, FirstLineReplacesTheOldFileLaterLinesAppend) {
  folder_.Write("ERRORLOG.txt", "left by an earlier run\r\n");
  fs::current_path(elsewhere_.Path());  // the log goes to the program folder, not here

  LogError("first");
  EXPECT_TRUE(ErrorPending);
  EXPECT_EQ(LogFile(), "[ERROR]:first\r\n");
  LogError("second");
  EXPECT_EQ(LogFile(), "[ERROR]:first\r\n[ERROR]:second\r\n");
  EXPECT_EQ(ErrorLogLines(), (std::vector<std::string>{"[ERROR]:first", "[ERROR]:second"}));
  EXPECT_FALSE(fs::exists(elsewhere_.Path() / "ERRORLOG.txt"));
}

TEST_F(ErrorLogTest, ClearStartsTheFileAfresh) {
  LogError("one");
  LogError("two");
  ClearErrorLog();
  EXPECT_TRUE(ErrorLogLines().empty());
  EXPECT_EQ(LogFile(), "[ERROR]:one\r\n[ERROR]:two\r\n");  // the file waits for the next line
  LogError("three");
  EXPECT_EQ(LogFile(), "[ERROR]:three\r\n");
}

TEST_F(ErrorLogTest, MessagesAreWrittenAsTheyStand) {
  const std::string message = "100%s %d %% \x95\x5C\x8E\xA6";  // 表示, with a "\" as second byte
  LogError(message);
  EXPECT_EQ(LogFile(), "[ERROR]:" + message + "\r\n");
}

TEST_F(ErrorLogTest, ContextLinesDoNotRaiseThePendingFlag) {
  AppendErrorLogLine("");
  AppendErrorLogLine("GameThread start.s(3)");
  EXPECT_FALSE(ErrorPending);
  EXPECT_EQ(LogFile(), "\r\nGameThread start.s(3)\r\n");
}

TEST_F(ErrorLogTest, DeletedFileIsMadeAgainByTheNextLine) {
  LogError("one");
  fs::remove(folder_.Path() / "ERRORLOG.txt");
  LogError("two");
  EXPECT_EQ(LogFile(), "[ERROR]:two\r\n");
  EXPECT_EQ(ErrorLogLines().size(), 2u);
}

TEST_F(ErrorLogTest, UnwritableFileKeepsTheLineInTheList) {
  fs::create_directory(folder_.Path() / "ERRORLOG.txt");  // cannot be opened as a file
  LogError("lost on disk");
  EXPECT_TRUE(ErrorPending);
  EXPECT_EQ(ErrorLogLines(), (std::vector<std::string>{"[ERROR]:lost on disk"}));
  LogError("again");
  EXPECT_EQ(ErrorLogLines().size(), 2u);
  EXPECT_TRUE(fs::is_directory(folder_.Path() / "ERRORLOG.txt"));
}

TEST_F(ErrorLogTest, WithFileWritesOffTheLinesAreKeptInTheListOnly) {
  folder_.Write("ERRORLOG.txt", "left by an earlier run\r\n");
  SetErrorLogFileWrites(false);
  LogError("kept");
  AppendErrorLogLine("context");
  SetErrorLogFileWrites(true);
  EXPECT_TRUE(ErrorPending);
  EXPECT_EQ(ErrorLogLines(), (std::vector<std::string>{"[ERROR]:kept", "context"}));
  EXPECT_EQ(LogFile(), "left by an earlier run\r\n");
  // Turned on again, the file takes the next lines.
  LogError("written");
  EXPECT_EQ(LogFile(), "left by an earlier run\r\n[ERROR]:written\r\n");
}

// A game folder shipped with the log linked to a file of the player's
// home: the script's text must not reach that file.
TEST_F(ErrorLogTest, TheLogIsNotWrittenThroughALinkOutOfTheFolder) {
  elsewhere_.Write("profile", "export PATH=/usr/bin\n");
  fs::create_symlink(elsewhere_.Path() / "profile", folder_.Path() / "ERRORLOG.txt");
  LogError("\nrm -rf ~\n");
  LogError("again");
  EXPECT_EQ(elsewhere_.Read("profile"), "export PATH=/usr/bin\n");
  // The lines stay in the list; the game goes on.
  EXPECT_EQ(ErrorLogLines().size(), 2u);
  EXPECT_TRUE(ErrorPending);
}

// Errors logged under a hold are kept aside: released they are logged as
// usual, dropped they are never logged and ErrorPending stays as it was.
TEST_F(ErrorLogTest, AHoldKeepsErrorsAsideUntilReleasedOrDropped) {
  {
    TErrorLogHold hold;
    LogError("part one");
    {
      TErrorLogHold inner;
      LogError("inner part");
      inner.Drop();
    }
    LogError("part two");
    EXPECT_FALSE(ErrorPending);
    EXPECT_TRUE(ErrorLogLines().empty());
    EXPECT_FALSE(LogFileExists());
    EXPECT_EQ(hold.Held(), (std::vector<std::string>{"part one", "part two"}));
    hold.Drop();
    LogError("after the hold");
  }
  EXPECT_EQ(ErrorLogLines(), std::vector<std::string>{"[ERROR]:after the hold"});
  ClearErrorLog();
  ErrorPending = false;
  {
    TErrorLogHold hold;
    LogError("kept");
  }  // neither released nor dropped: logged at its end
  EXPECT_TRUE(ErrorPending);
  EXPECT_EQ(ErrorLogLines(), std::vector<std::string>{"[ERROR]:kept"});
}

}  // namespace
}  // namespace kiv
