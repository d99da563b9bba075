// The "reg" object's commands over the emulated registry (a store file in a
// folder of the test's own): root names, answers, the list queries, a store
// that cannot be written answering 0, an unreadable store logged once; and
// the "tcp" object, which takes every command and does nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataStringList.h"
#include "platform/registry.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

using TLines = std::vector<std::string>;

// Limits the size of the files this process writes, for its life; writing
// beyond it fails (EFBIG) instead of raising a signal. Root is held to it
// as well, unlike to file modes.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

class RegistryCommandsTest : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    platform::TakeRegistryKeptAside();
    list = AddObject(std::make_unique<TKivObjectDataStringList>("names"));
    AddObject(std::make_unique<TKivObjectDataTCP>("notalist"));
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    TScriptThreadTest::TearDown();
  }

  // The answer of a command, which every "reg" command gives.
  int32_t Reg(const std::string& statement) {
    last = Command(reg_, statement);
    EXPECT_TRUE(last.Taken) << statement;
    return last.Ints.at(0);
  }

  test::TTempDir config_;
  TKivObjectRegistry reg_{"reg"};
  TKivObjectDataStringList* list = nullptr;
  test::TCommandOutcome last;

 private:
  std::optional<std::string> saved_;
};

TEST_F(RegistryCommandsTest, RootNamesSelectTheirRootAndAnyOtherTheMachine) {
  ASSERT_EQ(Reg("k,\"hkey_current_user\",\"Software\\Game\""), 1);
  EXPECT_EQ(Reg("?k,\"HKEY_CURRENT_USER\",\"software\\game\""), 1);
  EXPECT_EQ(Reg("?k,\"HKEY_LOCAL_MACHINE\",\"Software\\Game\""), 0);
  // A short form is no alias: it selects the machine root.
  ASSERT_EQ(Reg("k,\"HKCU\",\"Software\\Other\""), 1);
  EXPECT_EQ(Reg("?k,\"HKEY_LOCAL_MACHINE\",\"Software\\Other\""), 1);
  EXPECT_EQ(Reg("?k,\"hkey_current_user\",\"Software\\Other\""), 0);
  EXPECT_EQ(Reg("?k,\"\",\"Software\\Other\""), 1);

  const char* roots[] = {"HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                         "HKEY_DYN_DATA"};
  for (const char* root : roots) {
    SCOPED_TRACE(root);
    ASSERT_EQ(Reg(std::string("k,\"") + root + "\",\"Only\""), 1);
    EXPECT_EQ(Reg("?k,\"HKEY_LOCAL_MACHINE\",\"Only\""), 0);
    EXPECT_EQ(Reg(std::string("?k,\"") + root + "\",\"ONLY\""), 1);
    EXPECT_EQ(Reg(std::string("dk,\"") + root + "\",\"Only\""), 1);
  }
}

TEST_F(RegistryCommandsTest, ValuesReadAsTextOrInteger) {
  const std::string key = "\"HKEY_CURRENT_USER\",\"Software\\Game\"";
  ASSERT_EQ(Reg("vs," + key + ",\"Name\",\"Alice\""), 1);
  ASSERT_EQ(Reg("vi," + key + ",\"Count\",42"), 1);
  EXPECT_EQ(Reg("?v," + key + ",\"NAME\""), 0);
  EXPECT_EQ(last.Strs.at(0), "Alice");
  EXPECT_EQ(Reg("?v," + key + ",\"count\""), 42);
  EXPECT_EQ(last.Strs.at(0), "");
  EXPECT_EQ(Reg("?v," + key + ",\"missing\""), 0);
  EXPECT_EQ(last.Strs.at(0), "");
  // A text over an integer replaces it.
  ASSERT_EQ(Reg("vs," + key + ",\"Count\",\"12\""), 1);
  EXPECT_EQ(Reg("?v," + key + ",\"Count\""), 0);
  EXPECT_EQ(last.Strs.at(0), "12");

  EXPECT_EQ(Reg("dv," + key + ",\"Name\""), 1);
  EXPECT_EQ(Reg("?v," + key + ",\"Name\""), 0);
  EXPECT_EQ(last.Strs.at(0), "");
  EXPECT_EQ(Reg("dv,\"HKEY_CURRENT_USER\",\"Software\\None\",\"Name\""), 0);
  // Every command starts by clearing the results.
  thread->Results().SetStrVariable("ResultStr", 0, "old");
  thread->Results().SetIntVariable("ResultInt", 1, 9);
  Reg("?k," + key);
  EXPECT_EQ(last.Strs.at(0), "");
  EXPECT_EQ(last.Ints.at(1), 0);
}

TEST_F(RegistryCommandsTest, DeletingAMissingKeySucceeds) {
  EXPECT_EQ(Reg("dk,\"HKEY_CURRENT_USER\",\"No\\Such\\Key\""), 1);
  ASSERT_EQ(Reg("k,\"HKEY_CURRENT_USER\",\"A\\B\\C\""), 1);
  EXPECT_EQ(Reg("dk,\"HKEY_CURRENT_USER\",\"a\\b\""), 1);
  EXPECT_EQ(Reg("?k,\"HKEY_CURRENT_USER\",\"A\\B\\C\""), 0);
  EXPECT_EQ(Reg("?k,\"HKEY_CURRENT_USER\",\"A\""), 1);
}

TEST_F(RegistryCommandsTest, ListQueriesFillOnlyAListObject) {
  const std::string key = "\"HKEY_CURRENT_USER\",\"Software\"";
  for (const char* sub : {"Beta", "alpha"})
    ASSERT_EQ(Reg(std::string("k,\"HKEY_CURRENT_USER\",\"Software\\") + sub + "\""), 1);
  ASSERT_EQ(Reg("vs," + key + ",\"One\",\"1\""), 1);
  ASSERT_EQ(Reg("vi," + key + ",\"Two\",2"), 1);

  list->Lines = {"kept"};
  EXPECT_EQ(Reg("?kl,\"notalist\"," + key), 0);
  EXPECT_EQ(Reg("?kl,\"nothing\"," + key), 0);
  EXPECT_EQ(Reg("?kl,\"names\",\"HKEY_CURRENT_USER\",\"Missing\""), 0);
  EXPECT_EQ(list->Lines, TLines{"kept"});

  EXPECT_EQ(Reg("?kl,\"names\"," + key), 1);
  EXPECT_EQ(list->Lines, (TLines{"alpha", "Beta"}));
  EXPECT_EQ(Reg("?vl,\"names\"," + key), 1);
  EXPECT_EQ(list->Lines, (TLines{"One", "Two"}));
}

TEST_F(RegistryCommandsTest, WritesTheStoreCannotTakeAnswerZero) {
  const std::string key = "\"HKEY_CURRENT_USER\",\"Software\\Game\"";
  ASSERT_EQ(Reg("vi," + key + ",\"Count\",1"), 1);
  // A key deeper than the limit.
  std::string deep = "k";
  for (size_t i = 0; i < platform::TRegistryStore::kMaxKeyDepth; ++i) deep += "\\k";
  thread->Results().SetStrVariable("ResultStr", 9, deep);
  EXPECT_EQ(Reg("k,\"HKEY_CURRENT_USER\",ResultStr[9]"), 0);
  thread->Results().SetStrVariable("ResultStr", 9, deep);
  EXPECT_EQ(Reg("vs,\"HKEY_CURRENT_USER\",ResultStr[9],\"Name\",\"x\""), 0);
  EXPECT_EQ(Reg("?k,\"HKEY_CURRENT_USER\",\"k\""), 0);

  // A store file that cannot be written (files limited to a few bytes):
  // every change answers 0.
  TFileSizeLimit limit(16);
  EXPECT_EQ(Reg("k,\"HKEY_CURRENT_USER\",\"Software\\Game\\Sub\""), 0);
  EXPECT_EQ(Reg("vs," + key + ",\"Name\",\"x\""), 0);
  EXPECT_EQ(Reg("vi," + key + ",\"Count\",2"), 0);
  EXPECT_EQ(Reg("dv," + key + ",\"Count\""), 0);
  EXPECT_EQ(Reg("dk," + key), 0);
  // Deleting what is not there needs no writing.
  EXPECT_EQ(Reg("dv," + key + ",\"None\""), 1);
  EXPECT_EQ(Reg("dk,\"HKEY_CURRENT_USER\",\"None\""), 1);
  // Nothing changed.
  EXPECT_EQ(Reg("?v," + key + ",\"Count\""), 1);
  EXPECT_TRUE(last.Errors.empty());
}

TEST_F(RegistryCommandsTest, UnreadableStoreIsLoggedOnceAndReplaced) {
  config_.Write("kiv/registry", "garbage");
  EXPECT_EQ(Reg("?k,\"HKEY_CURRENT_USER\",\"A\""), 0);
  ASSERT_EQ(last.Errors.size(), 1u);
  EXPECT_EQ(last.Errors[0].rfind(registry_texts::kStoreKeptAside, 0), 0u);
  EXPECT_EQ(Reg("k,\"HKEY_CURRENT_USER\",\"A\""), 1);
  EXPECT_TRUE(last.Errors.empty());
  EXPECT_EQ(Reg("?k,\"HKEY_CURRENT_USER\",\"A\""), 1);
  EXPECT_EQ(config_.Read("kiv/registry.unreadable"), "garbage");
}

TEST_F(RegistryCommandsTest, TcpTakesEveryCommandAndChangesNothing) {
  TKivObjectDataTCP tcp("net");
  thread->Results().SetIntVariable("ResultInt", 0, 5);
  thread->Results().SetStrVariable("ResultStr", 0, "kept");
  for (const char* statement : {"open,\"host\",80", "?s", "send,\"x\"", "x", "longword,1", "?"}) {
    SCOPED_TRACE(statement);
    const test::TCommandOutcome outcome = Command(tcp, statement);
    EXPECT_TRUE(outcome.Taken);
    EXPECT_TRUE(outcome.Errors.empty());
    EXPECT_EQ(outcome.Ints.at(0), 5);
    EXPECT_EQ(outcome.Strs.at(0), "kept");
  }
}

}  // namespace
}  // namespace kiv
