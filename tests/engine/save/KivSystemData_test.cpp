// The system-data file: the system variables and both logs written and read
// back, its bytes, the threads that may not write it, another CodeKey and
// damaged files refused with nothing changed, the backup read at set-up and
// writing that never loses the previous file.
#include "engine/save/KivSystemData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/support/ScriptThreadFixture.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Checksum.h"
#include "foundation/uMisc_Scramble.h"
#include "objects/input/KivLabelLog.h"
#include "platform/files.h"

namespace kiv::test {
namespace {

// Assembles a little-endian 32-bit value from the four bytes starting at `at`, highest byte first:
// bytes 4E 4D 32 FD give 0xFD324D4E. The caller must keep at + 4 within s.size().
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
// Builds a valid 12-byte header in front of a payload: the magic, the payload's checksum and the
// payload size, each little-endian. The damaged payloads below therefore pass the header checks,
// and the reader's later checks are the ones exercised.
std::string Wrap(const std::string& payload) {
  std::string out;
  for (uint32_t v : {0xFD324D4Eu, ComputeDataChecksum(payload.data(), payload.size()),
                     static_cast<uint32_t>(payload.size())})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out + payload;
}

class SystemData : public TScriptFolderTest {
 protected:
  // CodeKey is fixed at 4711 so the scrambled bytes can be undone in the layout test. The previous
  // key is restored in TearDown.
  void SetUp() override {
    TScriptFolderTest::SetUp();
    savedKey_ = SystemSettings.CodeKey;
    SystemSettings.CodeKey = 4711;
    thread = NewThread();
  }
  void TearDown() override {
    // This must come first. One test leaves SaveData read-only, and the thread destroyed next
    // writes SystemData.dat into that folder; the folder also has to be removable afterwards.
    chmod((folder.Path() / "SaveData").c_str(), 0755);
    thread.reset();
    SystemSettings.CodeKey = savedKey_;
    TScriptFolderTest::TearDown();
  }
  // Sets up a game thread with no parent. As the backup test shows, set-up reads SystemData.dat
  // and falls back to its backup.
  std::unique_ptr<TKivScript> NewThread() {
    auto made = std::make_unique<TKivScript>("GameThread");
    EXPECT_TRUE(made->Setup(Services(), nullptr));
    return made;
  }
  // The two label logs are wired in here; they become the second and third sections of the file.
  TKivScriptServices Services() {
    TKivScriptServices services{&window, &sound, &input, nullptr};
    services.FileUseLog = &fileUse;
    services.ReadTextLog = &readText;
    return services;
  }
  // Follows `thread`, so after the thread is replaced it reaches the new thread's evaluator.
  TKivCalculation& Calc() { return *thread->Parts().Evaluator; }
  // Declares and fills the system variables of the round trip.
  void Fill() {
    // Both variables are declared with system scope so they land in the system table that the file
    // stores.
    ASSERT_TRUE(Calc().DeclareVariable("sysFlags[3,2]", "int", true, 7, vsSystem, svtInteger, 0));
    ASSERT_TRUE(Calc().DeclareVariable("sysName", "str", true, 7, vsSystem, svtString, 0));
    ASSERT_TRUE(Calc().SetIntVariable("sysFlags[2,1]", 0, 42));
    TReturnValue name;
    // Non-ASCII bytes check that a string comes back byte for byte.
    name.Set(svtString, 0, "\x83\x65\x83\x58\x83\x67");
    ASSERT_TRUE(Calc().SetVariable("sysName", 0, name));
    fileUse.SetValue("bg\\one.png", 3, true);
    readText.SetValue("@@scene1", 17, true);
  }
  // A failed lookup is reported as a test failure, but a value is still returned.
  int32_t Int(const std::string& reference) {
    TReturnValue value;
    EXPECT_TRUE(Calc().GetVariableValue(reference, 0, value)) << reference;
    return value.IntValue;
  }
  std::string Str(const std::string& reference) {
    TReturnValue value;
    EXPECT_TRUE(Calc().GetVariableValue(reference, 0, value)) << reference;
    return value.StrValue;
  }
  std::string FileBytes(const std::string& name = "SystemData.dat") {
    return folder.Read("SaveData/" + name);
  }
  // Looks at the disk directly, bypassing the platform layer and its path cache.
  bool Exists(const std::string& name) { return std::filesystem::exists(folder.Path() / "SaveData" / name); }

  TScriptedInput input;
  TStreamSound sound;
  TFakeMainWindow window;
  TLabelLog fileUse;
  TLabelLog readText;
  std::unique_ptr<TKivScript> thread;

 private:
  int32_t savedKey_ = 0;
};

// Every change made after writing must be undone by reading. The variable returns to 42, and the
// later declaration disappears, so the table is replaced rather than merged. scene2 reads -1, so
// the logs are replaced too.
TEST_F(SystemData, VariablesAndLogsComeBack) {
  Fill();
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  ASSERT_TRUE(Calc().SetIntVariable("sysFlags[2,1]", 0, 7));
  ASSERT_TRUE(Calc().DeclareVariable("later", "int", true, 7, vsSystem, svtInteger, 0));
  fileUse.Clear();
  readText.SetValue("@@scene2", 3, true);

  ASSERT_TRUE(thread->Saves().ReadSystemData("SystemData.dat"));
  EXPECT_EQ(Int("sysFlags[2,1]"), 42);
  EXPECT_EQ(Str("sysName"), "\x83\x65\x83\x58\x83\x67");
  EXPECT_LT(Calc().SystemTable()->IndexOf("later", 0), 0);
  EXPECT_EQ(fileUse.GetValue("bg\\one.png"), 3);
  EXPECT_EQ(readText.GetValue("@@scene1"), 17);
  EXPECT_EQ(readText.GetValue("@@scene2"), -1);
}

TEST_F(SystemData, FileLayoutMatchesTheFormat) {
  Fill();
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  const std::string file = FileBytes();
  // 12 header bytes plus 316 payload bytes: 304 fixed bytes and three 4-byte section sizes.
  ASSERT_GT(file.size(), 12u + 316u);
  EXPECT_EQ(Get32(file, 0), 0xFD324D4Eu);
  EXPECT_EQ(Get32(file, 8), file.size() - 12);
  const std::string payload = file.substr(12);
  // The payload opens with 16 bytes of magic and padding, then 32 scrambled key bytes, then 256
  // zero bytes. That puts the table size at 16 + 32 + 256 = 304.
  EXPECT_EQ(payload.substr(0, 16), std::string("KIVSYSDATA12") + std::string(4, '\0'));
  std::string key = payload.substr(16, 32);
  // Scrambling with the same CodeKey and true reverses it, giving back the plain key text.
  ScrambleBuffer(key.data(), key.size(), true, 4711);
  EXPECT_EQ(key, TKivSaveData::kKeyText);
  EXPECT_EQ(payload.substr(48, 256), std::string(256, '\0'));

  // Section 1: the table's stream, compressed and scrambled.
  const uint32_t s1 = Get32(payload, 304);
  // The table section is byte-pair compressed and then scrambled. Undoing both must give exactly
  // what SaveToStream writes.
  std::string table = payload.substr(308, s1);
  ScrambleBuffer(table.data(), table.size(), true, 4711);
  auto expanded = BytePairExpandStream(std::make_unique<TMemoryStream>(table.data(), table.size()));
  ASSERT_TRUE(expanded);
  TMemoryStream direct;
  Calc().SystemTable()->SaveToStream(direct);
  EXPECT_EQ(expanded->Bytes(), direct.Bytes());
  // Sections 2 and 3: the logs as they are.
  size_t at = 308 + s1;
  for (TLabelLog* log : {&fileUse, &readText}) {
    TMemoryStream plain;
    ASSERT_TRUE(log->SaveToStream(plain));
    const uint32_t size = Get32(payload, at);
    EXPECT_EQ(payload.substr(at + 4, size),
              std::string(reinterpret_cast<const char*>(plain.Memory()), size_t(plain.Size())));
    at += 4 + size;
  }
  EXPECT_EQ(at, payload.size());
}

// A thread that was never set up reports success but writes nothing. A thread set up under a
// parent is refused both writing and reading.
TEST_F(SystemData, OnlyTheSetUpThreadWithoutParentWrites) {
  TKivScript notSetUp("GameThread");
  EXPECT_TRUE(notSetUp.Saves().WriteSystemData("Early.dat"));
  EXPECT_FALSE(Exists("Early.dat"));

  TKivScript system("SystemThread");
  ASSERT_TRUE(system.Setup(Services(), thread.get()));
  EXPECT_FALSE(system.Saves().WriteSystemData("FromSystem.dat"));
  EXPECT_FALSE(Exists("FromSystem.dat"));
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  EXPECT_FALSE(system.Saves().ReadSystemData("SystemData.dat"));
}

// A file written under key 4712 is rejected at 4711, and the value 5 set beforehand stays.
TEST_F(SystemData, AnotherCodeKeyIsRefusedAndSetUpFallsBackToTheBackup) {
  Fill();
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat.bak"));
  SystemSettings.CodeKey = 4712;
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  SystemSettings.CodeKey = 4711;
  ASSERT_TRUE(Calc().SetIntVariable("sysFlags[2,1]", 0, 5));
  EXPECT_FALSE(thread->Saves().ReadSystemData("SystemData.dat"));
  EXPECT_EQ(Int("sysFlags[2,1]"), 5);

  // A new game thread reads the main file, which fails, then the backup.
  thread.reset();  // writes "SystemData.dat" under 4711 at destruction
  // The thread just freed wrote a good file here, so it is replaced with junk. FlushPathCache lets
  // the platform layer see the new file, forcing the new thread to use the backup holding 42.
  std::filesystem::remove(folder.Path() / "SaveData" / "SystemData.dat");
  folder.Write("SaveData/SystemData.dat", "damaged");
  fileUse.Clear();
  platform::FlushPathCache();
  thread = NewThread();
  EXPECT_EQ(Int("sysFlags[2,1]"), 42);
  EXPECT_EQ(fileUse.GetValue("bg\\one.png"), 3);
}

// Freeing the game thread is enough to write the file; the next thread reads it back at set-up.
TEST_F(SystemData, TheGameThreadWritesTheFileWhenFreed) {
  Fill();
  thread.reset();
  ASSERT_TRUE(Exists("SystemData.dat"));
  thread = NewThread();
  EXPECT_EQ(Int("sysFlags[2,1]"), 42);
}

TEST_F(SystemData, DamagedFilesChangeNothing) {
  Fill();
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  const std::string good = FileBytes();
  const std::string payload = good.substr(12);
  // Section sizes sit at 304, at 308 + s1 and at s3At = 312 + s1 + s2. The cuts land before,
  // inside and after each of these fields.
  const uint32_t s1 = Get32(payload, 304);
  const uint32_t s2 = Get32(payload, 308 + s1);
  const size_t s3At = 312 + s1 + s2;

  std::vector<std::pair<std::string, std::string>> cases;
  for (size_t cut : std::vector<size_t>{0, 12, 303, 304, 306, 308, 308 + s1 / 2, 308 + s1, 312 + s1, s3At,
                                        s3At + 4, payload.size() - 1})
    cases.push_back({"truncated at " + std::to_string(cut), Wrap(payload.substr(0, cut))});
  // Keeps the original header, so the stated size is one byte more than the bytes present.
  cases.push_back({"file cut short", good.substr(0, good.size() - 1)});
  std::string badSum = good;
  // Flips the low bit of the checksum's first byte.
  badSum[4] ^= 1;
  cases.push_back({"wrong checksum", badSum});
  std::string huge = payload;
  huge.replace(304, 4, "\xff\xff\xff\xff");
  cases.push_back({"huge table size", Wrap(huge)});
  std::string hugeLog = payload;
  // Little-endian 0x7F000000, far larger than the file.
  hugeLog.replace(308 + s1, 4, "\x00\x00\x00\x7f", 4);
  cases.push_back({"huge log size", Wrap(hugeLog)});
  std::string foreign = payload;
  // Differs from "KIVSYSDATA12" only in the last character.
  foreign.replace(0, 12, "KIVSYSDATA11");
  cases.push_back({"foreign magic", Wrap(foreign)});
  std::string badTable = payload;
  // Overwrites the table bytes with i * 13, truncated to a char, so they no longer expand.
  for (size_t i = 308; i < 308 + s1; ++i) badTable[i] = static_cast<char>(i * 13);
  cases.push_back({"table that does not expand", Wrap(badTable)});
  std::string badLog = payload;
  for (size_t i = s3At + 4; i < payload.size(); ++i) badLog[i] = '\x7f';
  cases.push_back({"log that does not load", Wrap(badLog)});

  // Every refused read must leave this 5 and the file log at 3. Nothing is applied unless the
  // whole file is accepted.
  ASSERT_TRUE(Calc().SetIntVariable("sysFlags[2,1]", 0, 5));
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    folder.Write("SaveData/Damaged.dat", bytes);
    platform::FlushPathCache();
    EXPECT_FALSE(thread->Saves().ReadSystemData("Damaged.dat"));
    EXPECT_EQ(Int("sysFlags[2,1]"), 5);
    EXPECT_EQ(fileUse.GetValue("bg\\one.png"), 3);
  }
  EXPECT_FALSE(thread->Saves().ReadSystemData("Missing.dat"));
}

TEST_F(SystemData, WritingKeepsThePreviousFileAsBackupOrWhole) {
  Fill();
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  const std::string first = FileBytes();
  ASSERT_TRUE(Calc().SetIntVariable("sysFlags[2,1]", 0, 9));
  // With true, the previous file is kept as SystemData.dat.bak.
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat", true));
  EXPECT_EQ(FileBytes("SystemData.dat.bak"), first);
  EXPECT_NE(FileBytes(), first);

  // Root ignores the read-only mode, so the failure case runs only for other users. A failed write
  // leaves both the main file and the backup as they were.
  if (geteuid() != 0) {
    const std::string second = FileBytes();
    chmod((folder.Path() / "SaveData").c_str(), 0555);
    ASSERT_TRUE(Calc().SetIntVariable("sysFlags[2,1]", 0, 10));
    EXPECT_FALSE(thread->Saves().WriteSystemData("SystemData.dat", true));
    EXPECT_EQ(FileBytes(), second);
    EXPECT_EQ(FileBytes("SystemData.dat.bak"), first);
  }
}

// An unchanged system data is not written again (the file keeps its inode),
// but one that changed, or whose file or backup changed on disk, is.
TEST_F(SystemData, AnUnchangedFileIsNotRewritten) {
  // Stats the file on disk. A rewrite gives SystemData.dat a new inode, so an unchanged inode
  // means no write took place.
  auto inode = [&](const std::string& name) {
    struct stat info {};
    EXPECT_EQ(stat((folder.Path() / "SaveData" / name).c_str(), &info), 0) << name;
    return info.st_ino;
  };
  Fill();
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  const auto written = inode("SystemData.dat");
  // No ".bak" yet: a write that keeps one still happens, once.
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat", true));
  ASSERT_TRUE(Exists("SystemData.dat.bak"));
  const auto kept = inode("SystemData.dat");
  EXPECT_NE(kept, written);
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat", true));
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  EXPECT_EQ(inode("SystemData.dat"), kept);

  const std::string good = FileBytes();
  std::filesystem::remove(folder.Path() / "SaveData" / "SystemData.dat");
  // The in-memory data is unchanged but the file on disk no longer matches it, so the write goes
  // ahead and restores the good bytes.
  folder.Write("SaveData/SystemData.dat", good.substr(0, good.size() - 1));
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat"));
  EXPECT_EQ(FileBytes(), good);

  // Changing a value forces a rewrite, and the previous good file becomes the backup.
  ASSERT_TRUE(Calc().SetIntVariable("sysFlags[2,1]", 0, 43));
  const auto before = inode("SystemData.dat");
  ASSERT_TRUE(thread->Saves().WriteSystemData("SystemData.dat", true));
  EXPECT_NE(inode("SystemData.dat"), before);
  EXPECT_EQ(FileBytes("SystemData.dat.bak"), good);
  EXPECT_NE(FileBytes(), good);
}

}  // namespace
}  // namespace kiv::test
