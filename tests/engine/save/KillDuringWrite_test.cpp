// A writer killed (SIGKILL) at random moments while it replaces a save file
// or the system-data file always leaves a whole file behind: the old one or
// the new one, each of which loads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/eval/KivReturnValue.h"
#include "engine/eval/KivValueLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/save/KivSystemData.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/KivLabelLog.h"
#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv::test {
namespace {

constexpr uint32_t kSeed = 4711;
constexpr int kKills = 200;

class KillDuringWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder_ = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    std::filesystem::create_directories(folder.Path() / "SaveData");
  }
  void TearDown() override { platform::SetProgramFolder(savedFolder_); }

  // Runs `write` (generation 1, 2, ...) in a child process that announces
  // each generation on a pipe before writing it, kills the child with
  // SIGKILL after a random number of announcements and a random spin, then
  // hands `check` the last generation announced. Repeated kKills times.
  void KillRepeatedly(const std::function<void(int)>& write, const std::function<void(int)>& check) {
    std::mt19937 random(57);
    int generation = 0;
    for (int round = 0; round < kKills; ++round) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const int first = generation + 1;
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(fds[0]);
        for (int g = first; g < first + 1000; ++g) {
          const char byte = 1;
          if (::write(fds[1], &byte, 1) != 1) _exit(1);
          write(g);
        }
        _exit(0);
      }
      close(fds[1]);
      const int announcements = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < announcements; ++i) {
        char byte;
        ASSERT_EQ(read(fds[0], &byte, 1), 1);
        ++generation;
      }
      // A spin of random length lets the kill land anywhere in the write.
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 3000);
      while (std::chrono::steady_clock::now() < until) {
      }
      ::kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      close(fds[0]);
      // Generations announced but not read are counted too: the child may
      // have gone on past the ones the parent read.
      platform::FlushPathCache();
      check(generation);
      generation += 1000;  // the next child's generations are new ones
    }
  }

  TTempDir folder;

 private:
  std::filesystem::path savedFolder_;
};

// The data of generation g: 20000 bytes that tell g.
std::string SaveBytes(int g) {
  return std::string(20000, static_cast<char>('A' + g % 26)) + std::to_string(g);
}

// The save file of generation g, as its bytes on disk.
std::string SaveFileBytes(int g) {
  TKivSaveData save(kSeed);
  save.SetHeader("", "", "", "", "");
  const std::string bytes = SaveBytes(g);
  TMemoryStream stream(bytes.data(), bytes.size());
  save.SetData(stream);
  TMemoryStream file;
  EXPECT_TRUE(save.SaveToStream(&file, true, true));
  return std::string(reinterpret_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()));
}

// The system data of generation g: 3000 variables that all hold g.
std::string SystemDataBytes(int g) {
  TValue table;
  table.Declare("gen", "int", true, 7, svtInteger, 0, 3000, 0, 0, 0);
  TReturnValue value;
  value.Set(svtInteger, g, "");
  for (int32_t i = 0; i < 3000; ++i) table.WriteValue(0, {i, 0, 0, 0}, true, value);
  TLabelLog log;
  log.SetValue("gen", g, true);
  return BuildSystemData(table, &log, &log, kSeed);
}

void ExpectWholeSave() {
  TKivSaveData loaded(kSeed);
  ASSERT_TRUE(loaded.LoadFromFile("SaveData\\slot.svd", false, true));
  const std::vector<uint8_t>& bytes = loaded.Data()->Bytes();
  const std::string text(bytes.begin(), bytes.end());
  const int g = std::atoi(text.c_str() + 20000);
  ASSERT_EQ(text, SaveBytes(g));
}

void ExpectWholeSystemData() {
  for (const char* name : {"SaveData\\SystemData.dat", "SaveData\\SystemData.dat.bak"}) {
    SCOPED_TRACE(name);
    std::string bytes;
    ASSERT_TRUE(platform::ReadGameFile(name, bytes));
    TMemoryStream file(bytes.data(), bytes.size());
    TSystemDataSections sections;
    ASSERT_TRUE(ParseSystemData(file, kSeed, sections));
    TValue table;
    ASSERT_TRUE(table.LoadFromStream(*sections.Table));
    TReturnValue first, last;
    ASSERT_TRUE(table.ReadValue(0, {0, 0, 0, 0}, true, first));
    ASSERT_TRUE(table.ReadValue(0, {2999, 0, 0, 0}, true, last));
    EXPECT_EQ(first.IntValue, last.IntValue);
  }
}

TEST_F(KillDuringWrite, ASaveFileIsAlwaysWhole) {
  ASSERT_TRUE(platform::WriteGameFileAtomic("SaveData\\slot.svd", SaveFileBytes(0)));
  KillRepeatedly([](int g) { platform::WriteGameFileAtomic("SaveData\\slot.svd", SaveFileBytes(g)); },
                 [](int) { ExpectWholeSave(); });
}

TEST_F(KillDuringWrite, TheSystemDataFileAndItsBackupAreAlwaysWhole) {
  auto write = [](int g) { platform::WriteGameFileKeepingBackup("SaveData\\SystemData.dat", SystemDataBytes(g)); };
  write(0);
  write(0);
  KillRepeatedly(write, [](int) { ExpectWholeSystemData(); });
}

// A save writes the system data and the save file together, flushing both
// before either is renamed: a kill at any moment leaves each of the three
// files whole.
TEST_F(KillDuringWrite, ASaveAndTheSystemDataWrittenTogetherAreAlwaysWhole) {
  auto write = [](int g) {
    const std::string system = SystemDataBytes(g), save = SaveFileBytes(g);
    std::vector<platform::TGameFileReplacement> files = {{"SaveData\\SystemData.dat", system, true},
                                                         {"SaveData\\slot.svd", save}};
    platform::ReplaceGameFiles(files);
  };
  write(0);
  write(0);
  KillRepeatedly(write, [](int) {
    ExpectWholeSave();
    ExpectWholeSystemData();
  });
}

}  // namespace
}  // namespace kiv::test
