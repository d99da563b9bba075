// The commands of the "file", "path", "flog" and "slog" objects: the
// key=value file of the game's data, the search folders (with Shift-JIS
// names whose trail byte is 0x5C), and the file-use and read-text logs with
// their stop flags.
#include <gtest/gtest.h>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "objects/ObjectsTexts.h"
#include "objects/input/KivLabelLog.h"
#include "objects/input/KivPath.h"
#include "objects/types/KivObjectDataFile.h"
#include "objects/types/KivObjectDataHolders.h"
#include "sound/support/SoundChannelFixtures.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

class ServiceCommands : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    thread->Services().ReadTextLog = &readText_;
    thread->Services().FileUseLog = &fileUse_;
    Load("replace.s");
  }
  // Runs the statement on the object, which must take it; its errors.
  TStrings Run(TKivObjectDataCustom& object, const std::string& statement) {
    last_ = Command(object, statement);
    EXPECT_TRUE(last_.Taken) << statement;
    return last_.Errors;
  }
  void Ok(TKivObjectDataCustom& object, const std::string& statement) {
    EXPECT_EQ(Run(object, statement), TStrings{}) << statement;
  }
  int32_t IntOf(TKivObjectDataCustom& object, const std::string& statement) {
    Ok(object, statement);
    return last_.Ints.at(0);
  }
  std::string StrOf(TKivObjectDataCustom& object, const std::string& statement) {
    Ok(object, statement);
    return last_.Strs.at(0);
  }

  TLabelLog readText_;
  TLabelLog fileUse_;
  TCommandOutcome last_;
};

// ---- file ----

TEST_F(ServiceCommands, FileReadsValuesAndLines) {
  TMemoryDataFiles files;
  const std::string text = "Volume=5\r\nname=12abc\r\n-7\r\n";
  files.Add("opts.txt", std::vector<uint8_t>(text.begin(), text.end()));
  TKivObjectDataFile file("f");

  EXPECT_EQ(StrOf(file, "?l"), "");
  EXPECT_EQ(IntOf(file, "c"), 0);
  Ok(file, "l,\"OPTS.txt\"");
  EXPECT_EQ(SjisLowerCase(StrOf(file, "?l")), "opts.txt");
  struct TCase {
    const char* statement;
    std::string text;
    int32_t integer;
  };
  const TCase cases[] = {
      {"c", "", 3},
      {"g,\"volume\"", "5", 5},
      {"g,\"NAME\"", "12abc", 0},
      {"g,\"none\"", "", 0},
      {"gl,0", "Volume=5", 0},
      {"gl,2", "-7", -7},
      {"gl,-1", "", 0},
      {"gl,3", "", 0},
  };
  for (const TCase& c : cases) {
    Ok(file, c.statement);
    EXPECT_EQ(last_.Strs.at(0), c.text) << c.statement;
    EXPECT_EQ(last_.Ints.at(0), c.integer) << c.statement;
  }

  // A file that does not load keeps what the object held.
  EXPECT_EQ(Run(file, "l,\"gone.txt\""),
            (TStrings{std::string(input_texts::kFileNotFound) + "gone.txt",
                      std::string(command_texts::kDataLoadFailed) + "gone.txt"}));
  EXPECT_EQ(IntOf(file, "c"), 3);
  Ok(file, "i");
  EXPECT_EQ(IntOf(file, "c"), 0);
  EXPECT_EQ(StrOf(file, "?l"), "");
}

// ---- path ----

TEST_F(ServiceCommands, PathEditsTheSearchFolders) {
  TKivObjectDataPath path("path");
  const TKivPath& folders = *thread->Parts().Path;
  Ok(path, "i");
  Ok(path, "a,\"bg\"");
  Ok(path, "a,\"BG\\\"");
  EXPECT_EQ(folders.Items(), TStrings{"bg\\"});
  Ok(path, "d,\"bg\"");  // no backslash is added: no match
  EXPECT_EQ(folders.Items(), TStrings{"bg\\"});
  Ok(path, "d,\"Bg\\\"");
  EXPECT_EQ(folders.Items(), TStrings{});

  // ソ, 表 and 能 end in the byte 0x5C, which is no backslash of its own.
  Ok(path, "a,\"\x83\x5C\"");
  Ok(path, "a,\"\x95\x5C\\\"");
  Ok(path, "a,\"a\\\x94\x5C\"");
  EXPECT_EQ(folders.Items(), (TStrings{"\x83\x5C\\", "\x95\x5C\\", "a\\\x94\x5C\\"}));
  Ok(path, "d,\"\x83\x5C\"");
  EXPECT_EQ(folders.Items().size(), 3u);
  Ok(path, "d,\"\x83\x5C\\\"");
  EXPECT_EQ(folders.Items(), (TStrings{"\x95\x5C\\", "a\\\x94\x5C\\"}));

  EXPECT_EQ(IntOf(path, "?lk"), 0);
  Ok(path, "lk,1");
  EXPECT_EQ(IntOf(path, "?lk"), 1);
  Ok(path, "lk,2");
  EXPECT_EQ(IntOf(path, "?lk"), 0);
  Ok(path, "lk,1");
  Ok(path, "i");
  EXPECT_EQ(IntOf(path, "?lk"), 0);
  EXPECT_EQ(folders.Items(), TStrings{});
}

// ---- flog ----

TEST_F(ServiceCommands, FileLogPrefixesAreFreedAsTheyWereStored) {
  TKivObjectDataFileLog flog("flog");
  const std::vector<std::string>& slots = thread->LogSwitches().FileUsePrefixes;
  Ok(flog, "a,\"ABCDEFGHIJKLMNOPQRST\"");
  EXPECT_EQ(slots[0], "abcdefghijklmno");  // lower-cased, 15 bytes
  // A two-byte character across the 15th byte is left out whole.
  Ok(flog, "a,\"abcdefghijklmn\x83\x5C\"");
  EXPECT_EQ(slots[1], "abcdefghijklmn");
  Ok(flog, "a,\"Bgm\\\"");
  EXPECT_EQ(slots[2], "bgm\\");

  // "d" finds a prefix by the text it was stored from, in any letter case.
  Ok(flog, "d,\"ABCDEFGHIJKLMNOPQRST\"");
  EXPECT_EQ(slots[0], "");
  Ok(flog, "d,\"BGM\\\"");
  EXPECT_EQ(slots[2], "");
  Ok(flog, "d,\"abcdefghijklmn\x83\x5C\"");
  EXPECT_EQ(slots[1], "");

  // Freed slots are taken again, first free first; 64 at most.
  for (int i = 0; i < 70; ++i) Ok(flog, "a,\"p" + std::to_string(i) + "\"");
  EXPECT_EQ(slots[0], "p0");
  EXPECT_EQ(slots[63], "p63");
  Ok(flog, "d,\"p5\"");
  Ok(flog, "a,\"again\"");
  EXPECT_EQ(slots[5], "again");
  Ok(flog, "lk,1");
  EXPECT_EQ(IntOf(flog, "?lk"), 1);
  Ok(flog, "i");
  EXPECT_EQ(IntOf(flog, "?lk"), 0);
  for (const std::string& slot : slots) EXPECT_EQ(slot, "");
}

TEST_F(ServiceCommands, FileLogCountsUnderItsPrefixes) {
  TKivObjectDataFileLog flog("flog");
  Ok(flog, "a,\"BGM\\\"");
  thread->Parts().Path->OnUsed("sound\\bgm\\a.ogg");
  thread->Parts().Path->OnUsed("sound\\bgm\\a.ogg");
  thread->Parts().Path->OnUsed("system\\bgm\\b.ogg");
  EXPECT_EQ(IntOf(flog, "g,\"SOUND\\BGM\\A.ogg\""), 2);
  EXPECT_EQ(IntOf(flog, "g,\"system\\bgm\\b.ogg\""), -1);

  Ok(flog, "lk,1");
  thread->Parts().Path->OnUsed("sound\\bgm\\a.ogg");
  EXPECT_EQ(IntOf(flog, "g,\"sound\\bgm\\a.ogg\""), 2);
  Ok(flog, "lk,0");

  Ok(flog, "s,\"sound\\bgm\\a.ogg\",16777215");
  thread->Parts().Path->OnUsed("sound\\bgm\\a.ogg");
  EXPECT_EQ(IntOf(flog, "g,\"sound\\bgm\\a.ogg\""), 16777215);
  Ok(flog, "s,\"sound\\bgm\\a.ogg\",1");  // forced: lower than before
  EXPECT_EQ(IntOf(flog, "g,\"sound\\bgm\\a.ogg\""), 1);
  Ok(flog, "cc");
  EXPECT_EQ(IntOf(flog, "g,\"sound\\bgm\\a.ogg\""), -1);
}

// ---- slog ----

TEST_F(ServiceCommands, ReadTextLogAndItsStopFlag) {
  TKivObjectDataSkipLog slog("slog");
  const std::string key = thread->Parts().Reader->CurrentLabelEntry()->Key;
  readText_.Clear();  // what the start of the script logged
  EXPECT_EQ(IntOf(slog, "g,\"" + key + "\""), -1);
  EXPECT_EQ(IntOf(slog, "k"), 0);
  Ok(slog, "s,\"" + key + "\",5");
  EXPECT_EQ(IntOf(slog, "g,\"" + SjisLocaleUpperCase(key) + "\""), 5);
  EXPECT_EQ(IntOf(slog, "k"), 1);
  Ok(slog, "s,\"" + key + "\",0");  // forced down: the line is no longer read
  EXPECT_EQ(IntOf(slog, "k"), 0);
  Ok(slog, "s,\"" + key + "\",5");
  Ok(slog, "cc");
  EXPECT_EQ(IntOf(slog, "k"), 0);
  EXPECT_EQ(readText_.Count(), 0);

  // While stopped the reader's passing records nothing.
  Ok(slog, "lk,1");
  EXPECT_EQ(IntOf(slog, "?lk"), 1);
  thread->Parts().Reader->OnLabelPassed(key, 3);
  EXPECT_EQ(IntOf(slog, "g,\"" + key + "\""), -1);
  Ok(slog, "i");
  EXPECT_EQ(IntOf(slog, "?lk"), 0);
  thread->Parts().Reader->OnLabelPassed(key, 3);
  EXPECT_EQ(IntOf(slog, "g,\"" + key + "\""), 3);
}

TEST_F(ServiceCommands, OtherWordsAreNotTaken) {
  TKivObjectDataFile file("f");
  TKivObjectDataPath path("p");
  TKivObjectDataFileLog flog("fl");
  TKivObjectDataSkipLog slog("sl");
  for (TKivObjectDataCustom* object : std::initializer_list<TKivObjectDataCustom*>{&file, &path, &flog, &slog})
    EXPECT_FALSE(Command(*object, "zz").Taken) << object->Name();
}

}  // namespace
}  // namespace kiv::test
