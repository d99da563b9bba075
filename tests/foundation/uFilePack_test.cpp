/*
 * Tests the file-pack reader, its on-disk record and footer encodings, the hash-index wrapper and
 * the pack-building tools against packs written in memory. Most tests build a pack with
 * TPackWriter, which can report where each section landed through TPackWriterLayout. They write it
 * to a temporary folder, alter chosen bytes, then open it with TFilePack or THashFilePack and
 * check Broken(), Count() and what reads return. PackCrcCheck is a global switch shared by every
 * test, so the fixture sets it back after each one. THashFilePack pairs a pack with a same-named
 * ".hash" name table which, when present, decides which names exist.
 */
#include "foundation/uFilePack.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "FilePackBuilder.h"
#include "KivBuildPaths.h"
#include "PackFolder.h"
#include "foundation/support/PackWriter.h"
#include "foundation/uMisc_Sjis.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

using test::TPackWriter;
using test::TPackWriterEntry;
using test::TPackWriterLayout;

// A null stream gives "<nothing>", which matches no sample entry's bytes, so a failed read always
// shows up as a mismatch rather than as an empty string.
std::string Text(const TMemoryStream* stream) {
  if (!stream) return "<nothing>";
  return std::string(stream->Bytes().begin(), stream->Bytes().end());
}

// Bytes that compress well and are long enough to fill several words.
std::string Sample(size_t size, int salt) {
  std::string bytes(size, '\0');
  // Each byte takes the eight-character pattern at (i + salt) mod 8 and adds 0, 1 or 2, stepping
  // every 97 bytes; e.g. i = 0 with salt 1 gives 'b'. Different salts keep entries distinct, and
  // the repetition keeps them compressible.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>("abcabd\r\n"[(i + salt) % 8] + (i / 97) % 3);
  return bytes;
}

// Covers names with backslash folders, an empty entry, a seven-byte one and mixed settings of the
// two flags. The list order sets the indices later tests rely on, e.g. index 1 is
// "system\\etc\\game.dat".
std::vector<TPackWriterEntry> SampleEntries() {
  return {
      {"startup.s", Sample(300, 1), false, false},
      {"system\\etc\\game.dat", Sample(5000, 2), true, false},
      {"image\\title.png", Sample(777, 3), false, true},
      {"voice\\a001.ogg", Sample(20000, 4), true, true},
      {"empty.txt", "", false, false},
      {"seven.bin", "1234567", true, true},  // shorter than a word
  };
}

// An entry read into room kept from the reads before; "(nothing)" when the
// read fails.
std::string ReadKept(TFilePack& pack, int32_t index) {
  // Static, so each call reuses the buffers left by the call before it, across tests too; this is
  // how a buffer sized for a bigger entry is shown to still give a smaller entry's exact length.
  static TByteBuffer bytes, scratch;
  // The buffer form of ReadEntry reports failure by returning false instead of null.
  if (!pack.ReadEntry(index, bytes, scratch)) return "(nothing)";
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

// Restores the checksum switch after each test.
class FilePackTest : public ::testing::Test {
 protected:
  // gtest runs TearDown even after a fatal assertion ends the test early, so an ASSERT between
  // turning checks off and back on cannot leave them off.
  void TearDown() override { PackCrcCheck = true; }
  // Returns the path as a string because TFilePack and THashFilePack take string paths.
  std::string WritePack(const std::string& name, const std::string& bytes) {
    return dir.Write(name, bytes).string();
  }
  test::TTempDir dir;
};

// Every field gets a distinct byte pattern so a swapped or misplaced field shows up. The expected
// bytes show each field stored least significant byte first, in the order data offset, stored
// size, reserved, compressed, scrambled, checksum.
TEST(FilePackFormat, RecordsHaveTheirStatedLayout) {
  TFilePackEntry entry;
  entry.DataOffset = 0x0102030405060708ull;
  entry.StoredSize = 0x11121314;
  entry.Reserved = 0x21222324;
  entry.Compressed = 0x31323334;
  entry.Scrambled = 0x41424344;
  entry.Checksum = 0x51525354;
  uint8_t bytes[kFilePackEntrySize];
  EncodeFilePackEntry(entry, bytes);
  const uint8_t expected[kFilePackEntrySize] = {8,    7,    6,    5,    4,    3,    2,    1,    0x14, 0x13,
                                                0x12, 0x11, 0x24, 0x23, 0x22, 0x21, 0x34, 0x33, 0x32, 0x31,
                                                0x44, 0x43, 0x42, 0x41, 0x54, 0x53, 0x52, 0x51};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
  TFilePackEntry back = DecodeFilePackEntry(bytes);
  EXPECT_EQ(back.DataOffset, entry.DataOffset);
  EXPECT_EQ(back.Checksum, entry.Checksum);

  // The checks below give the footer layout: signature at 0..31, hash size at 32..35, key block at
  // 36..291, reserved at 292..1059, then the tail, with a 16-byte version text at 1060, count at
  // 1076 and index offset at 1080..1087, all little-endian.
  TFilePackFooter footer;
  footer.Signature.fill(0xA1);
  footer.HashSize = 0x01020304;
  footer.Key.fill(0xB2);
  footer.Reserved.fill(0xC3);
  footer.Tail.VersionText = FilePackVersionField(kFilePackVersion20);
  footer.Tail.Count = 0x0A0B0C0D;
  footer.Tail.IndexOffset = 0x1122334455667788ull;
  std::vector<uint8_t> out(kFilePackFooterSize);
  EncodeFilePackFooter(footer, out.data());
  EXPECT_EQ(out[0], 0xA1);
  EXPECT_EQ(out[31], 0xA1);
  EXPECT_EQ(out[32], 0x04);
  EXPECT_EQ(out[35], 0x01);
  EXPECT_EQ(out[36], 0xB2);
  EXPECT_EQ(out[291], 0xB2);
  EXPECT_EQ(out[292], 0xC3);
  EXPECT_EQ(out[1059], 0xC3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&out[1060]), 16), std::string("filepackver2.0\0\0", 16));
  EXPECT_EQ(out[1076], 0x0D);
  EXPECT_EQ(out[1080], 0x88);
  EXPECT_EQ(out[1087], 0x11);
  TFilePackFooter read = DecodeFilePackFooter(out.data());
  EXPECT_EQ(read.HashSize, footer.HashSize);
  EXPECT_EQ(read.Tail.IndexOffset, footer.Tail.IndexOffset);
  EXPECT_EQ(read.Key, footer.Key);
}

TEST(FilePackFormat, VersionTextIsComparedLowerCasedUpToItsFirstZero) {
  // Copies the text into a zero-filled field of the fixed size and cuts anything longer.
  auto field = [](std::string text) {
    std::array<uint8_t, kFilePackVersionTextSize> f{};
    std::memcpy(f.data(), text.data(), std::min(text.size(), f.size()));
    return f;
  };
  EXPECT_EQ(FilePackVersionOf(field("filepackver1.0")), kFilePackVersion10);
  EXPECT_EQ(FilePackVersionOf(field("FILEPACKVER2.0")), kFilePackVersion20);
  EXPECT_EQ(FilePackVersionOf(field("FilePackVer3.0")), kFilePackVersion30);
  // Bytes after the first zero are ignored, so the "x" behind the terminator does not matter. On
  // the next line the 16 characters leave no zero, the whole field is compared, and no version
  // matches.
  EXPECT_EQ(FilePackVersionOf(field(std::string("filepackver3.0\0x", 16))), kFilePackVersion30);
  EXPECT_EQ(FilePackVersionOf(field("filepackver3.0xy")), 0);
  EXPECT_EQ(FilePackVersionOf(field("filepackver4.0")), 0);
  EXPECT_EQ(FilePackVersionOf(field("")), 0);
}

// Builds the same entries in each format version, opened both with the file kept open and without.
// Names, indexes, both read forms and the pack seed are checked against the writer.
TEST_F(FilePackTest, EveryVersionReadsEveryEntryBack) {
  for (int version : {10, 20, 30}) {
    for (bool keepOpen : {true, false}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " keep-open " << keepOpen);
      TPackWriter writer;
      writer.version = version;
      writer.entries = SampleEntries();
      std::string path = WritePack("v" + std::to_string(version) + ".pack", writer.Build());
      TFilePack pack(path, keepOpen);
      ASSERT_FALSE(pack.Broken());
      EXPECT_EQ(pack.Version(), version);
      EXPECT_EQ(pack.PackSeed(), writer.PackSeed());
      ASSERT_EQ(pack.Count(), static_cast<int32_t>(writer.entries.size()));
      for (size_t i = 0; i < writer.entries.size(); ++i) {
        const TPackWriterEntry& entry = writer.entries[i];
        EXPECT_EQ(pack.EntryName(static_cast<int32_t>(i)), entry.name);
        EXPECT_EQ(pack.IndexOf(entry.name), static_cast<int32_t>(i));
        EXPECT_EQ(Text(pack.ReadByName(entry.name).get()), entry.bytes) << entry.name;
        EXPECT_EQ(ReadKept(pack, static_cast<int32_t>(i)), entry.bytes) << entry.name;
      }
      // Kept room that was bigger gives the smaller entries exactly.
      for (size_t i = writer.entries.size(); i-- > 0;)
        EXPECT_EQ(ReadKept(pack, static_cast<int32_t>(i)), writer.entries[i].bytes) << writer.entries[i].name;
      // Lookups lower the name first: only A-Z, the rest must match.
      EXPECT_EQ(pack.IndexOf("SYSTEM\\ETC\\Game.DAT"), 1);
      EXPECT_TRUE(pack.Exists("StartUp.s"));
      // Exists needs the whole name: "startup" without its extension is absent.
      EXPECT_FALSE(pack.Exists("startup"));
      EXPECT_EQ(pack.ReadByName("missing"), nullptr);
      // Indexes outside 0..Count()-1 give null from both read forms.
      EXPECT_EQ(pack.ReadEntry(-1), nullptr);
      EXPECT_EQ(pack.ReadEntry(pack.Count()), nullptr);
      EXPECT_EQ(ReadKept(pack, -1), "(nothing)");
      EXPECT_EQ(ReadKept(pack, pack.Count()), "(nothing)");
    }
  }
}

// Uses the tools' builder instead of TPackWriter, so the builder and the reader are checked
// against each other for all three versions.
TEST_F(FilePackTest, BuilderVersionsGiveTheSameBytes) {
  std::vector<TPackWriterEntry> entries = SampleEntries();
  std::vector<std::string> read[3];
  for (int v = 0; v < 3; ++v) {
    int version = (v + 1) * 10;
    tools::TFilePackBuilder builder(version);
    std::filesystem::path path = dir.Path() / ("b" + std::to_string(version) + ".pack");
    ASSERT_TRUE(builder.Begin(path));
    for (const TPackWriterEntry& entry : entries) {
      tools::TFilePackEntryFlags flags;
      flags.Compress = entry.compress;
      flags.Scramble = entry.scramble;
      // The builder lowers names with the engine's routine.
      std::string name = entry.name;
      // E.g. "startup.s" becomes "Startup.s", so the lowercase lookups below succeed only if the
      // builder stored the lowered name.
      name[0] = static_cast<char>(std::toupper(name[0]));
      ASSERT_TRUE(builder.Add(name, entry.bytes.data(), entry.bytes.size(), flags)) << builder.Error();
    }
    ASSERT_TRUE(builder.Finish(nullptr)) << builder.Error();
    TFilePack pack(path.string(), true);
    ASSERT_FALSE(pack.Broken()) << version;
    EXPECT_EQ(pack.Version(), version);
    for (const TPackWriterEntry& entry : entries) {
      // Compressed is a word in the record, so it is compared as nonzero against the requested
      // flag.
      EXPECT_EQ(pack.Entry(pack.IndexOf(entry.name)).Compressed != 0, entry.compress);
      read[v].push_back(Text(pack.ReadByName(entry.name).get()));
      EXPECT_EQ(read[v].back(), entry.bytes) << version << " " << entry.name;
    }
  }
  // Comparing each version's reads with those of version 3.0 shows that all three give identical
  // bytes.
  EXPECT_EQ(read[1], read[2]);
  EXPECT_EQ(read[0], read[2]);
}

// Each case flips bit 0x40 of one footer byte. The signature is checked in both versions, the key
// block only in 3.0, and the reserved bytes in neither. A broken pack reports no entries.
TEST_F(FilePackTest, SignatureAndKeyBlockGuardThePack) {
  for (int version : {20, 30}) {
    TPackWriter writer;
    writer.version = version;
    writer.entries = SampleEntries();
    TPackWriterLayout layout;
    const std::string good = writer.Build(&layout);
    struct Case {
      const char* what;
      size_t offset;
      bool broken;
    };
    const Case cases[] = {
        {"signature byte", layout.footerOffset + 5, true},
        {"last signature byte", layout.footerOffset + 31, true},
        {"key block byte", layout.footerOffset + 36 + 100, version == 30},  // 2.0 ignores the key
        {"reserved byte", layout.footerOffset + 300, false},
    };
    for (const Case& c : cases) {
      // A fresh copy for each case, so exactly one byte differs from the good pack.
      std::string bytes = good;
      bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 0x40);
      TFilePack pack(WritePack("sig.pack", bytes), true);
      EXPECT_EQ(pack.Broken(), c.broken) << version << " " << c.what;
      if (pack.Broken()) {
        EXPECT_EQ(pack.Count(), 0);
      }
    }
  }
}

// Flips one bit inside the first entry's stored data so its checksum fails. The second entry has
// both flags set and stays intact, showing that one bad entry does not spoil the others.
TEST_F(FilePackTest, ChecksumFailureCallsTheHooksWhenChecking) {
  for (int version : {10, 30}) {
    TPackWriter writer;
    writer.version = version;
    writer.entries = {{"plain.txt", Sample(64, 0)}, {"packed.txt", Sample(4000, 1), true, true}};
    TPackWriterLayout layout;
    std::string bytes = writer.Build(&layout);
    bytes[layout.dataOffsets[0] + 3] ^= 0x01;
    std::string path = WritePack("crc.pack", bytes);

    TFilePack pack(path, true);
    ASSERT_FALSE(pack.Broken());
    std::vector<std::string> calls;
    pack.ErrorMethod = [&](const std::string& name) { calls.push_back("method " + name); };
    pack.ErrorProc = [&](const std::string& name) { calls.push_back("proc " + name); };

    // A failed check calls ErrorMethod and then ErrorProc, each once with the entry name, and the
    // read gives null.
    EXPECT_EQ(pack.ReadEntry(0), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"method plain.txt", "proc plain.txt"}));
    EXPECT_EQ(Text(pack.ReadEntry(1).get()), writer.entries[1].bytes);
    // The buffer form fails the same way and calls both hooks again, bringing the count to four.
    EXPECT_EQ(ReadKept(pack, 0), "(nothing)");
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(ReadKept(pack, 1), writer.entries[1].bytes);
    // Trims back to the first two calls so the count after checks are switched off can be compared
    // with 2.
    calls.resize(2);

    // With checks off, the altered bytes come back as stored and no hook is called.
    PackCrcCheck = false;
    std::string altered = writer.entries[0].bytes;
    altered[3] ^= 0x01;
    EXPECT_EQ(Text(pack.ReadEntry(0).get()), altered);
    EXPECT_EQ(calls.size(), 2u);
    PackCrcCheck = true;
  }
}

TEST_F(FilePackTest, ScrambledAndCompressedEntryIsCheckedOverItsStoredBytes) {
  TPackWriter writer;
  writer.entries = {{"both.dat", Sample(9000, 5), true, true}};
  TPackWriterLayout layout;
  std::string bytes = writer.Build(&layout);
  TFilePack pack(WritePack("both.pack", bytes), true);
  ASSERT_FALSE(pack.Broken());
  const TFilePackEntry& entry = pack.Entry(0);
  EXPECT_NE(entry.Compressed, 0u);
  EXPECT_NE(entry.Scrambled, 0u);
  // Compression shrank the 9000 repetitive bytes, so the stored size is what the checksum covers,
  // not the expanded size.
  EXPECT_LT(entry.StoredSize, 9000u);
  EXPECT_EQ(Text(pack.ReadEntry(0).get()), writer.entries[0].bytes);

  // A stored stream that does not expand reads as nothing.
  PackCrcCheck = false;
  // Every stored byte gets the same value so that expansion cannot give the original. Checks are
  // off, so the checksum does not reject the data first.
  for (size_t i = 0; i < entry.StoredSize; ++i) bytes[layout.dataOffsets[0] + i] = '\x11';
  TFilePack garbled(WritePack("garbled.pack", bytes), true);
  ASSERT_FALSE(garbled.Broken());
  std::unique_ptr<TMemoryStream> got = garbled.ReadEntry(0);
  EXPECT_NE(Text(got.get()), writer.entries[0].bytes);
  // The test accepts either failure or different bytes from ReadEntry, but the buffer form must
  // give the same outcome.
  EXPECT_EQ(ReadKept(garbled, 0), got ? Text(got.get()) : "(nothing)");
}

TEST_F(FilePackTest, TruncatedPacksAreBroken) {
  for (int version : {10, 20, 30}) {
    TPackWriter writer;
    writer.version = version;
    writer.entries = {{"a.txt", Sample(40, 1)}, {"b.txt", Sample(90, 2), true, true}, {"c.txt", "c"}};
    TPackWriterLayout layout;
    const std::string bytes = writer.Build(&layout);
    // Every length short of the whole file, section boundaries included.
    for (size_t length = 0; length < bytes.size(); ++length) {
      TFilePack pack(WritePack("cut.pack", bytes.substr(0, length)), true);
      ASSERT_TRUE(pack.Broken()) << version << " cut at " << length;
      ASSERT_EQ(pack.Count(), 0);
      // A broken pack gives null even for index 0, where the writer did put an entry.
      ASSERT_EQ(pack.ReadEntry(0), nullptr);
    }
  }
}

// Overwrites one footer or index field with an out-of-range value. Faults in the footer break the
// whole pack. A fault in one entry's record only makes that entry unreadable, while entry 1 still
// reads.
TEST_F(FilePackTest, FieldsPointingOutsideTheFile) {
  TPackWriter writer;
  writer.entries = SampleEntries();
  TPackWriterLayout layout;
  const std::string good = writer.Build(&layout);
  const size_t tail = layout.tailOffset;
  // In the index, each record follows a 2-byte name length and the name. For "startup.s" that is 2
  // + 9 = 11 bytes past the index start.
  const size_t firstRecord = layout.indexOffset + 2 + writer.entries[0].name.size();
  struct Case {
    const char* what;
    size_t offset;
    uint64_t value;
    int width;
    bool broken;
  };
  // In the tail, the count sits at +16 and the index offset at +20, after the 16-byte version
  // text. The hash size is 32 bytes into the footer. In a record, the data offset comes first and
  // the stored size at +8.
  const Case cases[] = {
      {"count past the index", tail + 16, 7, 4, true},
      {"huge count", tail + 16, 0xFFFFFFFF, 4, true},
      {"index offset past the end", tail + 20, good.size() + 10, 8, true},
      {"huge index offset", tail + 20, ~0ull, 8, true},
      {"index offset into the hash block", tail + 20, layout.hashOffset, 8, true},
      {"negative hash size", layout.footerOffset + 32, 0xFFFFFFF0, 4, true},
      {"hash size past the start", layout.footerOffset + 32, layout.footerOffset + 1, 4, true},
      {"hash size too small", layout.footerOffset + 32, 8, 4, true},
      {"entry data past the end", firstRecord, good.size(), 8, false},
      {"entry size past the end", firstRecord + 8, 0x7FFFFFFF, 4, false},
      {"huge entry offset", firstRecord, ~0ull - 4, 8, false},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // The width picks a 4- or 8-byte write to match the field being overwritten.
    if (c.width == 4)
      test::PutU32(bytes, c.offset, static_cast<uint32_t>(c.value));
    else
      test::PutU64(bytes, c.offset, c.value);
    TFilePack pack(WritePack("bad.pack", bytes), true);
    EXPECT_EQ(pack.Broken(), c.broken) << c.what;
    if (!c.broken) {
      EXPECT_EQ(pack.ReadEntry(0), nullptr) << c.what;
      EXPECT_EQ(Text(pack.ReadEntry(1).get()), writer.entries[1].bytes) << c.what;
    }
  }
}

// A name table decides which names a pack holds: a name it maps to a
// number outside the pack exists there and reads as nothing.
TEST_F(FilePackTest, TableNumbersOutsideThePackExistAndReadAsNothing) {
  TPackWriter writer;
  writer.version = 20;
  writer.entries = {{"a.txt", "aaaaaaaa"}, {"b.txt", "bbbbbbbb"}};
  // The tail ends the file with a 4-byte count followed by the 8-byte index offset, so the count
  // starts 12 bytes before the end.
  std::string bytes = writer.Build();
  // Claim one entry only: the table still maps "b.txt" to 1.
  test::PutU32(bytes, bytes.size() - 12, 1);
  // The index now ends early; the rest of it is not read.
  TFilePack pack(WritePack("n.pack", bytes), true);
  ASSERT_FALSE(pack.Broken());
  EXPECT_EQ(pack.IndexOf("a.txt"), 0);
  // The table maps b.txt to 1 while Count() is 1, so IndexOf returns an index that reading
  // rejects.
  EXPECT_EQ(pack.IndexOf("B.txt"), 1);
  EXPECT_TRUE(pack.Exists("b.txt"));
  EXPECT_EQ(pack.ReadByName("b.txt"), nullptr);
  // A name absent from the table gives -1.
  EXPECT_EQ(pack.IndexOf("c.txt"), -1);
  // No entries at all: the table still answers.
  test::PutU32(bytes, bytes.size() - 12, 0);
  TFilePack empty(WritePack("e.pack", bytes), true);
  ASSERT_FALSE(empty.Broken());
  EXPECT_TRUE(empty.Exists("a.txt"));
  EXPECT_EQ(empty.ReadByName("a.txt"), nullptr);

  // The same through a ".hash" index.
  TPackWriter one;
  one.version = 10;
  one.entries = {{"a.txt", "aaaaaaaa"}};
  dir.Write("h/data0.pack", one.Build());
  // The ".hash" lists ghost.txt, which the pack lacks. It uses 512 buckets; a 256-bucket table
  // breaks the wrapper in UnreadableHashIndexBreaksThePack.
  dir.Write("h/data0.hash", test::BuildNameTable({"a.txt", "ghost.txt"}, 512));
  THashFilePack hashed((dir.Path() / "h" / "data0.pack").string(), true);
  ASSERT_FALSE(hashed.Broken());
  EXPECT_EQ(Text(hashed.Read("a.txt").get()), "aaaaaaaa");
  EXPECT_TRUE(hashed.Exists("ghost.txt"));
  EXPECT_EQ(hashed.Read("ghost.txt"), nullptr);
}

// A pack path that does not exist is not Broken, only empty.
TEST_F(FilePackTest, MissingFileGivesAnEmptyPack) {
  TFilePack pack((dir.Path() / "none.pack").string(), true);
  EXPECT_FALSE(pack.Broken());
  EXPECT_EQ(pack.Count(), 0);
  EXPECT_EQ(pack.ReadEntry(0), nullptr);
}

TEST_F(FilePackTest, WithoutKeepOpenAVanishedFileReadsAsNothing) {
  TPackWriter writer;
  writer.entries = SampleEntries();
  std::string path = WritePack("gone.pack", writer.Build());
  // Opened without keep-open, so the removal below makes the next read fail instead of using an
  // open handle.
  TFilePack pack(path, false);
  ASSERT_FALSE(pack.Broken());
  EXPECT_EQ(Text(pack.ReadEntry(0).get()), writer.entries[0].bytes);
  std::filesystem::remove(path);
  EXPECT_EQ(pack.ReadEntry(0), nullptr);
}

TEST_F(FilePackTest, HashIndexDecidesWhichNamesExist) {
  TPackWriter writer;
  writer.version = 10;
  writer.entries = {{"shown.txt", "shown bytes"}, {"hidden.txt", "hidden bytes"}};
  dir.Write("data/data0.pack", writer.Build());  // opened below as "Data/Data0": case is ignored
  dir.Write("data/data0.hash", test::BuildNameTable({"shown.txt"}, 512));

  // Opening by the .dat name still finds data0.pack and data0.hash, so the given extension is
  // replaced for both.
  THashFilePack pack((dir.Path() / "Data" / "Data0.dat").string(), true);
  ASSERT_FALSE(pack.Broken());
  ASSERT_TRUE(pack.HasHashTable());
  ASSERT_NE(pack.Pack(), nullptr);
  EXPECT_TRUE(pack.Exists("SHOWN.txt"));
  EXPECT_EQ(Text(pack.Read("shown.txt").get()), "shown bytes");
  EXPECT_TRUE(pack.Pack()->Exists("hidden.txt"));  // the pack's own index has it
  // Through the wrapper the ".hash" alone decides: hidden.txt is in the pack, yet it is absent
  // here.
  EXPECT_FALSE(pack.Exists("hidden.txt"));
  EXPECT_EQ(pack.Read("hidden.txt"), nullptr);

  std::vector<std::string> calls;
  // Setting the procedure calls nothing by itself; it runs only when a read fails, as
  // ReadErrorReachesTheHashPacksProcedure shows.
  pack.SetErrorProc([&](const std::string& name) { calls.push_back(name); });
  EXPECT_TRUE(calls.empty());
}

TEST_F(FilePackTest, HashFilePackWithoutIndexOrPack) {
  TPackWriter writer;
  writer.version = 30;
  writer.entries = {{"x.txt", "x bytes!"}};
  dir.Write("only/data1.pack", writer.Build());
  // Without a ".hash", HasHashTable is false and lookups fall to the pack's own index, ignoring
  // letter case.
  THashFilePack noHash((dir.Path() / "only" / "data1.pack").string(), false);
  EXPECT_FALSE(noHash.Broken());
  EXPECT_FALSE(noHash.HasHashTable());
  EXPECT_EQ(Text(noHash.Read("X.TXT").get()), "x bytes!");

  dir.Write("nopack/data2.hash", test::BuildNameTable({"x.txt"}, 512));
  // A ".hash" without its pack gives a null Pack(), and a name the table lists still does not
  // exist.
  THashFilePack noPack((dir.Path() / "nopack" / "data2.pack").string(), true);
  EXPECT_EQ(noPack.Pack(), nullptr);
  EXPECT_FALSE(noPack.Exists("x.txt"));
  EXPECT_EQ(noPack.Read("x.txt"), nullptr);
}

// A ".hash" that fails to load breaks the wrapper even though the pack beside it is good. The
// cases are a wrong bucket count, junk and zero length.
TEST_F(FilePackTest, UnreadableHashIndexBreaksThePack) {
  TPackWriter writer;
  writer.entries = {{"x.txt", "x bytes!"}};
  const std::string cases[] = {
      test::BuildNameTable({"x.txt"}, 256),  // wrong bucket count
      std::string("garbage"),
      std::string(),
  };
  for (const std::string& hash : cases) {
    // Both files are rewritten each pass, so each case opens the pack beside exactly that index.
    dir.Write("h/data0.pack", writer.Build());
    dir.Write("h/data0.hash", hash);
    THashFilePack pack((dir.Path() / "h" / "data0.pack").string(), true);
    EXPECT_TRUE(pack.Broken()) << hash.size();
  }
}

// With a ".hash" index the pack's own name table is never consulted: its
// header is checked when the pack opens, its body loaded only when the pack
// itself is asked for a name (a body that does not load holds no names).
TEST_F(FilePackTest, WithAHashIndexThePacksOwnTableWaitsUntilAsked) {
  TPackWriter writer;
  writer.entries = {{"x.txt", "x bytes!"}};
  TPackWriterLayout layout;
  const std::string good = writer.Build(&layout);
  dir.Write("d/data0.hash", test::BuildNameTable({"x.txt"}, 512));

  std::string garbled = good;
  // Garbles the pack's own hash block from 32 bytes in up to the footer, leaving its first 32
  // bytes, the header that is checked at the open.
  for (size_t i = layout.hashOffset + 32; i < layout.footerOffset; ++i) garbled[i] = '\xA5';
  const std::string path = WritePack("d/data0.pack", garbled);
  EXPECT_TRUE(TFilePack(path, true).Broken());  // on its own the table is read at once
  THashFilePack pack(path, true);
  ASSERT_FALSE(pack.Broken());
  EXPECT_EQ(Text(pack.Read("x.txt").get()), "x bytes!");
  // The pack's own table loads only now, fails, and so holds no names, although the read through
  // the ".hash" worked.
  EXPECT_EQ(pack.Pack()->IndexOf("x.txt"), -1);

  // A header that cannot belong to the table is found at the open.
  std::string wrongHeader = good;
  // Altering the first header byte is caught when the wrapper opens.
  wrongHeader[layout.hashOffset] = 'X';
  WritePack("d/data0.pack", wrongHeader);
  EXPECT_TRUE(THashFilePack(path, true).Broken());

  WritePack("d/data0.pack", good);
  THashFilePack whole(path, true);
  ASSERT_FALSE(whole.Broken());
  EXPECT_EQ(whole.Pack()->IndexOf("X.TXT"), 0);
}

TEST_F(FilePackTest, ReadErrorReachesTheHashPacksProcedure) {
  TPackWriter writer;
  writer.entries = {{"bad.txt", Sample(64, 9)}};
  TPackWriterLayout layout;
  std::string bytes = writer.Build(&layout);
  // Flipping one data bit fails the checksum, and the wrapper passes the failure to its procedure
  // once, with the entry name.
  bytes[layout.dataOffsets[0]] ^= 0x20;
  dir.Write("e/data0.pack", bytes);
  THashFilePack pack((dir.Path() / "e" / "data0.pack").string(), true);
  std::vector<std::string> calls;
  pack.SetErrorProc([&](const std::string& name) { calls.push_back(name); });
  EXPECT_EQ(pack.Read("bad.txt"), nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"bad.txt"});
}

// Only the text after the last dot is replaced, and only when that dot follows the last separator;
// otherwise the extension is appended. Both slashes count as separators, and a Shift-JIS trail
// byte is never taken for one.
TEST(FilePackNames, ChangeFileExtension) {
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {"GameData\\data0.pack", "GameData\\data0.hash"},
      {"GameData\\data0", "GameData\\data0.hash"},
      {"a.b\\c", "a.b\\c.hash"},
      {"a.b/c", "a.b/c.hash"},
      {"x.y.z", "x.y.hash"},
      // "表" is 0x95 0x5C: its trail byte is no separator.
      {"a.\x95\x5C", "a.hash"},
      {"\x95\x5C.pack", "\x95\x5C.hash"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeFileExtension(c.name, ".hash"), c.expected) << c.name;
}

// The pack the build made from tests/foundation/fixtures/pack with kivpack.
TEST(FilePackFixture, BuildTimePackHoldsTheFolder) {
  // Every regular file in the source folder must be in the pack with identical bytes, and the
  // pack's entry count must equal the number of such files.
  const std::filesystem::path source =
      std::filesystem::path(KIV_SOURCE_DIR) / "tests/foundation/fixtures/pack";
  const std::filesystem::path built = std::filesystem::path(KIV_BUILD_DIR) / "fixtures/pack";
  THashFilePack pack((built / "data3.pack").string(), true);
  ASSERT_FALSE(pack.Broken());
  ASSERT_TRUE(pack.HasHashTable());
  ASSERT_NE(pack.Pack(), nullptr);
  EXPECT_EQ(pack.Pack()->Version(), kFilePackVersion30);

  int files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(source)) {
    if (!item.is_regular_file()) continue;
    ++files;
    std::string name;
    // EntryNameOf turns the relative path into the stored name the way the tool does, so the
    // lookups use the same names.
    ASSERT_TRUE(tools::EntryNameOf(item.path().lexically_relative(source), name));
    std::ifstream in(item.path(), std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(pack.Exists(name)) << item.path();
    EXPECT_EQ(Text(pack.Read(name).get()), expected) << item.path();
  }
  EXPECT_EQ(pack.Pack()->Count(), files);
  // "テキスト\メッセージ.txt" in Shift-JIS.
  EXPECT_TRUE(pack.Exists("\x83\x65\x83\x4C\x83\x58\x83\x67\\\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57.txt"));
  // A mixed-case path still finds the lowered stored name.
  EXPECT_TRUE(pack.Exists("System\\Etc\\CONFIG.TXT"));
}

TEST(PackFolder, NamesAndOptions) {
  test::TTempDir dir;
  dir.Write("src/Script/Main.s", "main");
  dir.Write("src/readme.TXT", "readme");
  std::string error;
  std::vector<std::string> names;
  tools::TPackFolderOptions options;
  options.Slot = 4;
  options.Version = kFilePackVersion10;
  options.WriteHash = false;
  // With WriteHash off, a stale data4.hash must be removed; otherwise THashFilePack would pair the
  // new pack with an old index.
  dir.Write("out/data4.hash", "stale");
  ASSERT_TRUE(tools::PackFolder(dir.Path() / "src", dir.Path() / "out", options, error, &names)) << error;
  // Names come out lowered, with backslash separators, in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "script\\main.s"}));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out/data4.hash"));
  THashFilePack pack((dir.Path() / "out" / "data4.pack").string(), true);
  ASSERT_FALSE(pack.Broken());
  EXPECT_EQ(Text(pack.Read("SCRIPT\\MAIN.S").get()), "main");

  // README.txt lowers to the same name as readme.TXT, so packing fails and the error names the
  // clash.
  dir.Write("src/README.txt", "clash");
  EXPECT_FALSE(tools::PackFolder(dir.Path() / "src", dir.Path() / "out", options, error));
  EXPECT_NE(error.find("readme.txt"), std::string::npos) << error;
  // Slot 16 is refused, while slot 4 above was accepted and named the files data4.
  options.Slot = 16;
  EXPECT_FALSE(tools::PackFolder(dir.Path() / "src", dir.Path() / "out", options, error));
}

TEST(PackFolder, ChecksumOffMakesCheckedReadsFail) {
  test::TTempDir dir;
  const std::string bytes = Sample(64, 3);  // a checksum that is not 0
  dir.Write("src/a.bin", bytes);
  std::string error;
  tools::TPackFolderOptions options;
  // With checksums off, a checked read fails because these bytes' checksum is not 0, as noted
  // above. Turning PackCrcCheck off lets the same read through.
  options.Flags.Checksum = false;
  options.KeySeed = 1;
  ASSERT_TRUE(tools::PackFolder(dir.Path() / "src", dir.Path() / "out", options, error)) << error;
  THashFilePack pack((dir.Path() / "out" / "data0.pack").string(), true);
  EXPECT_EQ(pack.Read("a.bin"), nullptr);
  PackCrcCheck = false;
  EXPECT_EQ(Text(pack.Read("a.bin").get()), bytes);
  PackCrcCheck = true;
}

}  // namespace
}  // namespace kiv
