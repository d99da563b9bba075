#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/TempDir.h"

namespace kiv::platform {
namespace {

// The name is the program's file name lower-cased, then a mark of the game
// folder: the same folder by any path gives one name, another folder
// another.
TEST(SingleInstance, NameIsTheProgramAndTheGameFolder) {
  test::TTempDir games;
  const auto first = games.Path() / "first";
  const auto second = games.Path() / "second";
  std::filesystem::create_directories(first / "sub");
  std::filesystem::create_directories(second);
  std::filesystem::create_symlink(first, games.Path() / "link");
  const std::string name = SingleInstanceName("/opt/Games/KIV", first);
  EXPECT_EQ(name.rfind("Application_kiv_", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("Application_kiv_").size() + 16) << name;
  EXPECT_EQ(SingleInstanceName("C:\\Game\\Game.EXE", first).rfind("Application_game.exe_", 0), 0u);
  for (const auto& samePlace : {games.Path() / "link", first / "sub" / "..", first / "."})
    EXPECT_EQ(SingleInstanceName("kiv", samePlace), name) << samePlace;
  EXPECT_NE(SingleInstanceName("kiv", second), name);
  EXPECT_NE(SingleInstanceName("kiv2", first), name);
  // A program name too long for a file name is cut; the lock file's name
  // stays within 255 bytes.
  const std::string longName = SingleInstanceName(std::string(400, 'k'), first);
  EXPECT_LE(SingleInstanceLockFile(longName).filename().string().size(), 255u);
  EXPECT_EQ(SingleInstanceLockFile("a/b").filename(), "a_b.lock");
}

// Runs a second process that tries the lock and reports whether it got it.
bool SecondProcessGetsLock(const std::string& name) {
  pid_t child = fork();
  if (child == 0) {
    TSingleInstanceLock lock;
    _exit(lock.Acquire(name) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(SingleInstance, SecondProcessIsRefusedWhileTheFirstHoldsTheLock) {
  const std::string name = "Application_kivtest" + std::to_string(getpid());
  {
    TSingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(name));
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(SecondProcessGetsLock(name));
    TSingleInstanceLock sameProcess;
    EXPECT_FALSE(sameProcess.Acquire(name));
    first.Release();
    EXPECT_TRUE(SecondProcessGetsLock(name));
  }
  std::filesystem::remove(SingleInstanceLockFile(name));
}

TEST(SingleInstance, LockEndsWithAKilledHolder) {
  const std::string name = "Application_kivtest" + std::to_string(getpid()) + "k";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    TSingleInstanceLock lock;
    char ok = lock.Acquire(name) ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(SecondProcessGetsLock(name));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(SecondProcessGetsLock(name));
  close(ready[0]);
  close(ready[1]);
  std::filesystem::remove(SingleInstanceLockFile(name));
}

}  // namespace
}  // namespace kiv::platform
