#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace kiv::platform {
namespace {

TEST(SingleInstance, NameIsTheLowerCasedFileName) {
  EXPECT_EQ(SingleInstanceName("/opt/Games/KIV"), "Application_kiv");
  EXPECT_EQ(SingleInstanceName("C:\\Game\\Game.EXE"), "Application_game.exe");
  EXPECT_EQ(SingleInstanceName("kiv"), "Application_kiv");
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
