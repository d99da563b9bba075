#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "support/TempDir.h"

namespace kiv::platform {
namespace {
namespace fs = std::filesystem;

// Each test plays in a fresh program folder; the previous folder (and the
// current folder it made) come back afterwards.
// Runs a write in a child process that may write no file larger than 1000
// bytes, so a larger write fails half way; the write must report failure.
template <class TWrite>
void ExpectFailsBeyondTheFileLimit(TWrite write) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(write() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as done";
}

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    oldFolder_ = ProgramFolder();
    oldCurrent_ = fs::current_path();
    SetProgramFolder(dir_.Path());
  }
  void TearDown() override {
    SetProgramFolder(oldFolder_);
    fs::current_path(oldCurrent_);
  }
  fs::path Disk(const std::string& relative) const { return dir_.Path() / relative; }
  std::vector<std::string> FolderNames(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Path() / relative))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TTempDir dir_;
  fs::path oldFolder_, oldCurrent_;
};

TEST_F(GameFiles, SettingTheProgramFolderMakesItCurrent) {
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_.Path()));
  EXPECT_EQ(ProgramFolder(), dir_.Path());
  EXPECT_TRUE(ExecutableFolder().is_absolute());
}

TEST_F(GameFiles, MatchesEveryComponentWithoutRegardToCase) {
  dir_.Write("GameData/System/Config.TXT", "cfg");
  struct {
    const char* game;
    const char* disk;
  } cases[] = {
      {"GameData\\System\\Config.TXT", "GameData/System/Config.TXT"},
      {"gamedata\\SYSTEM\\config.txt", "GameData/System/Config.TXT"},
      {"GAMEDATA/system/CONFIG.txt", "GameData/System/Config.TXT"},
      {"GameData\\\\System\\", "GameData/System"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapGamePath(c.game), Disk(c.disk)) << c.game;
  std::string bytes;
  EXPECT_TRUE(ReadGameFile("gamedata\\system\\CONFIG.TXT", bytes));
  EXPECT_EQ(bytes, "cfg");
  EXPECT_TRUE(GameFileExists("GAMEDATA\\SYSTEM\\CONFIG.TXT"));
  EXPECT_FALSE(GameFileExists("gamedata\\system"));
  EXPECT_TRUE(GameFolderExists("gamedata\\system"));
  EXPECT_FALSE(GameFolderExists("gamedata\\system\\config.txt"));
}

TEST_F(GameFiles, PrefersTheExactNameAmongNamesThatDifferOnlyInCase) {
  dir_.Write("a.txt", "lower");
  dir_.Write("A.txt", "upper");
  EXPECT_EQ(MapGamePath("a.txt"), Disk("a.txt"));
  EXPECT_EQ(MapGamePath("A.txt"), Disk("A.txt"));
  // Neither is exact: the first in name order, every time.
  EXPECT_EQ(MapGamePath("A.TXT"), Disk("A.txt"));
  // Of two folders that differ in case, the one holding the rest wins.
  dir_.Write("Data/one.txt", "1");
  dir_.Write("DATA/two.txt", "2");
  EXPECT_EQ(MapGamePath("data\\two.txt"), Disk("DATA/two.txt"));
  EXPECT_EQ(MapGamePath("data\\one.txt"), Disk("Data/one.txt"));
  EXPECT_EQ(MapGamePath("data\\three.txt"), Disk("DATA/three.txt"));
}

TEST_F(GameFiles, ConvertsShiftJisNamesAndKeepsTrailBytesInsideCharacters) {
  // 表示/ソース.txt: both 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the byte
  // of "\", which must not split the name.
  dir_.Write("表示/ソース.txt", "src");
  const std::string folder = "\x95\x5C\x8E\xA6";
  const std::string file = "\x83\x5C\x81\x5B\x83\x58";
  EXPECT_EQ(MapGamePath(folder + "\\" + file + ".TXT"), Disk("表示/ソース.txt"));
  std::string bytes;
  EXPECT_TRUE(ReadGameFile(folder + "\\" + file + ".txt", bytes));
  EXPECT_EQ(bytes, "src");

  // Letters beside two-byte characters still fold; a missing name is
  // converted as written.
  dir_.Write("表A.txt", "mixed");
  EXPECT_EQ(MapGamePath("\x95\x5C"
                        "a.TXT"),
            Disk("表A.txt"));
  EXPECT_EQ(MapGamePath("\x83\x5C\\new.txt"), Disk("ソ/new.txt"));
  // Half-width katakana ｱ (0xB1) is one byte, not a lead byte.
  EXPECT_EQ(MapGamePath("\xB1\\x"), Disk("ｱ/x"));
}

TEST_F(GameFiles, RemovesDotDotAsTextAndNeverLeavesTheBase) {
  struct {
    const char* game;
    const char* disk;
  } cases[] = {
      {"a\\..\\b.txt", "b.txt"},
      {"..\\..\\etc\\passwd", "etc/passwd"},
      {"a\\b\\..\\..\\..\\c", "c"},
      {"a\\.\\b\\.", "a/b"},
      {"..", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MapGamePath(c.game), *c.disk ? Disk(c.disk) : dir_.Path()) << c.game;
  EXPECT_EQ(MapGamePath("/a/../../b"), fs::path("/b"));
}

TEST_F(GameFiles, KeepsAbsolutePathsAbsolute) {
  dir_.Write("Abs.txt", "x");
  std::string absolute = (dir_.Path() / "abs.TXT").string();
  EXPECT_EQ(MapGamePath(absolute), Disk("Abs.txt"));
  EXPECT_EQ(MapGamePath("C:\\NoSuchFolderHere\\x"), fs::path("/NoSuchFolderHere/x"));
}

TEST_F(GameFiles, MissingFoldersAreTakenAsWritten) {
  fs::create_directory(Disk("Save"));
  EXPECT_EQ(MapGamePath("NoSuch\\Sub\\File.TXT"), Disk("NoSuch/Sub/File.TXT"));
  EXPECT_EQ(MapGamePath("SAVE\\New\\x.txt"), Disk("Save/New/x.txt"));

  std::string bytes = "stale";
  EXPECT_FALSE(ReadGameFile("NoSuch\\Sub\\File.txt", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ResolveGamePath("NoSuch\\Sub").has_value());
  EXPECT_FALSE(WriteGameFile("NoSuch\\Sub\\File.txt", "x"));
  EXPECT_FALSE(WriteGameFileAtomic("NoSuch\\Sub\\File.txt", "x"));

  EXPECT_TRUE(CreateGameFolders("SAVE\\New\\Deeper"));
  EXPECT_TRUE(fs::is_directory(Disk("Save/New/Deeper")));
  EXPECT_TRUE(WriteGameFile("save\\new\\deeper\\F.txt", "y"));
  EXPECT_EQ(dir_.Read("Save/New/Deeper/F.txt"), "y");
  EXPECT_EQ(ResolveGamePath("save\\NEW"), Disk("Save/New"));
}

TEST_F(GameFiles, SeesFilesMadeBehindTheCache) {
  dir_.Write("Data/one.txt", "1");
  EXPECT_EQ(MapGamePath("data\\ONE.txt"), Disk("Data/one.txt"));  // folder now cached
  dir_.Write("Data/Two.txt", "2");
  // Its exact name is found at once; another spelling after a flush at the
  // latest (the folder's change time may not have moved yet).
  EXPECT_TRUE(GameFileExists("data\\Two.txt"));
  dir_.Write("Data/Three.txt", "3");
  FlushPathCache();
  EXPECT_TRUE(GameFileExists("data\\THREE.TXT"));
  // The engine's own writes need no flush.
  EXPECT_TRUE(WriteGameFile("data\\Four.txt", "4"));
  EXPECT_EQ(MapGamePath("DATA\\FOUR.TXT"), Disk("Data/Four.txt"));
}

TEST_F(GameFiles, ALookupMemoAnswersRepeatedQuestionsUntilAFlush) {
  dir_.Write("Data/one.txt", "1");
  {
    TGameFileLookupMemo memo;
    EXPECT_TRUE(GameFileExists("data\\one.txt"));
    EXPECT_FALSE(GameFileExists("data\\two.txt"));
    fs::remove(Disk("Data/one.txt"));
    dir_.Write("Data/two.txt", "2");
    // What was asked is answered as it was; a new question asks the disk.
    EXPECT_TRUE(GameFileExists("data\\one.txt"));
    EXPECT_FALSE(GameFileExists("data\\two.txt"));
    EXPECT_TRUE(GameFileExists("DATA\\TWO.TXT"));
    {
      TGameFileLookupMemo inner;  // shares the outer memory, and leaves it
      EXPECT_TRUE(GameFileExists("data\\one.txt"));
    }
    EXPECT_TRUE(GameFileExists("data\\one.txt"));
    // Another thread asks the disk.
    bool elsewhere = true;
    std::thread([&] { elsewhere = GameFileExists("data\\one.txt"); }).join();
    EXPECT_FALSE(elsewhere);
    // The engine's own writes flush what the memo holds.
    FlushPathCache();
    EXPECT_FALSE(GameFileExists("data\\one.txt"));
    EXPECT_TRUE(GameFileExists("data\\two.txt"));
    dir_.Write("Data/one.txt", "1");
    EXPECT_TRUE(WriteGameFile("data\\three.txt", "3"));
    EXPECT_TRUE(GameFileExists("data\\one.txt"));
  }
  // Without a memo every question goes to the disk.
  fs::remove(Disk("Data/one.txt"));
  EXPECT_FALSE(GameFileExists("data\\one.txt"));
}

// A folder's names read once grant every name a lookup would find (in any
// case, in each folder the path may resolve to) and deny only names that
// are not there.
TEST_F(GameFiles, AFoldersNamesReadOnceGrantWhatALookupWouldFind) {
  dir_.Write("Save/Data1.svd", "1");
  dir_.Write("SAVE/data2.SVD", "2");
  dir_.Write("Save/Sub/inner.svd", "3");
  const TGameFolderNames names("save\\");
  struct {
    const char* name;
    bool granted;
  } cases[] = {
      {"Data1.svd", true}, {"DATA1.SVD", true}, {"data2.svd", true}, {"Sub", true},
      {"Data3.svd", false}, {"inner.svd", false}, {"", false}, {"Data1.sv", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names.MayHold(c.name), c.granted) << c.name;
    if (!c.granted && *c.name) { EXPECT_FALSE(GameFileExists(std::string("save\\") + c.name)) << c.name; }
  }
  EXPECT_TRUE(GameFileExists("save\\data2.svd"));
  // A missing folder holds nothing; the program folder itself is a folder.
  EXPECT_FALSE(TGameFolderNames("Missing\\").MayHold("Data1.svd"));
  EXPECT_TRUE(TGameFolderNames("").MayHold("save"));
  // Shift-JIS names are matched as the disk holds them in UTF-8.
  dir_.Write("Save/表示.svd", "4");
  EXPECT_TRUE(TGameFolderNames("Save").MayHold("\x95\x5C\x8E\xA6.SVD"));
}

TEST_F(GameFiles, WritesAppendsAndDeletes) {
  EXPECT_TRUE(AppendGameFile("log.txt", "a"));
  EXPECT_TRUE(AppendGameFile("LOG.TXT", "b"));
  EXPECT_EQ(dir_.Read("log.txt"), "ab");
  EXPECT_TRUE(WriteGameFile("Log.txt", "c"));
  EXPECT_EQ(dir_.Read("log.txt"), "c");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"log.txt"});

  std::string empty(0, '\0');
  EXPECT_TRUE(WriteGameFile("empty.bin", empty));
  std::string bytes = "x";
  EXPECT_TRUE(ReadGameFile("EMPTY.BIN", bytes));
  EXPECT_TRUE(bytes.empty());

  EXPECT_TRUE(DeleteGameFile("LOG.txt"));
  EXPECT_FALSE(GameFileExists("log.txt"));
  EXPECT_FALSE(DeleteGameFile("log.txt"));

  fs::create_directory(Disk("Folder"));
  EXPECT_FALSE(DeleteGameFile("folder"));
  EXPECT_FALSE(ReadGameFile("folder", bytes));
  EXPECT_FALSE(WriteGameFile("folder", "x"));
  EXPECT_FALSE(WriteGameFileAtomic("folder", "x"));
  EXPECT_TRUE(fs::is_directory(Disk("Folder")));
}

TEST_F(GameFiles, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  EXPECT_TRUE(WriteGameFileAtomic("SaveData.dat", std::string("new\0file", 8)));
  EXPECT_EQ(dir_.Read("SaveData.dat"), std::string("new\0file", 8));
  fs::permissions(Disk("SaveData.dat"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(WriteGameFileAtomic("savedata.DAT", "second"));
  EXPECT_EQ(dir_.Read("SaveData.dat"), "second");
  EXPECT_EQ(fs::status(Disk("SaveData.dat")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"SaveData.dat"});
}

TEST_F(GameFiles, AtomicWriteThatFailsLeavesTheOldFileWhole) {
  const std::string old(3000, 'o');
  dir_.Write("Save/config.txt", old);
  // The child process may write no file larger than 1000 bytes, so the
  // write of the new contents fails half way.
  ExpectFailsBeyondTheFileLimit(
      [] { return WriteGameFileAtomic("save\\Config.txt", std::string(5000, 'n')); });
  EXPECT_EQ(dir_.Read("Save/config.txt"), old);
  EXPECT_EQ(FolderNames("Save"), std::vector<std::string>{"config.txt"});
}

TEST_F(GameFiles, WriteKeepingBackupMakesTheReplacedFileTheBackup) {
  // The folder is the caller's to make.
  EXPECT_FALSE(WriteGameFileKeepingBackup("Save\\config.txt", "first"));
  std::filesystem::create_directory(Disk("Save"));
  EXPECT_TRUE(WriteGameFileKeepingBackup("Save\\config.txt", "first"));
  EXPECT_EQ(FolderNames("Save"), std::vector<std::string>{"config.txt"});
  dir_.Write("Save/config.txt.bak", "older");
  FlushPathCache();
  EXPECT_TRUE(WriteGameFileKeepingBackup("save\\CONFIG.txt", "second"));
  EXPECT_EQ(dir_.Read("Save/config.txt"), "second");
  EXPECT_EQ(dir_.Read("Save/config.txt.bak"), "first");
  // A write that fails half way changes neither.
  ExpectFailsBeyondTheFileLimit(
      [] { return WriteGameFileKeepingBackup("save\\config.txt", std::string(5000, 'n')); });
  EXPECT_EQ(dir_.Read("Save/config.txt"), "second");
  EXPECT_EQ(dir_.Read("Save/config.txt.bak"), "first");
  EXPECT_EQ(FolderNames("Save"), (std::vector<std::string>{"config.txt", "config.txt.bak"}));
}

// Files written together: each is replaced on its own, so one that cannot
// be written (a missing folder, a path out of the program folder, a write
// that fails half way) leaves the others written and itself as it was.
TEST_F(GameFiles, FilesWrittenTogetherAreEachReplacedOnTheirOwn) {
  fs::create_directory(Disk("Save"));
  dir_.Write("Save/system.dat", "old system");
  dir_.Write("Save/slot.svd", "old slot");
  FlushPathCache();
  std::vector<TGameFileReplacement> files = {{"Save\\system.dat", "new system", true},
                                             {"Missing\\other.dat", "x"},
                                             {"..\\outside.dat", "x"},
                                             {"save\\SLOT.svd", "new slot"}};
  EXPECT_FALSE(ReplaceGameFiles(files));
  EXPECT_EQ((std::vector<bool>{files[0].Written, files[1].Written, files[2].Written, files[3].Written}),
            (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(dir_.Read("Save/system.dat"), "new system");
  EXPECT_EQ(dir_.Read("Save/system.dat.bak"), "old system");
  EXPECT_EQ(dir_.Read("Save/slot.svd"), "new slot");
  EXPECT_EQ(FolderNames("Save"), (std::vector<std::string>{"slot.svd", "system.dat", "system.dat.bak"}));

  files = {{"Save\\system.dat", "third system", true}, {"Save\\slot.svd", "third slot"}};
  EXPECT_TRUE(ReplaceGameFiles(files));
  EXPECT_EQ(dir_.Read("Save/system.dat.bak"), "new system");
  EXPECT_EQ(dir_.Read("Save/slot.svd"), "third slot");

  // The child process may write no file larger than 1000 bytes: the big
  // one fails half way, the small one is written.
  ExpectFailsBeyondTheFileLimit([] {
    const std::string big(5000, 'n');  // the group holds a view of it
    std::vector<TGameFileReplacement> group = {{"Save\\system.dat", big, true},
                                               {"Save\\slot.svd", "small"}};
    return ReplaceGameFiles(group) || !group[1].Written;
  });
  FlushPathCache();
  EXPECT_EQ(dir_.Read("Save/system.dat"), "third system");
  EXPECT_EQ(dir_.Read("Save/system.dat.bak"), "new system");
  EXPECT_EQ(dir_.Read("Save/slot.svd"), "small");
  EXPECT_EQ(FolderNames("Save"), (std::vector<std::string>{"slot.svd", "system.dat", "system.dat.bak"}));
}

TEST_F(GameFiles, AtomicWriteThroughALinkReplacesTheTarget) {
  dir_.Write("real.txt", "old");
  fs::create_symlink(Disk("real.txt"), Disk("link.txt"));
  EXPECT_TRUE(WriteGameFileAtomic("link.txt", "new"));
  EXPECT_TRUE(fs::is_symlink(Disk("link.txt")));
  EXPECT_EQ(dir_.Read("real.txt"), "new");
}

// The check every file a script writes goes through.
TEST_F(GameFiles, ScriptWritesStayInsideTheProgramFolder) {
  test::TTempDir outside;
  fs::create_directory(Disk("inner"));
  fs::create_directory_symlink(outside.Path(), Disk("inner/away"));
  fs::create_symlink(outside.Path() / "target.txt", Disk("leak.txt"));
  fs::create_directory_symlink(Disk("inner"), Disk("alias"));
  dir_.Write("inner/real.txt", "x");
  fs::create_symlink(Disk("inner/real.txt"), Disk("near.txt"));

  const char* refused[] = {
      "",
      "\\",
      ".",
      "inner\\..",
      "\\abs.txt",
      "/abs.txt",
      "C:\\abs.txt",
      "..\\..\\x",
      "a\\..\\..\\x",
      "inner\\away\\x.txt",      // a folder link that leads out
      "INNER\\AWAY\\new\\x.txt",  // ... also below it, in other letters
      "leak.txt",                 // a file link that leads out
  };
  for (const char* path : refused) EXPECT_FALSE(ScriptMayWrite(path)) << path;

  const char* allowed[] = {
      "a.txt",
      "new\\deeper\\b.txt",  // folders made as the write needs them
      "inner\\..\\c.txt",
      "alias\\d.txt",  // a link that stays inside
      "near.txt",
      "\x83\x5C\\\x95\x5C\x94\x5C.txt",  // ソ\表能.txt: trail bytes 0x5C are no separators
  };
  for (const char* path : allowed) EXPECT_TRUE(ScriptMayWrite(path)) << path;

  ASSERT_TRUE(CreateFoldersOf("new\\deeper\\b.txt"));
  EXPECT_TRUE(fs::is_directory(Disk("new/deeper")));
  ASSERT_TRUE(CreateFoldersOf("\x83\x5C\\\x95\x5C\x94\x5C.txt"));
  EXPECT_TRUE(WriteGameFileAtomic("\x83\x5C\\\x95\x5C\x94\x5C.txt", "sjis"));
  EXPECT_EQ(dir_.Read("ソ/表能.txt"), "sjis");
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// Every writer of this layer refuses a path that links out of the program
// folder, whether the file itself or a folder on its way is the link; the
// files outside stay as they were and nothing new appears there.
TEST_F(GameFiles, NoWriterFollowsALinkOutOfTheProgramFolder) {
  test::TTempDir outside;
  outside.Write("victim.txt", "theirs");
  fs::create_directory_symlink(outside.Path(), Disk("away"));
  fs::create_symlink(outside.Path() / "victim.txt", Disk("leak.txt"));
  fs::create_symlink(outside.Path() / "new.txt", Disk("dangling.txt"));
  dir_.Write("mine.txt", "mine");
  dir_.Write("plain.txt", "plain");
  fs::create_symlink(outside.Path() / "victim.txt", Disk("plain.txt.bak"));

  struct TCase {
    const char* name;
    std::function<bool()> write;
  };
  const TCase cases[] = {
      {"write through a file link", [] { return WriteGameFile("leak.txt", "x"); }},
      {"append through a file link", [] { return AppendGameFile("LEAK.TXT", "x"); }},
      {"atomic write through a file link", [] { return WriteGameFileAtomic("leak.txt", "x"); }},
      {"atomic write through a dangling link", [] { return WriteGameFileAtomic("dangling.txt", "x"); }},
      {"write keeping a backup through a link", [] { return WriteGameFileKeepingBackup("leak.txt", "x"); }},
      {"a backup that is a link", [] { return WriteGameFileKeepingBackup("plain.txt", "x"); }},
      {"write in a linked folder", [] { return WriteGameFile("away\\victim.txt", "x"); }},
      {"new file in a linked folder", [] { return WriteGameFileAtomic("away\\made.txt", "x"); }},
      {"append in a linked folder", [] { return AppendGameFile("away\\made.txt", "x"); }},
      {"rename into a linked folder", [] { return RenameGameFile("mine.txt", "away\\victim.txt"); }},
      {"rename out of a linked folder", [] { return RenameGameFile("away\\victim.txt", "got.txt"); }},
      {"delete in a linked folder", [] { return DeleteGameFile("away\\victim.txt"); }},
      {"folders in a linked folder", [] { return CreateGameFolders("away\\sub"); }},
      {"folders of a file in a linked folder", [] { return CreateFoldersOf("away\\sub\\f.txt"); }},
  };
  for (const TCase& c : cases) EXPECT_FALSE(c.write()) << c.name;

  EXPECT_EQ(outside.Read("victim.txt"), "theirs");
  std::vector<std::string> outsideNames;
  for (const auto& entry : fs::directory_iterator(outside.Path()))
    outsideNames.push_back(entry.path().filename().string());
  EXPECT_EQ(outsideNames, std::vector<std::string>{"victim.txt"});
  EXPECT_EQ(dir_.Read("mine.txt"), "mine");
  EXPECT_EQ(dir_.Read("plain.txt"), "plain");
  EXPECT_TRUE(fs::is_symlink(Disk("leak.txt")));
}

TEST_F(GameFiles, ANameTheDiskCannotHoldIsToldApartFromOneThatLeaves) {
  const std::string longName(300, 'a');
  EXPECT_EQ(CheckGameWrite(longName + ".svd"), TWriteCheck::NameTooLong);
  EXPECT_EQ(CheckGameWrite("SaveData\\" + longName), TWriteCheck::NameTooLong);
  // 150 two-byte characters are 450 bytes on the disk.
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += "\x82\xa0";
  EXPECT_EQ(CheckGameWrite(wide), TWriteCheck::NameTooLong);
  EXPECT_EQ(CheckGameWrite("..\\" + longName), TWriteCheck::Outside);
  EXPECT_EQ(CheckGameWrite(std::string(255, 'b')), TWriteCheck::Allowed);
  EXPECT_FALSE(WriteGameFileAtomic(longName, "x"));
}

// Temporary files of writers that were killed half way are removed; those
// of a writer still at work, and files that only look alike, stay.
TEST_F(GameFiles, StaleTemporariesAreRemovedAtRequest) {
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), live = std::to_string(getpid());
  fs::create_directory(Disk("SaveData"));
  const std::vector<std::string> stale = {".SaveSwap.dat.tmp" + dead + "-0",
                                          ".SaveData1.svd.tmp" + dead + "-12"};
  const std::vector<std::string> kept = {".SaveSwap.dat.tmp" + live + "-0", ".tmp" + dead + "-0",
                                         "SaveSwap.dat.tmp" + dead + "-0",  ".x.tmp" + dead + "-",
                                         ".x.tmp" + dead + "-1a",           "SaveData1.svd"};
  for (const auto& name : stale) dir_.Write("SaveData/" + name, "part");
  for (const auto& name : kept) dir_.Write("SaveData/" + name, "keep");
  dir_.Write(".ERRORLOG.txt.tmp" + dead + "-3", "part");

  RemoveStaleTemporaryFiles("SaveData");
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames("SaveData"), expected);
  RemoveStaleTemporaryFiles("");
  EXPECT_FALSE(fs::exists(Disk(".ERRORLOG.txt.tmp" + dead + "-3")));
}

}  // namespace
}  // namespace kiv::platform
