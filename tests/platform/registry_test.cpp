// The emulated registry: keys and values compared without regard to case,
// deleting whole branches, the limits, the store file written atomically
// under $XDG_CONFIG_HOME and read again when it changes, and an unreadable
// store kept aside once with a fresh one in its place.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;
using TNames = std::vector<std::string>;

// Sets only Name and Text, so the value keeps a default TRegistryValue's IsInteger and is written
// as text.
TRegistryValue Text(std::string name, std::string text) {
  TRegistryValue value;
  value.Name = std::move(name);
  value.Text = std::move(text);
  return value;
}

// Sets IsInteger so the store reads Integer and not Text.
TRegistryValue Integer(std::string name, int32_t integer) {
  TRegistryValue value;
  value.Name = std::move(name);
  value.IsInteger = true;
  value.Integer = integer;
  return value;
}

TEST(RegistryStore, NamesCompareWithoutCaseAndKeepTheirFirstForm) {
  TRegistryStore store;
  ASSERT_TRUE(store.CreateKey(rrCurrentUser, "Software\\Maker\\Game"));
  EXPECT_TRUE(store.KeyExists(rrCurrentUser, "SOFTWARE\\maker"));
  EXPECT_TRUE(store.KeyExists(rrCurrentUser, "\\software\\MAKER\\game\\"));
  // An empty path names the hive's root, which exists even though no key was created there
  // directly.
  EXPECT_TRUE(store.KeyExists(rrCurrentUser, ""));
  // Hives are kept apart: a key made under rrCurrentUser does not exist under rrLocalMachine.
  EXPECT_FALSE(store.KeyExists(rrLocalMachine, "Software"));
  // Two-byte characters are not folded: "ｱ" is not "ア", and a trail byte
  // that equals "\" does not split the name ("表").
  ASSERT_TRUE(store.CreateKey(rrUsers,
                              "\x95\x5C"
                              "A"));
  // Only the final ASCII letter differs in case here, so this lookup succeeds by ASCII folding
  // alone, and the listing below keeps the name as it was first written.
  EXPECT_TRUE(store.KeyExists(rrUsers,
                              "\x95\x5C"
                              "a"));
  EXPECT_EQ(store.SubKeyNames(rrUsers, ""), (TNames{"\x95\x5C"
                                                    "A"}));

  // The next write names the same key and value in other letter cases, so it replaces this text
  // value, type included, rather than adding a second one.
  ASSERT_TRUE(store.WriteValue(rrCurrentUser, "software\\maker\\game", Text("Path", "C:\\x")));
  ASSERT_TRUE(store.WriteValue(rrCurrentUser, "Software\\Maker\\Game", Integer("PATH", 7)));
  const std::optional<TRegistryValue> value = store.ReadValue(rrCurrentUser, "SOFTWARE\\MAKER\\GAME", "path");
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->IsInteger);
  EXPECT_EQ(value->Integer, 7);
  // Only one value is listed, and it keeps its first spelling "Path" although the last write used
  // "PATH".
  EXPECT_EQ(store.ValueNames(rrCurrentUser, "software\\maker\\game"), (TNames{"Path"}));
  EXPECT_EQ(store.SubKeyNames(rrCurrentUser, "software"), (TNames{"Maker"}));
  // A missing key gives no list at all, which is not the same as an empty list.
  EXPECT_FALSE(store.SubKeyNames(rrCurrentUser, "software\\none"));
  // WriteValue does not create keys, so writing under a missing key fails.
  EXPECT_FALSE(store.WriteValue(rrCurrentUser, "software\\none", Text("a", "b")));
}

// Keys are matched by whole path components: "a\b2" and "ab" share a prefix with "a\b" but survive
// its deletion, while "a\b\c" goes with it.
TEST(RegistryStore, DeletingAKeyTakesItsBranchOnly) {
  TRegistryStore store;
  for (const char* key : {"a\\b\\c", "a\\b2", "ab"}) ASSERT_TRUE(store.CreateKey(rrClassesRoot, key));
  EXPECT_TRUE(store.DeleteKey(rrClassesRoot, "A\\B"));
  EXPECT_FALSE(store.KeyExists(rrClassesRoot, "a\\b\\c"));
  EXPECT_FALSE(store.KeyExists(rrClassesRoot, "a\\b"));
  EXPECT_TRUE(store.KeyExists(rrClassesRoot, "a\\b2"));
  EXPECT_TRUE(store.KeyExists(rrClassesRoot, "ab"));
  // Deleting a key that is not there reports success, but the root (empty path) may not be
  // deleted.
  EXPECT_TRUE(store.DeleteKey(rrClassesRoot, "missing"));
  EXPECT_FALSE(store.DeleteKey(rrClassesRoot, ""));

  ASSERT_TRUE(store.WriteValue(rrClassesRoot, "ab", Text("v", "1")));
  EXPECT_TRUE(store.DeleteValue(rrClassesRoot, "AB", "V"));
  // A value already gone still deletes successfully, while a value under a missing key does not.
  EXPECT_TRUE(store.DeleteValue(rrClassesRoot, "ab", "v"));
  EXPECT_FALSE(store.DeleteValue(rrClassesRoot, "missing", "v"));
  EXPECT_EQ(store.ValueNames(rrClassesRoot, "ab"), TNames{});
}

// Every refused call is checked against the copy `before`, so a limit must be tested before
// anything changes.
TEST(RegistryStore, LimitsRefuseWithoutChange) {
  TRegistryStore store;
  std::string deep = "k";
  // deep ends with exactly kMaxKeyDepth components: with a depth of 3 the loop adds "\k" twice and
  // gives "k\k\k".
  for (size_t i = 1; i < TRegistryStore::kMaxKeyDepth; ++i) deep += "\\k";
  EXPECT_TRUE(store.CreateKey(rrCurrentUser, deep));
  const TRegistryStore before = store;
  // One component more than kMaxKeyDepth is refused.
  EXPECT_FALSE(store.CreateKey(rrCurrentUser, deep + "\\k"));
  EXPECT_FALSE(store.CreateKey(rrCurrentUser, std::string(TRegistryStore::kMaxNameBytes + 1, 'n')));
  EXPECT_FALSE(
      store.WriteValue(rrCurrentUser, "k", Text(std::string(TRegistryStore::kMaxNameBytes + 1, 'n'), "")));
  EXPECT_FALSE(
      store.WriteValue(rrCurrentUser, "k", Text("v", std::string(TRegistryStore::kMaxValueBytes + 1, 'x'))));
  EXPECT_EQ(store, before);
  // A value of exactly kMaxValueBytes is accepted, so the limit is inclusive.
  EXPECT_TRUE(
      store.WriteValue(rrCurrentUser, "k", Text("v", std::string(TRegistryStore::kMaxValueBytes, 'x'))));
}

TEST(RegistryStore, FileReadsBackAndRefusesDamage) {
  TRegistryStore store;
  ASSERT_TRUE(store.CreateKey(rrCurrentUser, "Software\\Game"));
  ASSERT_TRUE(store.WriteValue(rrCurrentUser, "Software\\Game", Text("Name", "\x95\x5C")));
  ASSERT_TRUE(store.WriteValue(rrCurrentUser, "Software\\Game", Integer("Count", -5)));
  // A key in a second hive makes the round trip cover more than one hive.
  ASSERT_TRUE(store.CreateKey(rrDynData, "x"));
  const std::string bytes = store.Serialize();
  EXPECT_EQ(TRegistryStore::Parse(bytes), store);
  // Every strict prefix is refused, from the empty string (cut 0) up to one byte short, so the
  // format must show truncation at any byte; one byte too many is refused as well.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(TRegistryStore::Parse(bytes.substr(0, cut))) << cut;
  EXPECT_FALSE(TRegistryStore::Parse(bytes + "x"));
}

// Points XDG_CONFIG_HOME at a temporary folder, so the store file is that folder's kiv/registry.
class UserRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);
    // Takes away any kept-aside path left by an earlier test; as the tests below show, a take
    // leaves "" for the next one.
    TakeRegistryKeptAside();
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  fs::path StoreFile() const { return folder_.Path() / "kiv" / "registry"; }

  test::TTempDir folder_;

 private:
  // Empty when the variable was unset, so TearDown unsets it rather than setting it to an empty
  // string.
  std::optional<std::string> saved_;
};

TEST_F(UserRegistry, ChangesAreWrittenToTheStoreFile) {
  EXPECT_EQ(UserRegistryPath(), StoreFile());
  EXPECT_FALSE(ReadUserRegistry().KeyExists(rrCurrentUser, "a"));
  ASSERT_TRUE(
      ChangeUserRegistry([](TRegistryStore& store) { return store.CreateKey(rrCurrentUser, "a\\b"); }));
  ASSERT_TRUE(fs::exists(StoreFile()));
  std::string bytes = folder_.Read("kiv/registry");
  const std::optional<TRegistryStore> onDisk = TRegistryStore::Parse(bytes);
  ASSERT_TRUE(onDisk);
  EXPECT_TRUE(onDisk->KeyExists(rrCurrentUser, "a\\b"));

  // A refused change writes nothing.
  EXPECT_FALSE(ChangeUserRegistry([](TRegistryStore& store) {
    // The callback changes the store but returns false, so the change is seen neither by the next
    // ReadUserRegistry nor in the file's bytes.
    store.CreateKey(rrCurrentUser, "c");
    return false;
  }));
  EXPECT_FALSE(ReadUserRegistry().KeyExists(rrCurrentUser, "c"));
  EXPECT_EQ(folder_.Read("kiv/registry"), bytes);

  // The file changed by someone else is read again.
  TRegistryStore other;
  other.CreateKey(rrUsers, "z");
  // Another store written over the file is loaded whole on the next read, replacing the earlier
  // contents, so "a" is gone.
  folder_.Write("kiv/registry", other.Serialize());
  EXPECT_TRUE(ReadUserRegistry().KeyExists(rrUsers, "z"));
  EXPECT_FALSE(ReadUserRegistry().KeyExists(rrCurrentUser, "a"));
  // A well-formed file that was replaced is not kept aside.
  EXPECT_EQ(TakeRegistryKeptAside(), "");
}

// An unreadable store is renamed with ".unreadable" added on the first read, which then starts
// from an empty store; TakeRegistryKeptAside reports the new path once.
TEST_F(UserRegistry, UnreadableStoreIsKeptAsideOnce) {
  folder_.Write("kiv/registry", "not a store");
  EXPECT_FALSE(ReadUserRegistry().KeyExists(rrCurrentUser, "a"));
  const fs::path aside = StoreFile().string() + ".unreadable";
  EXPECT_EQ(TakeRegistryKeptAside(), aside.string());
  EXPECT_EQ(folder_.Read("kiv/registry.unreadable"), "not a store");
  // The fresh store now reads without trouble, so nothing new is reported.
  ReadUserRegistry();
  EXPECT_EQ(TakeRegistryKeptAside(), "");
  // A fresh store takes changes; a second damaged file gets the next name.
  EXPECT_TRUE(ChangeUserRegistry([](TRegistryStore& store) { return store.CreateKey(rrCurrentUser, "a"); }));
  EXPECT_TRUE(ReadUserRegistry().KeyExists(rrCurrentUser, "a"));
  // A second file that does not parse gets ".unreadable.1", since ".unreadable" is already taken.
  folder_.Write("kiv/registry", "KIVREG1");
  ReadUserRegistry();
  EXPECT_EQ(TakeRegistryKeptAside(), StoreFile().string() + ".unreadable.1");
}

// When the damaged file cannot be renamed, TakeRegistryKeptAside reports the store's own path and
// changes are refused, so the damaged bytes are never replaced.
TEST_F(UserRegistry, StoreThatCannotBeKeptAsideIsNeverOverwritten) {
  folder_.Write("kiv/registry", "damaged");
  // 0500 leaves the owner read and search rights on the folder but no write right; root ignores
  // this, hence the skip below.
  ASSERT_EQ(chmod((folder_.Path() / "kiv").c_str(), 0500), 0);
  if (access((folder_.Path() / "kiv").c_str(), W_OK) == 0) {
    // The write right is given back before skipping, so the folder can be changed again.
    chmod((folder_.Path() / "kiv").c_str(), 0700);
    GTEST_SKIP() << "the folder stays writable (running as root)";
  }
  EXPECT_FALSE(ReadUserRegistry().KeyExists(rrCurrentUser, "a"));
  EXPECT_EQ(TakeRegistryKeptAside(), StoreFile().string());
  EXPECT_FALSE(ChangeUserRegistry([](TRegistryStore& store) { return store.CreateKey(rrCurrentUser, "a"); }));
  // The write right is restored before the file is read.
  chmod((folder_.Path() / "kiv").c_str(), 0700);
  EXPECT_EQ(folder_.Read("kiv/registry"), "damaged");
}

}  // namespace
}  // namespace kiv::platform
