// The "misc" object's commands: file names with two-byte characters, file
// and folder queries kept to the program folder, system information in
// megabytes, identifiers, the clock, the text code, copying a data file out
// (only inside the program folder) and opening with the desktop (never a
// program), with a fake launcher in place of xdg-open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KivBuildPaths.h"
#include "engine/commands/MiscUniqueId.h"
#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/uMisc_Text.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/uDllSystemInfo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell_open.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using TStrings = std::vector<std::string>;

// "表" (0x95 0x5C): its second byte is a backslash.
const std::string kHyo = "\x95\x5C";

// The launcher is replaced so that no real process starts: each argv the code would run is
// recorded in launched, and launcherWorks decides what the launch reports.
class MiscCommandsTest : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    // SetProgramLauncher hands back the launcher it replaces, which TearDown puts back.
    previousLauncher_ = platform::SetProgramLauncher([this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return launcherWorks;
    });
  }
  void TearDown() override {
    platform::SetProgramLauncher(std::move(previousLauncher_));
    // Freeing the system information library here keeps a library loaded by one test from reaching
    // the next.
    FreeSystemInfoDLL();
    TScriptThreadTest::TearDown();
  }

  // A command that must be taken; its outcome.
  test::TCommandOutcome Misc(const std::string& statement) {
    test::TCommandOutcome outcome = Command(object_, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    return outcome;
  }
  // A command whose text arguments are the given texts as they are
  // (through variables, so that no quoting or escaping comes between).
  test::TCommandOutcome MiscOn(const std::string& word, const TStrings& texts) {
    std::string statement = word;
    for (size_t i = 0; i < texts.size(); ++i) {
      // Texts go into ResultStr slots counting down from 14, so two texts give
      // "word,ResultStr[14],ResultStr[13]"; CodeRoundTrips writes slot 13 itself only after a
      // one-text call.
      thread->Results().SetStrVariable("ResultStr", int32_t(14 - i), texts[i]);
      statement += ",ResultStr[" + std::to_string(14 - i) + "]";
    }
    return Misc(statement);
  }
  // The folder as the commands give it: each '/' turned into '\' and a '\' added at the end, so
  // "/tmp/x" becomes "\tmp\x\".
  std::string FolderText() {
    std::string text = folder.Path().string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text + "\\";
  }

  std::vector<std::vector<std::string>> launched;
  bool launcherWorks = true;
  TKivObjectMisc object_{"misc"};

 private:
  platform::TProgramLauncher previousLauncher_;
};

TEST_F(MiscCommandsTest, FileNamesStepOverTwoByteCharacters) {
  struct TCase {
    const char* word;
    std::string path;
    std::string want;
    std::string extension = {};
  };
  // In the cases with kHyo, the backslash byte inside the character is not taken as a folder
  // separator; a dot before the last separator is no extension, and "cfe" with an empty extension
  // only removes the old one.
  const TCase cases[] = {
      {"efn", "dir\\sub\\file.txt", "file.txt"},
      {"efn", "file.txt", "file.txt"},
      {"efn", "c:name.b", "name.b"},
      {"efn", "dir\\" + kHyo + "x.txt", kHyo + "x.txt"},
      {"efn", kHyo + kHyo, kHyo + kHyo},
      {"exp", "dir\\sub\\file.txt", "dir\\sub\\"},
      {"exp", "file.txt", ""},
      {"exp", kHyo + "\\" + kHyo + "a", kHyo + "\\"},
      {"efe", "dir\\file.tar.gz", ".gz"},
      {"efe", "dir.d\\file", ""},
      {"efe", "file.", "."},
      {"efe", "a." + kHyo, "." + kHyo},
      {"cfe", "dir\\file.txt", "dir\\file.png", ".png"},
      {"cfe", "dir.d\\file", "dir.d\\file.b", ".b"},
      {"cfe", kHyo + ".txt", kHyo, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.path);
    // Only "cfe" takes a second text, the new extension.
    const TStrings texts = c.word == std::string("cfe") ? TStrings{c.path, c.extension} : TStrings{c.path};
    EXPECT_EQ(MiscOn(c.word, texts).Strs.at(0), c.want);
  }
}

TEST_F(MiscCommandsTest, FileQueriesAnswerOnlyInsideTheProgramFolder) {
  folder.Write("data/a.txt", "a");
  fs::create_directories(folder.Path() / "docs");
  platform::FlushPathCache();
  const std::string name = folder.Path().filename().string();
  struct TCase {
    std::string path;
    int32_t want;
  };
  // "gfe" answers 1 only for an existing file inside the folder: names match regardless of case,
  // the full folder path counts as inside, and a path that leaves the folder fails even when it
  // comes back in.
  const TCase cases[] = {
      {"data\\a.txt", 1},
      {"DATA\\A.TXT", 1},
      {"data\\..\\data\\a.txt", 1},
      {FolderText() + "data\\a.txt", 1},  // the program folder as "gcd" gives it
      {"docs", 0},                        // a folder is no file
      {"data\\b.txt", 0},
      {"", 0},
      {"..\\" + name + "\\data\\a.txt", 0},  // leaves the folder on the way
      {"/etc/hostname", 0},
      {"\\etc\\hostname", 0},
      {"c:\\windows\\win.ini", 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(MiscOn("gfe", {c.path}).Ints.at(0), c.want) << c.path;

  // "gcd" gives the folder in the same form FolderText builds.
  EXPECT_EQ(Misc("gcd").Strs.at(0), FolderText());
}

TEST_F(MiscCommandsTest, SpecialFoldersMapToTheirPlacesOrToNothing) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  std::string homeText = home;
  for (char& c : homeText)
    if (c == '/') c = '\\';
  // A trailing '\' is added only when HOME did not already end in '/'.
  if (homeText.back() != '\\') homeText += '\\';
  EXPECT_EQ(Misc("gsf," + std::to_string(0x28)).Strs.at(0), homeText);
  // The flag bits of an id do not change the folder.
  EXPECT_EQ(Misc("gsf," + std::to_string(0x8028)).Strs.at(0), homeText);
  // These ids each map to some folder, given as a rooted text with a trailing '\'; the ids in the
  // next loop map to nothing and give an empty text.
  for (int32_t id : {0x00, 0x05, 0x0D, 0x0E, 0x10, 0x14, 0x15, 0x1A, 0x1C, 0x20, 0x27}) {
    const std::string text = Misc("gsf," + std::to_string(id)).Strs.at(0);
    EXPECT_EQ(text.front(), '\\') << id;
    EXPECT_EQ(text.back(), '\\') << id;
  }
  for (int32_t id : {-1, 0x01, 0x24, 0x25, 0x26, 0x3F, 0xFF})
    EXPECT_EQ(Misc("gsf," + std::to_string(id)).Strs.at(0), "") << id;
}

TEST_F(MiscCommandsTest, PackSlotsClockAndUnknownWords) {
  EXPECT_EQ(Misc("glpk,0").Ints.at(0), 1);
  for (int32_t slot : {1, 15, 16, -1}) EXPECT_EQ(Misc("glpk," + std::to_string(slot)).Ints.at(0), 0) << slot;

  // The clock starts 16 ticks below the 32-bit limit; advancing by 0x20 wraps it to 0x10, and
  // "tgt" follows the wrap.
  platform::TTestClock clock(0xFFFFFFF0u);
  platform::TClockOverride useClock(clock);
  EXPECT_EQ(Misc("tgt").Ints.at(0), int32_t(0xFFFFFFF0u));
  clock.Advance(0x20);
  EXPECT_EQ(Misc("tgt").Ints.at(0), 0x10);

  // Unknown words, including a known word with letters added, are not taken.
  for (const char* word : {"zz", "efnx", "?id", "fout"}) EXPECT_FALSE(Command(object_, word).Taken) << word;
}

TEST_F(MiscCommandsTest, SystemInformationGivesSizesInMegabytes) {
  ASSERT_TRUE(LoadSystemInfoDLL("DLL\\SystemInfo.dll"));
  const std::string total = SystemInfoDLL()->GetInfo("MEM,TotalMemory");
  ASSERT_FALSE(total.empty());
  // Sizes from the library are bytes and the command answers whole megabytes, bytes divided by
  // 1024 twice; the key is matched regardless of case and non-size answers pass through unchanged.
  const std::string megabytes = std::to_string(std::stoll(total) / 1024 / 1024);
  EXPECT_EQ(Misc("info,\"MEM,TotalMemory\"").Strs.at(0), megabytes);
  EXPECT_EQ(Misc("info,\"mem,totalmemory\"").Strs.at(0), megabytes);
  EXPECT_EQ(Misc("info,\"OS,Name\"").Strs.at(0), SystemInfoDLL()->GetInfo("OS,Name"));
  // A size the library cannot answer is 0 megabytes.
  ASSERT_EQ(SystemInfoDLL()->GetInfo("MEM,TotalNothing"), "");
  EXPECT_EQ(Misc("info,\"MEM,TotalNothing\"").Strs.at(0), "0");
  FreeSystemInfoDLL();
  // Once the library is freed, queries answer an empty text.
  EXPECT_EQ(Misc("info,\"OS,Name\"").Strs.at(0), "");
}

TEST_F(MiscCommandsTest, IdentifiersAreThirtyTwoHexDigitsAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = Misc("id").Strs.at(0);
    ASSERT_EQ(id.size(), 32u) << id;
    // Only digits and uppercase letters A to F are accepted.
    for (const char c : id) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(MiscUniqueId, EveryBitOfTheGuidReachesTheIdentifier) {
  // Flipping any one bit of the GUID gives another identifier: the mixing
  // loses nothing.
  const TGuidBytes zero{};
  const std::string base = MakeUniqueId(zero);
  std::set<std::string> seen{base};
  for (size_t bit = 0; bit < 128; ++bit) {
    TGuidBytes guid = zero;
    guid[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
    seen.insert(MakeUniqueId(guid));
  }
  // The all-zero GUID and the 128 GUIDs with one bit set must give 129 different identifiers.
  EXPECT_EQ(seen.size(), 129u);
}

TEST_F(MiscCommandsTest, CodeRoundTrips) {
  for (const std::string& text : {std::string("abc"), std::string("\x82\xA0\x82\xA2 kana"), std::string(),
                                  std::string("x,\"y\"\\z"), std::string(300, 'q')}) {
    const std::string encoded = MiscOn("code", {text}).Strs.at(0);
    // Each byte becomes two uppercase hex digits, so the encoded length is always double.
    EXPECT_EQ(encoded.size(), 2 * text.size());
    EXPECT_EQ(encoded.find_first_not_of("0123456789ABCDEF"), std::string::npos) << encoded;
    if (!text.empty()) {
      EXPECT_NE(encoded, NibbleHexEncode(text)) << "the text is scrambled before it is written";
    }
    // The encoded text goes into a slot directly so no quoting changes it before "code" with a
    // second argument of 1 decodes it.
    thread->Results().SetStrVariable("ResultStr", 13, encoded);
    EXPECT_EQ(Misc("code,ResultStr[13],1").Strs.at(0), text);
  }
}

TEST_F(MiscCommandsTest, DataFilesAreCopiedOnlyInsideTheProgramFolder) {
  std::ifstream source(fs::path(KIV_SOURCE_DIR) / "tests/engine/scripts/thread/replace.s", std::ios::binary);
  std::stringstream want;
  want << source.rdbuf();
  ASSERT_FALSE(want.str().empty());
  auto content = [&](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    return got.str();
  };

  // The source name is looked up among the data files; the copy lands inside the program folder
  // and Ints[0] reports 1.
  test::TCommandOutcome outcome = Misc("ptof,\"thread\\replace.s\",\"copy.s\"");
  EXPECT_EQ(outcome.Ints.at(0), 1);
  EXPECT_TRUE(outcome.Errors.empty());
  EXPECT_EQ(content(folder.Path() / "copy.s"), want.str());
  // The program folder's own name in front means the same place.
  fs::create_directories(folder.Path() / "out");
  outcome = MiscOn("ptof", {"thread\\replace.s", FolderText() + "out\\again.s"});
  EXPECT_EQ(outcome.Ints.at(0), 1);
  EXPECT_EQ(content(folder.Path() / "out" / "again.s"), want.str());

  // Folders on the way are made.
  outcome = Misc("ptof,\"thread\\replace.s\",\"made\\deeper\\copy.s\"");
  EXPECT_EQ(outcome.Ints.at(0), 1);
  EXPECT_EQ(content(folder.Path() / "made" / "deeper" / "copy.s"), want.str());

  // Places outside are refused, and nothing is written there: also through
  // a folder link inside the program folder that leads out.
  const fs::path outsideFile = folder.Path().parent_path() / (folder.Path().filename().string() + "-ptof.s");
  // "up" is a link inside the folder that leads to its parent, so a destination through it must
  // still be refused.
  fs::create_directory_symlink(folder.Path().parent_path(), folder.Path() / "up");
  for (const std::string& destination : {"..\\" + outsideFile.filename().string(), outsideFile.string(),
                                         std::string("\\tmp\\x.s"), std::string(),
                                         "up\\" + outsideFile.filename().string()}) {
    SCOPED_TRACE(destination);
    outcome = MiscOn("ptof", {"thread\\replace.s", destination});
    EXPECT_EQ(outcome.Ints.at(0), 0);
    EXPECT_EQ(outcome.Errors, TStrings{std::string(misc_texts::kCopyOutsideRefused) + destination});
  }
  // The file beside the folder was never made by any of the refused copies.
  EXPECT_FALSE(fs::exists(outsideFile));

  // A destination that cannot be written is a failure, not a success.
  outcome = Misc("ptof,\"thread\\replace.s\",\"out\"");
  EXPECT_EQ(outcome.Ints.at(0), 0);
  EXPECT_EQ(outcome.Errors, TStrings{std::string(misc_texts::kCopyWriteFailed) + "out"});
  // "out" is a folder, so the copy cannot be written; it fails with Ints[0] 0 and the folder
  // stays.
  EXPECT_TRUE(fs::is_directory(folder.Path() / "out"));

  // A data file that no folder holds.
  outcome = Misc("ptof,\"thread\\missing.s\",\"missing.s\"");
  EXPECT_EQ(outcome.Ints.at(0), 0);
  ASSERT_FALSE(outcome.Errors.empty());
  // Earlier errors may come from the path lookup; the last one is the data file message, and no
  // destination file is made.
  EXPECT_EQ(outcome.Errors.back(), misc_texts::kDataFileNotFound);
  EXPECT_FALSE(fs::exists(folder.Path() / "missing.s"));
}

TEST_F(MiscCommandsTest, OpeningStartsTheDesktopOpenerButNeverAProgram) {
  folder.Write("readme.txt", "read me");
  folder.Write("Manual.HTML", "<p>");
  folder.Write("x.sh", "#!/bin/sh\n");
  folder.Write("tool.txt", "#!/bin/sh\n");
  fs::permissions(folder.Path() / "tool.txt", fs::perms::owner_exec, fs::perm_options::add);
  folder.Write("game.desktop", "[Desktop Entry]\nExec=sh\n");
  fs::create_directories(folder.Path() / "docs");
  const fs::path outside = folder.Path().parent_path() / (folder.Path().filename().string() + "-outside.txt");
  { std::ofstream(outside) << "outside"; }
  fs::create_symlink(outside, folder.Path() / "link.txt");
  platform::FlushPathCache();
  // The launcher gets the resolved path of the folder, so the expected paths use the canonical
  // form.
  const fs::path real = fs::canonical(folder.Path());

  struct TCase {
    std::string target;
    std::string argument;  // what xdg-open gets; empty: refused
  };
  const TCase cases[] = {
      {"https://example.org", "https://example.org"},
      {"HTTP://example.org/a?b=c&d", "HTTP://example.org/a?b=c&d"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"readme.txt", (real / "readme.txt").string()},
      {"README.TXT", (real / "readme.txt").string()},
      {"manual.html", (real / "Manual.HTML").string()},
      {FolderText() + "readme.txt", (real / "readme.txt").string()},
      {"docs", (real / "docs").string()},
      {"x.sh", ""},
      {"tool.txt", ""},  // executable
      {"game.desktop", ""},
      {"link.txt", ""},  // leads out of the folder
      {"/bin/sh", ""},
      {"\\bin\\sh", ""},
      {"..\\readme.txt", ""},
      {"missing.txt", ""},
      {"", ""},
      {"https://", ""},
      {"https://example.org/\nx", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.target);
    launched.clear();
    // "--parameters" never reaches the launcher: an accepted target runs exactly "xdg-open" with
    // one argument, the URL unchanged or the file's full real path with its stored case.
    const test::TCommandOutcome outcome = MiscOn("exct", {c.target, "--parameters"});
    if (c.argument.empty()) {
      EXPECT_TRUE(launched.empty());
      EXPECT_EQ(outcome.Errors, TStrings{std::string(misc_texts::kOpenRefused) + c.target});
    } else {
      EXPECT_EQ(launched, (std::vector<TStrings>{{"xdg-open", c.argument}}));
      EXPECT_TRUE(outcome.Errors.empty());
    }
  }

  // The file beside the folder is removed so it does not outlive the test.
  fs::remove(outside);

  // When the launcher reports failure, the command logs the open failure with the target.
  launcherWorks = false;
  EXPECT_EQ(Misc("exct,\"https://example.org\"").Errors,
            TStrings{std::string(misc_texts::kOpenFailed) + "https://example.org"});
}

}  // namespace
}  // namespace kiv
