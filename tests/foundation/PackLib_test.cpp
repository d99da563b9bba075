#include "foundation/PackLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KivBuildPaths.h"
#include "foundation/support/PackWriter.h"
#include "foundation/uMisc_Sjis.h"
#include "platform/files.h"
#include "support/SjisLiteral.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::TPackWriter;
using test::TPackWriterEntry;
using test::TPackWriterLayout;

std::string Text(const std::unique_ptr<TMemoryStream>& stream) {
  if (!stream) return "<nothing>";
  return std::string(stream->Bytes().begin(), stream->Bytes().end());
}

// Bytes that differ along the whole entry, so that a changed block shows.
std::string Sample(size_t size, int salt) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(salt);
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// Each test runs in a fresh program folder with nothing mounted and no
// hooks, and puts everything back afterwards.
class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProgramFolder_ = platform::ProgramFolder();
    savedCurrentFolder_ = fs::current_path();
    platform::SetProgramFolder(dir_.Path());
    ResetState();
  }
  void TearDown() override {
    ResetState();
    platform::SetProgramFolder(savedProgramFolder_);
    fs::current_path(savedCurrentFolder_);
  }
  static void ResetState() {
    UnmountDataPacks();
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
    DataReadErrorHook = nullptr;
    PackCrcCheck = true;
  }

  // Writes "GameData/data<slot>.pack" holding the entries (names lower-cased
  // as the packs store them); answers where each entry's bytes start.
  std::vector<size_t> WritePack(int slot, const std::vector<TPackWriterEntry>& entries,
                                const std::string& folder = "GameData/") {
    TPackWriter writer;
    writer.entries = entries;
    TPackWriterLayout layout;
    dir_.Write(folder + "data" + std::to_string(slot) + ".pack", writer.Build(&layout));
    return layout.dataOffsets;
  }
  // Overwrites bytes of a file in place (a mounted pack keeps its file open).
  void Patch(const std::string& relative, size_t offset, const std::string& bytes) {
    std::fstream file(dir_.Path() / relative, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  test::TTempDir dir_;

 private:
  fs::path savedProgramFolder_;
  fs::path savedCurrentFolder_;
};

TEST_F(DataFileTest, MountingFindsNoPacksInAnEmptyFolder) {
  EXPECT_FALSE(MountDataPacks("GameData\\"));
  EXPECT_EQ(DataFolder, "");
  ASSERT_NE(FileMemoryCache, nullptr);
  EXPECT_EQ(FileMemoryCache->GetMaxSize(), 0);
  for (int slot = 0; slot < kDataPackSlotCount; ++slot) EXPECT_FALSE(IsPackSlotMounted(slot)) << slot;
}

TEST_F(DataFileTest, PackNumbersMayHaveGaps) {
  WritePack(0, {{"zero.txt", "0"}});
  WritePack(5, {{"five.txt", "5"}});
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_EQ(DataFolder, "GameData\\");
  for (int slot = -1; slot <= kDataPackSlotCount; ++slot)
    EXPECT_EQ(IsPackSlotMounted(slot), slot == 0 || slot == 5) << slot;
  EXPECT_EQ(Text(OpenDataFileStream("zero.txt")), "0");
  EXPECT_EQ(Text(OpenDataFileStream("five.txt")), "5");

  UnmountDataPacks();
  EXPECT_FALSE(IsPackSlotMounted(0));
  EXPECT_FALSE(IsPackSlotMounted(5));
  EXPECT_EQ(DataFolder, "");
  EXPECT_EQ(FileMemoryCache, nullptr);
  EXPECT_EQ(Text(OpenDataFileStream("zero.txt")), "<nothing>");
}

// A higher pack whose name table holds a name for an entry it does not have
// still holds the name: it hides the lower pack's file of that name.
TEST_F(DataFileTest, ANameTableEntryOutsideItsPackHidesLowerPacks) {
  WritePack(0, {{"shared.txt", "low"}});
  WritePack(1, {{"own.txt", "own"}});
  dir_.Write("GameData/data1.hash", test::BuildNameTable({"own.txt", "shared.txt"}, 512));
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_EQ(ResolveDataFileName("Shared.txt"), "Shared.txt");
  EXPECT_EQ(Text(OpenDataFileStream("shared.txt")), "<nothing>");
  EXPECT_EQ(Text(OpenDataFileStream("own.txt")), "own");
}

TEST_F(DataFileTest, ABrokenPackStopsMountingAndAnswersFalse) {
  WritePack(0, {{"zero.txt", "0"}});
  dir_.Write("GameData/data3.pack", "this is no pack at all, not even its tail");
  WritePack(5, {{"five.txt", "5"}});
  EXPECT_FALSE(MountDataPacks("GameData\\"));
  EXPECT_TRUE(IsPackSlotMounted(0));  // mounted before the broken one: stays
  EXPECT_FALSE(IsPackSlotMounted(3));
  EXPECT_FALSE(IsPackSlotMounted(5));  // never reached
  EXPECT_EQ(Text(OpenDataFileStream("zero.txt")), "0");
}

TEST_F(DataFileTest, MountingAgainReplacesTheEarlierPacksAndCache) {
  WritePack(1, {{"one.txt", "1"}});
  WritePack(2, {{"two.txt", "2"}});
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  FileMemoryCache->SetMaxSize(1 << 20);
  EXPECT_EQ(Text(OpenDataFileStream("one.txt")), "1");
  EXPECT_EQ(FileMemoryCache->Count(), 1);

  fs::remove(dir_.Path() / "GameData/data1.pack");
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_FALSE(IsPackSlotMounted(1));
  EXPECT_TRUE(IsPackSlotMounted(2));
  EXPECT_EQ(FileMemoryCache->Count(), 0);
  EXPECT_EQ(FileMemoryCache->GetMaxSize(), 0);
  EXPECT_EQ(Text(OpenDataFileStream("one.txt")), "<nothing>");
}

// The start-up mounts twice, before and after the game's settings: the
// second time the packs are read again only when something they depend on
// changed. A pack rewritten in place with its size and time kept is seen
// only when the lowering rule changed too.
TEST_F(DataFileTest, RemountingKeepsThePacksWhenNothingChanged) {
  WritePack(0, {{"a.txt", "AAAA"}});
  const fs::path pack = dir_.Path() / "GameData/data0.pack";
  TPackWriter other;
  other.entries = {{"a.txt", "BBBB"}};
  const std::string otherBytes = other.Build();
  ASSERT_EQ(otherBytes.size(), fs::file_size(pack));
  const bool savedMode = SjisLowerCaseMode;
  auto rewriteInPlace = [&] {
    const auto time = fs::last_write_time(pack);
    Patch("GameData/data0.pack", 0, otherBytes);
    fs::last_write_time(pack, time);
  };

  ASSERT_TRUE(MountDataPacks("GameData\\"));
  FileMemoryCache->SetMaxSize(1 << 20);
  EXPECT_EQ(Text(OpenDataFileStream("a.txt")), "AAAA");
  const TFileMemoryCache* firstCache = FileMemoryCache.get();
  rewriteInPlace();
  ASSERT_TRUE(RemountDataPacks("GameData\\"));
  EXPECT_EQ(Text(OpenDataFileStream("a.txt")), "AAAA");  // kept: the index read before
  EXPECT_NE(FileMemoryCache.get(), firstCache);          // but a fresh cache, without a budget
  EXPECT_EQ(FileMemoryCache->Count(), 0);
  EXPECT_EQ(FileMemoryCache->GetMaxSize(), 0);

  SjisLowerCaseMode = !SjisLowerCaseMode;
  ASSERT_TRUE(RemountDataPacks("GameData\\"));
  EXPECT_EQ(Text(OpenDataFileStream("a.txt")), "BBBB");
  SjisLowerCaseMode = savedMode;

  // A file added, replaced or removed is seen.
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  WritePack(3, {{"three.txt", "3"}});
  ASSERT_TRUE(RemountDataPacks("GameData\\"));
  EXPECT_EQ(Text(OpenDataFileStream("three.txt")), "3");
  WritePack(0, {{"a.txt", "new"}});
  ASSERT_TRUE(RemountDataPacks("GameData\\"));
  EXPECT_EQ(Text(OpenDataFileStream("a.txt")), "new");
  dir_.Write("GameData/data3.hash", test::BuildNameTable({"elsewhere.txt"}, 512));
  ASSERT_TRUE(RemountDataPacks("GameData\\"));
  EXPECT_EQ(Text(OpenDataFileStream("three.txt")), "<nothing>");
  fs::remove(dir_.Path() / "GameData/data0.pack");
  ASSERT_TRUE(RemountDataPacks("GameData\\"));
  EXPECT_FALSE(IsPackSlotMounted(0));

  // After a mount that failed, or from another folder, it is a full mount.
  dir_.Write("GameData/data1.pack", "no pack");
  EXPECT_FALSE(RemountDataPacks("GameData\\"));
  fs::remove(dir_.Path() / "GameData/data1.pack");
  EXPECT_TRUE(RemountDataPacks("GameData\\"));
  EXPECT_TRUE(IsPackSlotMounted(3));
  EXPECT_FALSE(RemountDataPacks("Elsewhere\\"));
  EXPECT_EQ(DataFolder, "");
}

TEST_F(DataFileTest, DiskNamesMatchInAnyLetterCase) {
  WritePack(0, {{"packed.txt", "packed"}}, "GAMEDATA/");
  fs::rename(dir_.Path() / "GAMEDATA/data0.pack", dir_.Path() / "GAMEDATA/Data0.PACK");
  dir_.Write("System/Etc/GAME.DAT", "loose");
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_TRUE(IsPackSlotMounted(0));
  EXPECT_EQ(Text(OpenDataFileStream("PACKED.TXT")), "packed");
  EXPECT_EQ(ResolveDataFileName("system/etc/game.dat"), "system\\etc\\game.dat");
  EXPECT_EQ(Text(OpenDataFileStream("system\\etc\\game.dat")), "loose");
}

TEST_F(DataFileTest, TheHighestSlotHoldingANameWins) {
  WritePack(0, {{"both.txt", "from pack 0"}, {"low.txt", "low"}});
  WritePack(3, {{"both.txt", "from pack 3"}});
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_EQ(Text(OpenDataFileStream("both.txt")), "from pack 3");
  EXPECT_EQ(Text(OpenDataFileStream("Both.TXT")), "from pack 3");
  EXPECT_EQ(Text(OpenDataFileStream("low.txt")), "low");
}

TEST_F(DataFileTest, NamesAreNormalisedBeforeTheLookup) {
  WritePack(0, {{"system\\etc\\game.dat", "game"}});
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_EQ(ResolveDataFileName("/System//etc/x/../Game.dat"), "System\\etc\\Game.dat");
  EXPECT_EQ(Text(OpenDataFileStream("/System//etc/x/../Game.dat")), "game");
  EXPECT_EQ(ResolveDataFileName(""), "");
  EXPECT_EQ(OpenDataFileStream(""), nullptr);
}

TEST_F(DataFileTest, LooseFilesAndScripts) {
  WritePack(0, {{"a.s", "packed script"}, {"b.s", "packed b"}, {"both.txt", "packed twin"}});
  dir_.Write("a.s", "loose script");
  dir_.Write("c.s", "loose script without a twin");
  dir_.Write("loose.txt", "loose text");
  dir_.Write("both.txt", "loose twin");
  ASSERT_TRUE(MountDataPacks("GameData\\"));

  struct Case {
    const char* name;
    std::string resolved, opened;
  };
  for (const Case& c : std::vector<Case>{
           {"a.s", "", "<nothing>"},  // a loose script hides its packed twin
           {"A.S", "", "<nothing>"},
           {"b.s", "b.s", "packed b"},
           {"c.s", "", "<nothing>"},  // loose scripts are never read
           // Nor under a name that only the disk takes for the script.
           {"a.s\\.", "", "<nothing>"},
           {"c.s\\.", "", "<nothing>"},
           {"c.s\\x\\..", "", "<nothing>"},
           {"loose.txt", "loose.txt", "loose text"},
           // Resolved on the disk, but the packs are asked first on opening.
           {"both.txt", "both.txt", "packed twin"},
           {"missing.txt", "", "<nothing>"},
       }) {
    EXPECT_EQ(ResolveDataFileName(c.name), c.resolved) << c.name;
    EXPECT_EQ(Text(OpenDataFileStream(c.name)), c.opened) << c.name;
  }
}

TEST_F(DataFileTest, LooseFilesOpenWithoutAnyPack) {
  dir_.Write("System/etc/Config.txt", "config");
  EXPECT_FALSE(MountDataPacks("GameData\\"));
  auto stream = OpenDataFileStream("System\\etc\\Config.txt");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(Text(stream), "config");
  // A folder is no file.
  fs::create_directories(dir_.Path() / "folder.txt");
  EXPECT_EQ(ResolveDataFileName("folder.txt"), "");
}

// Records which hook was asked for which name.
struct THookLog {
  std::vector<std::string> exists, opened;
  void Install(std::vector<std::string> served) {
    DataFileExistsHook = [this, served](const std::string& name) {
      exists.push_back(name);
      return std::find(served.begin(), served.end(), name) != served.end();
    };
    DataFileOpenHook = [this](const std::string& name) {
      opened.push_back(name);
      std::string bytes = "hook:" + name;
      return std::make_unique<TMemoryStream>(bytes.data(), bytes.size());
    };
  }
};

TEST_F(DataFileTest, TheHooksAreAskedOnlyWhenDiskAndPacksFail) {
  WritePack(0, {{"packed.txt", "packed"}});
  dir_.Write("loose.txt", "loose");
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  THookLog log;
  log.Install({"$$$saveimage"});

  // Found on the disk or in a pack: the exists hook is not asked.
  EXPECT_EQ(ResolveDataFileName("packed.txt"), "packed.txt");
  EXPECT_EQ(ResolveDataFileName("loose.txt"), "loose.txt");
  EXPECT_TRUE(log.exists.empty());

  // Found nowhere: the exists hook gets the normalised name.
  EXPECT_EQ(ResolveDataFileName("\\$$$saveimage"), "$$$saveimage");
  EXPECT_EQ(ResolveDataFileName("nothing.txt"), "");
  EXPECT_EQ(log.exists, (std::vector<std::string>{"$$$saveimage", "nothing.txt"}));
  EXPECT_TRUE(log.opened.empty());

  // Opening: a pack answers before the open hook; a name that does not
  // resolve never reaches the open hook.
  log.exists.clear();
  EXPECT_EQ(Text(OpenDataFileStream("packed.txt")), "packed");
  EXPECT_EQ(Text(OpenDataFileStream("nothing.txt")), "<nothing>");
  EXPECT_TRUE(log.opened.empty());
  EXPECT_EQ(Text(OpenDataFileStream("$$$saveimage")), "hook:$$$saveimage");
  // With the open hook installed, a loose file that resolved opens as
  // whatever the hook answers.
  EXPECT_EQ(Text(OpenDataFileStream("loose.txt")), "hook:loose.txt");
  EXPECT_EQ(log.opened, (std::vector<std::string>{"$$$saveimage", "loose.txt"}));

  // A hook that serves nothing gives nothing.
  DataFileOpenHook = [](const std::string&) { return std::unique_ptr<TMemoryStream>(); };
  EXPECT_EQ(OpenDataFileStream("loose.txt"), nullptr);
}

TEST_F(DataFileTest, AFailedChecksumGivesNothingAndReachesTheReadErrorHook) {
  std::vector<size_t> offsets = WritePack(0, {{"good.txt", "good bytes"}, {"bad.txt", "bytes to alter"}});
  Patch("GameData/data0.pack", offsets[1], "B");
  ASSERT_TRUE(MountDataPacks("GameData\\"));

  EXPECT_EQ(OpenDataFileStream("bad.txt"), nullptr);  // no hook assigned: nothing else happens
  std::vector<std::string> failed;
  DataReadErrorHook = [&](const std::string& name) { failed.push_back(name); };
  EXPECT_EQ(OpenDataFileStream("Bad.txt"), nullptr);
  EXPECT_EQ(Text(OpenDataFileStream("good.txt")), "good bytes");
  EXPECT_EQ(failed, std::vector<std::string>{"bad.txt"});

  PackCrcCheck = false;
  EXPECT_EQ(Text(OpenDataFileStream("bad.txt")), "Bytes to alter");
  EXPECT_EQ(failed.size(), 1u);
}

TEST_F(DataFileTest, SmallFilesFromPacksAreCachedAsCopies) {
  const std::string small = Sample(1 << 20, 1);        // 1 MiB: kept
  const std::string large = Sample(3 << 20, 2);        // 3 MiB: never kept
  const std::string limit = Sample(0x200000, 3);       // exactly 2 MiB: kept
  const std::string beyond = Sample(0x200000 + 1, 4);  // one byte more: not kept
  std::vector<size_t> offsets = WritePack(
      0, {{"small.bin", small}, {"large.bin", large}, {"limit.bin", limit}, {"beyond.bin", beyond}});
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  FileMemoryCache->SetMaxSize(64 << 20);

  for (const char* name : {"small.bin", "large.bin", "limit.bin", "beyond.bin"}) {
    auto stream = OpenDataFileStream(name);
    ASSERT_NE(stream, nullptr) << name;
    EXPECT_EQ(stream->Position(), 0) << name;
  }
  EXPECT_GE(FileMemoryCache->IndexOf("small.bin"), 0);
  EXPECT_GE(FileMemoryCache->IndexOf("limit.bin"), 0);
  EXPECT_LT(FileMemoryCache->IndexOf("large.bin"), 0);
  EXPECT_LT(FileMemoryCache->IndexOf("beyond.bin"), 0);

  // Alter every entry in the pack file: what is read from the pack from
  // now on fails its checksum, what is cached still opens.
  std::vector<std::string> failed;
  DataReadErrorHook = [&](const std::string& name) { failed.push_back(name); };
  for (size_t offset : offsets) Patch("GameData/data0.pack", offset, "XXXXXXXX");
  auto first = OpenDataFileStream("SMALL.BIN");
  EXPECT_EQ(Text(first), small);
  EXPECT_EQ(Text(OpenDataFileStream("limit.bin")), limit);
  EXPECT_EQ(OpenDataFileStream("large.bin"), nullptr);
  EXPECT_EQ(OpenDataFileStream("beyond.bin"), nullptr);
  EXPECT_EQ(failed, (std::vector<std::string>{"large.bin", "beyond.bin"}));

  // Every open hands out a fresh copy.
  ASSERT_NE(first, nullptr);
  first->Memory()[0] ^= 0xFF;
  EXPECT_EQ(Text(OpenDataFileStream("small.bin")), small);

  FlushDataFileCache();
  EXPECT_EQ(FileMemoryCache->Count(), 0);
  EXPECT_EQ(OpenDataFileStream("small.bin"), nullptr);
}

TEST_F(DataFileTest, NothingStaysCachedBeforeTheSettingsGiveABudget) {
  WritePack(0, {{"small.bin", Sample(1000, 5)}});
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_EQ(Text(OpenDataFileStream("small.bin")), Sample(1000, 5));
  EXPECT_EQ(FileMemoryCache->Count(), 0);
}

TEST_F(DataFileTest, CachingAStreamWithoutACacheHandsItBackRewound) {
  std::string bytes = "abc";
  auto stream = std::make_unique<TMemoryStream>(bytes.data(), bytes.size());
  stream->Seek(0, TSeekOrigin::End);
  stream = CacheDataFileStream(std::move(stream), "x.txt");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(CacheDataFileStream(nullptr, "x.txt"), nullptr);
  FlushDataFileCache();  // no cache: nothing happens
}

TEST_F(DataFileTest, MountsThePackTheBuildMadeWithKivpack) {
  // Slot 3, compressed and scrambled, with its ".hash" index.
  const fs::path built = fs::path(KIV_BUILD_DIR) / "fixtures/pack";
  const fs::path source = fs::path(KIV_SOURCE_DIR) / "tests/foundation/fixtures/pack";
  fs::create_directories(dir_.Path() / "GameData");
  for (const char* name : {"data3.pack", "data3.hash"})
    fs::copy_file(built / name, dir_.Path() / "GameData" / name);
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  EXPECT_TRUE(IsPackSlotMounted(3));

  std::ifstream file(source / "System/etc/Config.txt", std::ios::binary);
  const std::string config((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(config.empty());
  EXPECT_EQ(Text(OpenDataFileStream("system/ETC/config.txt")), config);
  const std::string message = test::ToSjis("テキスト\\メッセージ.txt");
  EXPECT_EQ(ResolveDataFileName(message), message);
  EXPECT_EQ(ResolveDataFileName("StartUp.s"), "StartUp.s");
  EXPECT_NE(OpenDataFileStream("StartUp.s"), nullptr);
  EXPECT_EQ(ResolveDataFileName("System\\etc\\Game.dat"), "");
}

TEST(FileMemoryCacheKey, IsTheNameLowered) {
  TFileMemoryCache cache;
  EXPECT_EQ(cache.MakeKey("System\\ETC\\Game.DAT"), "system\\etc\\game.dat");
}

}  // namespace
}  // namespace kiv
