// Swapping two save files: the plain cases, and a swapping process killed
// at random moments never loses either game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>

#include "engine/save/KivSaveSwap.h"
#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

constexpr char kA[] = "SaveData\\SaveData0.svd";
constexpr char kB[] = "SaveData\\SaveData1.svd";

std::string Read(const char* file) {
  std::string bytes;
  return platform::ReadGameFile(file, bytes) ? bytes : "(none)";
}

class SaveSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder = platform::ProgramFolder();
    platform::SetProgramFolder(dir.Path());
    platform::CreateGameFolders("SaveData\\");
    gameA = std::string(200000, 'a');
    gameB = std::string(150000, 'b');
  }
  void TearDown() override { platform::SetProgramFolder(savedFolder); }
  std::filesystem::path savedFolder;
  test::TTempDir dir;
  std::string gameA, gameB;
};

TEST_F(SaveSwapTest, SwapsTwoFilesOrMovesOneOntoAnEmptySlot) {
  platform::WriteGameFile(kA, gameA);
  platform::WriteGameFile(kB, gameB);
  ASSERT_TRUE(SwapSaveFiles(kA, kB));
  EXPECT_EQ(Read(kA), gameB);
  EXPECT_EQ(Read(kB), gameA);
  EXPECT_FALSE(platform::GameFileExists("SaveData\\SaveSwap.dat"));
  EXPECT_FALSE(platform::GameFileExists("SaveData\\SaveSwap.tmp"));

  ASSERT_TRUE(platform::DeleteGameFile(kA));
  ASSERT_TRUE(SwapSaveFiles(kA, kB));
  EXPECT_EQ(Read(kA), gameA);
  EXPECT_EQ(Read(kB), "(none)");
  EXPECT_TRUE(SwapSaveFiles(kA, "saveDATA\\savedata0.SVD"));  // the same file
  EXPECT_EQ(Read(kA), gameA);
  EXPECT_TRUE(SwapSaveFiles("SaveData\\SaveData5.svd", "SaveData\\SaveData6.svd"));  // neither exists
}

TEST_F(SaveSwapTest, AJournalFromAnInterruptedSwapIsCompleted) {
  struct {
    const char* name;
    bool aPresent, bPresent, parked;  // A, B and the file parked under the third name
  } cases[] = {
      {"journal written, nothing moved", true, true, false},
      {"A parked", false, true, true},
      {"B moved to A, A parked", true, false, true},
      {"all moved, journal left", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DeleteGameFile(kA);
    platform::DeleteGameFile(kB);
    const bool done = std::string(c.name) == "all moved, journal left";
    if (c.aPresent) platform::WriteGameFile(kA, done || c.parked ? gameB : gameA);
    if (c.bPresent) platform::WriteGameFile(kB, done ? gameA : gameB);
    if (c.parked) platform::WriteGameFile("SaveData\\SaveSwap.tmp", gameA);
    platform::WriteGameFile("SaveData\\SaveSwap.dat", std::string(kA) + "\n" + kB + "\n");
    ASSERT_TRUE(FinishSaveSwap());
    const bool swapped = c.parked || done;
    EXPECT_EQ(Read(kA), swapped ? gameB : gameA);
    EXPECT_EQ(Read(kB), swapped ? gameA : gameB);
    EXPECT_FALSE(platform::GameFileExists("SaveData\\SaveSwap.dat"));
    EXPECT_FALSE(platform::GameFileExists("SaveData\\SaveSwap.tmp"));
  }
  // A journal naming files outside its folder moves nothing.
  platform::WriteGameFile("SaveData\\SaveSwap.dat", "..\\x\n..\\y\n");
  EXPECT_TRUE(FinishSaveSwap());
  EXPECT_EQ(Read(kA), gameB);
}

TEST_F(SaveSwapTest, AJournalNamingItselfOrTheParkedFileLosesNoGame) {
  const char* const journals[] = {
      "SaveData\\SaveData0.svd\nSaveData\\SaveSwap.dat\n",
      "SaveData\\savesWAP.DAT\nSaveData\\SaveData0.svd\n",
      "SaveData\\SaveSwap.tmp\nSaveData\\SaveData1.svd\n",
      "SaveData\\SaveData1.svd\nSaveData\\saveswap.TMP\n",
  };
  for (const char* journal : journals) {
    SCOPED_TRACE(journal);
    platform::DeleteGameFile(kA);
    platform::WriteGameFile(kB, gameB);
    platform::WriteGameFile("SaveData\\SaveSwap.tmp", gameA);
    platform::WriteGameFile("SaveData\\SaveSwap.dat", journal);
    FinishSaveSwap();
    // The parked game stays where a later look can find it.
    EXPECT_EQ(Read("SaveData\\SaveSwap.tmp"), gameA);
    EXPECT_EQ(Read(kB), gameB);
    EXPECT_EQ(Read(kA), "(none)");
  }
}

TEST_F(SaveSwapTest, AParkedFileWithNoJournalIsNeverOverwritten) {
  platform::WriteGameFile(kA, gameA);
  platform::WriteGameFile(kB, gameB);
  platform::WriteGameFile("SaveData\\SaveSwap.tmp", "parked game");
  EXPECT_FALSE(FinishSaveSwap());
  EXPECT_FALSE(SwapSaveFiles(kA, kB));
  EXPECT_EQ(Read(kA), gameA);
  EXPECT_EQ(Read(kB), gameB);
  EXPECT_EQ(Read("SaveData\\SaveSwap.tmp"), "parked game");
}

TEST_F(SaveSwapTest, KilledAtRandomMomentsNeverLosesEitherGame) {
  platform::WriteGameFile(kA, gameA);
  platform::WriteGameFile(kB, gameB);
  std::mt19937 random(1234);
  int cutShort = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (;;) {
        if (!SwapSaveFiles(kA, kB)) _exit(3);
        if (write(ready[1], "s", 1) != 1) _exit(4);
      }
    }
    close(ready[1]);
    // Let a few swaps finish, then kill the child at a random moment of the
    // swaps that follow (a swap takes some milliseconds, most of it in the
    // flushes to the disk).
    const int swaps = static_cast<int>(random() % 3);
    char byte;
    for (int i = 0; i < swaps; ++i) ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 20000);
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the swapping process failed with " << WEXITSTATUS(status);

    // Before anything is repaired, both games are whole files on the disk.
    platform::FlushPathCache();
    const std::string parked = Read("SaveData\\SaveSwap.tmp");
    const std::string a = Read(kA), b = Read(kB);
    if (parked != "(none)") ++cutShort;
    EXPECT_TRUE(a == gameA || b == gameA || parked == gameA);
    EXPECT_TRUE(a == gameB || b == gameB || parked == gameB);
    // After the repair the two slots hold the two games.
    ASSERT_TRUE(FinishSaveSwap());
    const std::string afterA = Read(kA), afterB = Read(kB);
    EXPECT_TRUE((afterA == gameA && afterB == gameB) || (afterA == gameB && afterB == gameA));
    EXPECT_FALSE(platform::GameFileExists("SaveData\\SaveSwap.dat"));
    EXPECT_FALSE(platform::GameFileExists("SaveData\\SaveSwap.tmp"));
  }
  // How many kills landed between the renames depends on the machine; it is
  // reported, not required.
  RecordProperty("KillsWithAParkedGame", cutShort);
}

}  // namespace
}  // namespace kiv
