// SIGINT, SIGTERM and SIGHUP as the system's request to end the program,
// each in a process of its own (the handlers stay for the process's life).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/window.h"

namespace kiv::platform {
namespace {

TEST(QuitSignals, TheFirstIsARequestAndASecondCtrlCEndsAtOnce) {
  const struct {
    const char* what;
    int first, second;
    bool killed;  // by the second signal
  } cases[] = {
      {"SIGTERM, then Ctrl-C", SIGTERM, SIGINT, true},
      {"Ctrl-C twice", SIGINT, SIGINT, true},
      {"SIGHUP, then SIGINT", SIGHUP, SIGINT, true},
      {"SIGINT, then SIGTERM: still shutting down", SIGINT, SIGTERM, false},
      {"SIGHUP, then SIGHUP", SIGHUP, SIGHUP, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HandleQuitSignals();
      if (TakeQuitSignal()) _exit(10);  // none came yet
      raise(c.first);
      if (!TakeQuitSignal()) _exit(11);
      if (TakeQuitSignal()) _exit(12);  // handed on once
      raise(c.second);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
}

}  // namespace
}  // namespace kiv::platform
