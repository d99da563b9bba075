// The settings record: the readers of the game's and the player's files,
// the writer that keeps the player's file, the voice and font lists, the
// font choice, and saving that survives being killed.
#include "foundation/SystemConfigLib.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/MessageTexts.h"
#include "foundation/uMisc_Stream.h"
#include "platform/files.h"
#include "support/SjisLiteral.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

using test::ToSjis;

// Wraps the bytes of text in a memory stream. An empty string gives an empty stream, which
// WrittenOver uses for a player's file that does not exist yet.
TMemoryStream StreamOf(const std::string& text) {
  return TMemoryStream(text.data(), text.size());
}

// Copies the stream's whole byte buffer, not just what lies after its position, so the text reads
// the same wherever the writer left the stream.
std::string TextOf(const TMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// The user fields written as text.
std::string WrittenOver(const TSystemData& settings, const std::string& old = "") {
  // Starts from the old text rather than an empty stream, so the writer has a file to merge into:
  // the result shows which old lines it kept, rewrote or dropped.
  TMemoryStream stream = StreamOf(old);
  WriteUserSettings(settings, &stream);
  return TextOf(stream);
}

// The leading "\r\n" lets the first line match too, and the trailing "\r\n" stops prefixes
// matching: "FPSLimit=6" is not found in "FPSLimit=60\r\n". A last line with no line break never
// matches.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\r\n" + text).find("\r\n" + line + "\r\n") != std::string::npos;
}

// Each test runs with the program folder pointed at its own empty temporary folder and the global
// SystemSettings reset to start values. The destructor puts the folder back and resets again, so
// no test sees another's settings or files.
class Settings : public ::testing::Test {
 protected:
  // The member dir is built before this body runs, so its path is already valid. In the
  // destructor, dir is destroyed only after the body, so the folder is restored while the
  // temporary folder still exists.
  Settings() {
    previous_ = platform::ProgramFolder();
    platform::SetProgramFolder(dir.Path());
    InitSystemSettings();
  }
  ~Settings() override {
    platform::SetProgramFolder(previous_);
    InitSystemSettings();
  }
  test::TTempDir dir;

 private:
  std::filesystem::path previous_;
};

// Start values differ from key defaults. For example, MessageSpeed starts at 10 here, but a file
// that lacks the key gives 20. DefaultSettings differs from the start record too: it has no "*" in
// actor group 0.
TEST_F(Settings, StartValues) {
  const TSystemData& s = SystemSettings;
  EXPECT_EQ(s.GameTitle, "UnTitled");
  EXPECT_EQ(s.DefaultFont, ToSjis("ＭＳ ゴシック"));
  EXPECT_EQ(s.ThumWidth, 96);
  EXPECT_EQ(s.ScriptFrameSkip, 1);
  EXPECT_EQ(s.MessageSpeed, 10);
  EXPECT_EQ(s.AutoPlayClickTime, 2000);
  EXPECT_EQ(s.ExVolume[0], 0);
  EXPECT_EQ(s.FontAA[0], 0);
  EXPECT_EQ(s.Force43AspectMode, 0);
  EXPECT_EQ(s.ActorVolume[31], 255);
  EXPECT_EQ(s.ActorNames[0], TStringList{"*"});
  EXPECT_TRUE(s.ActorNames[1].empty());
  EXPECT_EQ(DefaultSettings.FPSLimit, 0);
  EXPECT_TRUE(DefaultSettings.ActorNames[0].empty());
}

// What the readers make of one file: the field (as text) after reading it
// into a record that holds the start values.
TEST_F(Settings, ReadingTable) {
  using TField = std::function<std::string(const TSystemData&)>;
  // Turns a pointer to an int field into a getter returning its decimal text, so every integer
  // case compares strings the same way.
  auto number = [](int32_t TSystemData::*field) {
    return TField([field](const TSystemData& s) { return std::to_string(s.*field); });
  };
  // One row: the file's text, which reader to use, the field to look at, and its expected text.
  struct Case {
    const char* what;
    bool game;  // the game's file, else the player's
    std::string text;
    TField field;
    std::string expected;
  };
  // Values the reader cannot use fall back to the key default; for FPSLimit that is 40. Decimal
  // 2147483648 is one past the int range and gives 40. Hex "$100000000" gives 0, and "$FFFFFFFF"
  // gives -1. CodeKey is read as 64 bits and then keeps its low 24 bits: $123456789 gives
  // 0x456789, 4294967297 (2^32+1) gives 1, and -1 gives 0xFFFFFF. QuickSaveCount and the thumbnail
  // sizes are clamped to 1000 and 1024.
  const Case cases[] = {
      // A file with one key: every other key takes its key default, not its
      // start value.
      {"FPSLimit only", false, "FPSLimit=60\r\n", number(&TSystemData::FPSLimit), "60"},
      {"FPSLimit only: MessageSpeed", false, "FPSLimit=60\r\n", number(&TSystemData::MessageSpeed), "20"},
      {"FPSLimit only: ScriptFrameSkip", false, "FPSLimit=60", number(&TSystemData::ScriptFrameSkip), "0"},
      {"FPSLimit only: Force43AspectMode", false, "FPSLimit=60", number(&TSystemData::Force43AspectMode),
       "1"},
      {"FPSLimit only: AutoPlayClickTime", false, "FPSLimit=60", number(&TSystemData::AutoPlayClickTime),
       "3000"},
      {"FPSLimit only: ExVolume", false, "FPSLimit=60",
       [](const TSystemData& s) { return std::to_string(s.ExVolume[12]); }, "255"},
      {"FPSLimit only: Font AA", false, "FPSLimit=60",
       [](const TSystemData& s) { return std::to_string(s.FontAA[7]); }, "1"},
      // Integers.
      {"hexadecimal", false, "CacheSize=$1F", number(&TSystemData::CacheSize), "31"},
      {"hexadecimal, small letters", false, "CacheSize=$ff", number(&TSystemData::CacheSize), "255"},
      {"hexadecimal with all 32 bits", false, "CacheSize=$FFFFFFFF", number(&TSystemData::CacheSize), "-1"},
      {"hexadecimal past 32 bits", false, "CacheSize=$100000000", number(&TSystemData::CacheSize), "0"},
      {"negative", false, "FPSLimit=-5", number(&TSystemData::FPSLimit), "-5"},
      {"plus sign and leading blank", false, "FPSLimit= +7", number(&TSystemData::FPSLimit), "7"},
      {"smallest", false, "Interlace=-2147483648", number(&TSystemData::Interlace), "-2147483648"},
      {"too large", false, "FPSLimit=2147483648", number(&TSystemData::FPSLimit), "40"},
      {"letters after digits", false, "FPSLimit=60fps", number(&TSystemData::FPSLimit), "40"},
      {"blank after digits", false, "FPSLimit=60 ", number(&TSystemData::FPSLimit), "40"},
      {"no digits", false, "FPSLimit=$", number(&TSystemData::FPSLimit), "40"},
      {"empty value", false, "FPSLimit=", number(&TSystemData::FPSLimit), "40"},
      // Keys and lines.
      {"key in other letters", false, "fpslimit=30", number(&TSystemData::FPSLimit), "30"},
      {"the first line wins", false, "FPSLimit=30\nFPSLimit=50", number(&TSystemData::FPSLimit), "30"},
      {"value after the first =", false, "FPSLimit==5", number(&TSystemData::FPSLimit), "40"},
      {"CR alone ends a line", false, "x=1\rFPSLimit=33", number(&TSystemData::FPSLimit), "33"},
      {"blank before = is part of the key", false, "FPSLimit =33", number(&TSystemData::FPSLimit), "40"},
      {"font name none", false, "Font[2].Name=none",
       [](const TSystemData& s) { return "[" + s.FontName[2] + "]"; }, "[]"},
      {"font name", false, "Font[2].Name=IPAGothic", [](const TSystemData& s) { return s.FontName[2]; },
       "IPAGothic"},
      {"style colour", false, "Font[1].StyleColor=$0000FF",
       [](const TSystemData& s) { return std::to_string(s.FontStyleColor[1]); }, "255"},
      // The game's file.
      {"CodeKey default", true, "", number(&TSystemData::CodeKey), "47193"},
      {"CodeKey keeps its low 24 bits", true, "CodeKey=$123456789", number(&TSystemData::CodeKey),
       std::to_string(0x456789)},
      {"CodeKey read as 64 bits", true, "CodeKey=4294967297", number(&TSystemData::CodeKey), "1"},
      {"CodeKey negative", true, "CodeKey=-1", number(&TSystemData::CodeKey), std::to_string(0xFFFFFF)},
      {"CodeKey invalid", true, "CodeKey=key", number(&TSystemData::CodeKey), "47193"},
      {"screen size", true, "ScreenHeight=$300", number(&TSystemData::ScreenHeight), "768"},
      {"screen size default", true, "", number(&TSystemData::ScreenWidth), "800"},
      {"thumbnail default", true, "", number(&TSystemData::ThumWidth), "128"},
      {"quick saves", true, "QuickSaveCount=x", number(&TSystemData::QuickSaveCount), "8"},
      {"flag default true", true, "",
       [](const TSystemData& s) { return std::to_string(s.OldFilePackMBCSMode); }, "1"},
      {"flag false in any case", true, "OldFilePackMBCSMode=fAlSe",
       [](const TSystemData& s) { return std::to_string(s.OldFilePackMBCSMode); }, "0"},
      {"flag that is no flag", true, "ConfigMovie=no",
       [](const TSystemData& s) { return std::to_string(s.ConfigMovie); }, "1"},
      {"window mode forced", true, "ConfigForceWindowMode=TRUE",
       [](const TSystemData& s) { return std::to_string(s.ConfigForceWindowMode); }, "1"},
      {"default font when empty", true, "DefaultFont=", [](const TSystemData& s) { return s.DefaultFont; },
       ToSjis("ＭＳ ゴシック")},
      {"default font", true, "DefaultFont=" + ToSjis("ＭＳ 明朝"),
       [](const TSystemData& s) { return s.DefaultFont; }, ToSjis("ＭＳ 明朝")},
      {"plug-in path and type", true, "DLLObject[3]=plugins\\a.dll, Sprite",
       [](const TSystemData& s) { return s.DLLObjectPath[3] + "|" + s.DLLObjectType[3]; },
       "plugins\\a.dll|Sprite"},
      {"plug-in without a type", true, "DLLObject[15]=b.dll",
       [](const TSystemData& s) { return s.DLLObjectPath[15] + "|" + s.DLLObjectType[15]; }, "b.dll|"},
      {"plug-in with a comment", true, "DLLObject[0]=c.dll,Type // note",
       [](const TSystemData& s) { return s.DLLObjectPath[0] + "|" + s.DLLObjectType[0]; }, "c.dll|Type"},
      // Counts that set how much work a quick save or a save does are capped.
      {"quick saves capped", true, "QuickSaveCount=1000000", number(&TSystemData::QuickSaveCount), "1000"},
      {"quick saves below the cap", true, "QuickSaveCount=1000", number(&TSystemData::QuickSaveCount),
       "1000"},
      {"thumbnail width capped", true, "ThumWidth=2147483647", number(&TSystemData::ThumWidth), "1024"},
      {"thumbnail height capped", true, "ThumHeight=5000", number(&TSystemData::ThumHeight), "1024"},
      {"title", true, "GameTitle=" + ToSjis("ゲーム") + "\r\n",
       [](const TSystemData& s) { return s.GameTitle; }, ToSjis("ゲーム")},
  };
  for (const Case& c : cases) {
    // Resets the record for each row, so a value read in one case cannot leak into the next row's
    // expectation.
    InitSystemSettings();
    TMemoryStream stream = StreamOf(c.text);
    stream.Seek(0, TSeekOrigin::End);  // read whole, whatever the position
    // The game's file and the player's file have different readers and key sets. The flag picks
    // which reader runs on the same kind of stream.
    if (c.game)
      ReadGameSettings(SystemSettings, &stream);
    else
      ReadUserSettings(SystemSettings, &stream);
    // Streaming c.what names the failing row, since every row shares this one line.
    EXPECT_EQ(c.field(SystemSettings), c.expected) << c.what;
  }
}

// A null stream makes each reader, each list loader and the writer return without touching the
// record. The value set just before and the start values both survive.
TEST_F(Settings, WithoutAStreamNothingChanges) {
  SystemSettings.FPSLimit = 12;
  ReadUserSettings(SystemSettings, nullptr);
  ReadGameSettings(SystemSettings, nullptr);
  LoadVoiceData(SystemSettings, nullptr);
  LoadFontData(SystemSettings, nullptr);
  WriteUserSettings(SystemSettings, nullptr);
  EXPECT_EQ(SystemSettings.FPSLimit, 12);
  EXPECT_EQ(SystemSettings.ScreenWidth, 800);
  EXPECT_EQ(SystemSettings.ActorNames[0], TStringList{"*"});
}

TEST_F(Settings, WritingKeepsTheFileAndWritesEveryUserKey) {
  TSystemData s = SystemSettings;
  s.FPSLimit = 60;
  s.FontStyleColor[0] = 255;
  s.FontStyleColor[1] = -1;
  s.FontName[3] = "IPAGothic";
  s.ActorVolume[2] = 255;  // not written, and its old line goes
  s.ActorMute[2] = 0;
  s.ActorVolume[3] = 100;
  s.ActorMute[4] = 1;
  // The old file mixes cases the writer must handle: a comment, a key in other letters, an unknown
  // key ended by a lone "\n", two spellings of one key, and a line with no "=".
  const std::string old =
      "; the player's settings\r\n"
      "fpslimit=30\r\n"
      "Unknown=kept\n"
      "ActorVolume[2]=90\r\n"
      "ActorMute[2]=1\r\n"
      "actorvolume[2]=80\r\n"
      "no key on this line\r\n";
  // The result is compared line by line below, because the writer merges into the old text instead
  // of replacing it.
  const std::string text = WrittenOver(s, old);
  // Comments and unknown keys stay where they were; a key already there
  // keeps its line (written in the reader's spelling).
  EXPECT_EQ(text.substr(0, text.find("Unknown")), "; the player's settings\r\nFPSLimit=60\r\n");
  EXPECT_TRUE(HasLine(text, "Unknown=kept"));
  EXPECT_TRUE(HasLine(text, "no key on this line"));
  // New keys go after all the old content. Here the first appended key, FullScreen, comes after
  // the last old line.
  EXPECT_LT(text.find("no key on this line"), text.find("FullScreen="));
  // Style colours are written as "$" with six hex digits, or eight for -1. An empty font name is
  // written as "none", which the reader turns back into an empty name. Only groups not at the
  // defaults (255, unmuted) get actor lines.
  for (const char* line :
       {"Font[0].StyleColor=$0000FF", "Font[1].StyleColor=$FFFFFFFF", "Font[3].Name=IPAGothic",
        "Font[0].Name=none", "Font[0].AA=0", "MessageSpeed=10", "ExVolume[12]=0", "ExMute[0]=0",
        "ActorVolume[3]=100", "ActorMute[4]=1", "ScriptFrameSkip=1"})
    EXPECT_TRUE(HasLine(text, line)) << line;
  // Every line of a group at full volume goes, or the second would be read.
  for (const char* key :
       {"ActorVolume[2]=", "actorvolume[2]=", "ActorMute[2]=", "ActorVolume[0]=", "ActorMute[3]="})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  // The user fields in writing order.
  EXPECT_LT(text.find("FullScreen="), text.find("SurfaceMemory="));
  // Checks the writing order of the field groups: each ExVolume line is directly followed by its
  // ExMute line before the next index.
  EXPECT_LT(text.find("Force43AspectMode="), text.find("Font[0].Name="));
  EXPECT_LT(text.find("ExVolume[0]="), text.find("ExMute[0]="));
  EXPECT_LT(text.find("ExMute[0]="), text.find("ExVolume[1]="));
  EXPECT_LT(text.find("AutoPlayClickTime="), text.find("ActorVolume[3]="));

  // Read back, every user field is what was written; the groups without
  // lines read as full volume.
  TSystemData back;
  // A default-built record is filled only from the written text, so every user field it gets comes
  // from those lines.
  TMemoryStream stream = StreamOf(text);
  ReadUserSettings(back, &stream);
  // Writing the read-back record over the same text gives the same text. This shows reading and
  // writing agree on every user field.
  EXPECT_EQ(WrittenOver(back, text), text);
  EXPECT_EQ(back.ActorVolume[2], 255);
  EXPECT_EQ(back.ActorMute[2], 0);
  // -1 survives the round trip as "$FFFFFFFF".
  EXPECT_EQ(back.FontStyleColor[1], -1);
  EXPECT_EQ(back.FontName[0], "");
  // Copying the user fields goes through the same text.
  TSystemData copy;
  // CopyUserSettings goes through the same text. Its result must then write exactly the same lines
  // as the source, starting from an empty file.
  CopyUserSettings(back, copy);
  EXPECT_EQ(WrittenOver(copy), WrittenOver(back));
}

TEST_F(Settings, SavingTable) {
  // The engine's path uses backslashes; path is the same file as the temporary folder helper
  // addresses it.
  const char* file = "GameData\\System\\config.txt";
  const char* path = "GameData/System/config.txt";
  // Without a file the record keeps its start values, and saving writes
  // them (the folder is made).
  EXPECT_FALSE(LoadUserSettingsFile(SystemSettings, file));
  EXPECT_EQ(SystemSettings.MessageSpeed, 10);
  ASSERT_TRUE(SaveUserSettingsFile(SystemSettings, file));
  const std::string first = dir.Read(path);
  EXPECT_TRUE(HasLine(first, "MessageSpeed=10"));
  EXPECT_TRUE(HasLine(first, "ExVolume[0]=0"));
  // The first save replaces nothing, so no ".bak" is made.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "GameData/System/config.txt.bak"));

  // Saving again leaves the file it replaces as ".bak", byte for byte,
  // and keeps the lines the player added.
  dir.Write(path, "// mine\r\n" + first + "Extra=1\r\n");
  const std::string edited = dir.Read(path);
  SystemSettings.FPSLimit = 25;
  ASSERT_TRUE(SaveUserSettingsFile(SystemSettings, file));
  // The backup holds the file exactly as it was just before the save, not a rewrite of it.
  EXPECT_EQ(dir.Read("GameData/System/config.txt.bak"), edited);
  const std::string second = dir.Read(path);
  EXPECT_TRUE(second.starts_with("// mine\r\n"));
  EXPECT_TRUE(HasLine(second, "Extra=1"));
  EXPECT_TRUE(HasLine(second, "FPSLimit=25"));
  // After a third save, the backup moves on to the second save's text.
  ASSERT_TRUE(SaveUserSettingsFile(SystemSettings, file));
  EXPECT_EQ(dir.Read("GameData/System/config.txt.bak"), second);

  TSystemData loaded;
  // Loading works with a path in different letter case from the file on disk.
  EXPECT_TRUE(LoadUserSettingsFile(loaded, "gamedata\\system\\CONFIG.TXT"));
  EXPECT_EQ(loaded.FPSLimit, 25);
  EXPECT_EQ(loaded.MessageSpeed, 10);
  // Only the file and its copy are left in the folder.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "GameData/System"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.txt", "config.txt.bak"}));

  // A folder that cannot be made: false, nothing written.
  dir.Write("Blocked", "a file where the folder should be");
  // Clears the platform's path cache after the folder is changed behind it, so the next lookup
  // sees the new file.
  platform::FlushPathCache();
  EXPECT_FALSE(SaveUserSettingsFile(SystemSettings, "Blocked\\config.txt"));
}

TEST_F(Settings, ACappedCountIsLoggedOnceAndDoesNotStopTheGame) {
  // The log and ErrorPending are cleared first, so the count below covers only this read.
  ClearErrorLog();
  ErrorPending = false;
  // QuickSaveCount is over its cap and ThumWidth is under its cap, so exactly one line must be
  // logged.
  TMemoryStream stream = StreamOf("QuickSaveCount=99999999\r\nThumWidth=64\r\n");
  ReadGameSettings(SystemSettings, &stream);
  const std::vector<std::string> lines = ErrorLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("QuickSaveCount=1000"), std::string::npos);
  // The capped value goes to the log only; it raises no pending error that would stop the game.
  EXPECT_FALSE(ErrorPending);
  ClearErrorLog();
}

// A game folder whose settings file links out of it: the player's file
// elsewhere is left alone and the save says it failed.
TEST_F(Settings, SavingDoesNotWriteThroughALinkOutOfTheFolder) {
  // A second temporary folder holds a file that stands for a player's file outside the game
  // folder.
  test::TTempDir outside;
  outside.Write("config.txt", "theirs");
  std::filesystem::create_directories(dir.Path() / "GameData/System");
  // The settings path inside the game folder is made a symlink to that outside file.
  std::filesystem::create_symlink(outside.Path() / "config.txt", dir.Path() / "GameData/System/config.txt");
  platform::FlushPathCache();
  // The save reports failure. The outside file keeps its text, and no backup is taken of it.
  EXPECT_FALSE(SaveUserSettingsFile(SystemSettings, kUserSettingsFile));
  EXPECT_EQ(outside.Read("config.txt"), "theirs");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "GameData/System/config.txt.bak"));
}

TEST_F(Settings, VoiceGroups) {
  // A list set before loading is emptied when its key is missing from the file.
  SystemSettings.ActorNames[5] = {"old"};
  // Each name is trimmed and "//" starts a comment. Empty entries are kept, including a trailing
  // one. Keys match in any case. act[32] lies past the 32 groups (0 to 31) and is ignored.
  TMemoryStream stream = StreamOf("act[0]=*\r\nact[1]=" + ToSjis("太郎") +
                                  ", Hanako ,Ken // the rest\r\nACT[2]=a,,b,\r\nact[32]=past the groups\r\n");
  LoadVoiceData(SystemSettings, &stream);
  EXPECT_EQ(SystemSettings.ActorNames[0], TStringList{"*"});
  EXPECT_EQ(SystemSettings.ActorNames[1], (TStringList{ToSjis("太郎"), "Hanako", "Ken"}));
  EXPECT_EQ(SystemSettings.ActorNames[2], (TStringList{"a", "", "b", ""}));
  EXPECT_TRUE(SystemSettings.ActorNames[5].empty());  // a missing key: an empty list
  EXPECT_TRUE(SystemSettings.ActorNames[31].empty());
}

TEST_F(Settings, FontChoices) {
  // A name and kind already in list 0 show that loading appends to the lists and does not clear
  // them.
  SystemSettings.FontChoiceNames[0] = {"kept"};
  SystemSettings.FontChoiceKinds[0] = {"1"};
  // " Bitmap " is trimmed and added with kind "1". SYSTEM, system_fix and system_pro expand to
  // installed families with kind "0". A tab-only value adds nothing. list[32] and font[8] lie past
  // their ranges.
  TMemoryStream stream = StreamOf(
      "font[0].list[0]= Bitmap \r\n"
      "font[0].list[1]=SYSTEM\r\n"
      "font[1].list[31]=system_fix\r\n"
      "font[2].list[5]=System_Pro\r\n"
      "font[3].list[0]=\t\r\n"
      "font[3].list[32]=past the entries\r\n"
      "font[8].list[0]=past the slots\r\n");
  LoadFontData(SystemSettings, &stream);
  const TStringList& names = SystemSettings.FontChoiceNames[0];
  // An assert rather than an expect, so the index reads below cannot run past the list.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "kept");  // the lists are not emptied first
  EXPECT_EQ(names[1], "Bitmap");
  EXPECT_EQ(SystemSettings.FontChoiceKinds[0][1], "1");
  // The expanded system entries all have kind "0", and none is a name starting with "@".
  for (size_t i = 2; i < names.size(); ++i) {
    EXPECT_EQ(SystemSettings.FontChoiceKinds[0][i], "0");
    EXPECT_NE(names[i][0], '@');
  }
  // The Japanese families installed with the engine, by their Japanese
  // names; "system_fix" and "system_pro" split them by pitch.
  const std::string gothic = ToSjis("IPAゴシック"), pgothic = ToSjis("IPA Pゴシック");
  auto has = [](const TStringList& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  EXPECT_TRUE(has(names, gothic) && has(names, pgothic));
  EXPECT_TRUE(has(SystemSettings.FontChoiceNames[1], gothic));
  EXPECT_FALSE(has(SystemSettings.FontChoiceNames[1], pgothic));
  EXPECT_TRUE(has(SystemSettings.FontChoiceNames[2], pgothic));
  EXPECT_FALSE(has(SystemSettings.FontChoiceNames[2], gothic));
  // The name and kind lists grow together, so one index names the same entry in both.
  EXPECT_EQ(SystemSettings.FontChoiceNames[1].size(), SystemSettings.FontChoiceKinds[1].size());
  EXPECT_TRUE(SystemSettings.FontChoiceNames[3].empty());
}

// Slot 4 is checked against its choice list. A name that is offered is kept, trimmed, in the
// letters the player gave. An unusable name becomes the first choice if that choice has kind "1"
// (bitmap); otherwise it becomes the default font.
TEST_F(Settings, FontChoiceTable) {
  struct Case {
    const char* what;
    TStringList names, kinds;
    std::string name, expected;
  };
  // The default font is taken before any case runs, since each case may overwrite fields in the
  // same record.
  const std::string defaultFont = SystemSettings.DefaultFont;
  const Case cases[] = {
      {"no choices: the default font", {}, {}, "Mine", defaultFont},
      {"no choices, no name", {}, {}, "", defaultFont},
      {"a choice, in any case, trimmed", {"IPAGothic", "Other"}, {"0", "0"}, " ipagothic ", "ipagothic"},
      {"not offered, first a system font", {"IPAGothic"}, {"0"}, "Gone", defaultFont},
      {"not offered, first a bitmap font", {"Pixel", "IPAGothic"}, {"1", "0"}, "Gone", "Pixel"},
      {"\"none\" read as empty, first a bitmap font", {"Pixel"}, {"1"}, "", "Pixel"},
  };
  // Each case sets all three slot-4 fields, so nothing carries over between cases.
  for (const Case& c : cases) {
    SystemSettings.FontChoiceNames[4] = c.names;
    SystemSettings.FontChoiceKinds[4] = c.kinds;
    SystemSettings.FontName[4] = c.name;
    ApplyFontSettings(SystemSettings);
    EXPECT_EQ(SystemSettings.FontName[4], c.expected) << c.what;
  }
}

TEST_F(Settings, MessageTableFromAStream) {
  // The stream is left at its end, so the read shows the loader reads from the start. The lookup
  // "ok" shows keys match in any case.
  TMemoryStream stream = StreamOf("OK=Yes\r\n");
  stream.Seek(0, TSeekOrigin::End);
  LoadMessageTexts(MessageTexts, &stream);
  EXPECT_EQ(MessageTexts.Value("ok"), "Yes");
  // The cast makes the null argument pick the stream form of the call. A null stream leaves the
  // table as it was.
  LoadMessageTexts(MessageTexts, static_cast<TStream*>(nullptr));
  EXPECT_EQ(MessageTexts.Value("ok"), "Yes");
}

// A process killed at any moment of saving leaves the file and its ".bak"
// each whole: the old or the new text, never a cut or missing one.
TEST_F(Settings, SavingSurvivesBeingKilledAtAnyMoment) {
  const char* file = "GameData\\System\\config.txt";
  // The file holds only a comment and an unknown key before any save.
  const std::string initial = "; comment\r\nUnknown=1\r\n";
  dir.Write("GameData/System/config.txt", initial);
  TSystemData a = SystemSettings, b = SystemSettings;
  a.FPSLimit = 30;
  b.FPSLimit = 60;
  b.FontName[0] = std::string(3000, 'x');  // so that a write takes more than one block
  // textA and textB are what alternating saves of a and b produce.
  const std::string textA = WrittenOver(a, initial);
  const std::string textB = WrittenOver(b, textA);
  // Writing a over textB gives textA again. This assert proves that endless alternating saves only
  // ever produce these two texts.
  ASSERT_EQ(WrittenOver(a, textB), textA);
  // The initial text is included because a backup may still hold the file from before the first
  // save.
  const std::vector<std::string> whole = {initial, textA, textB};

  // How long one save takes here, to spread the kills over it.
  const auto start = std::chrono::steady_clock::now();
  // Ten real saves give an average time per save, with a floor of 50 µs. The kill times below are
  // then spread over about three saves.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(SaveUserSettingsFile(i % 2 ? b : a, file));
  const auto perSave = std::max<int64_t>(
      50, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                  .count() /
              10);

  // A fixed seed makes the sequence of kill delays repeat from run to run.
  std::mt19937 random(1234);
  constexpr int kKills = 200;
  for (int kill = 0; kill < kKills; ++kill) {
    // The pipe lets the parent start its delay only once the child is running. Otherwise the kill
    // could land before any save has begun.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      const char go = 1;
      // _exit avoids running the test framework's exit handling in the child. The loop after it
      // never ends, so the child dies only from the kill.
      if (write(ready[1], &go, 1) != 1) _exit(2);
      for (int i = 0;; ++i) SaveUserSettingsFile(i % 2 ? b : a, file);
    }
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (3 * perSave)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checks that the child died from the signal, not by exiting on its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The ten saves above mean the file already holds one save's text. So only textA or textB may
    // be found here, whole.
    const std::string now = dir.Read("GameData/System/config.txt");
    ASSERT_TRUE(now == textA || now == textB)
        << "kill " << kill << ": config.txt of " << now.size() << " bytes";
    // The backup must exist whole or not at all; a half-written backup fails.
    if (std::filesystem::exists(dir.Path() / "GameData/System/config.txt.bak")) {
      const std::string backup = dir.Read("GameData/System/config.txt.bak");
      ASSERT_TRUE(std::find(whole.begin(), whole.end(), backup) != whole.end())
          << "kill " << kill << ": config.txt.bak of " << backup.size() << " bytes";
    }
  }
  // The next save clears away what the killed writers left half made.
  platform::FlushPathCache();
  // A save after the kills must succeed and remove any temporary files the killed writers left.
  ASSERT_TRUE(SaveUserSettingsFile(a, file));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "GameData/System")) {
    ++files;
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  // Exactly two entries remain: the file and its backup.
  EXPECT_EQ(files, 2u);
}

}  // namespace
}  // namespace kiv
