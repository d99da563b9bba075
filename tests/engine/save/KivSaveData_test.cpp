// Save files: the header and container bytes against a writer built here
// from the format, the round trip under every combination of the two flags,
// texts cut at a character boundary, another CodeKey refused, damaged files
// refused, and writing that never loses the previous file.
#include "engine/save/KivSaveData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Checksum.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

// Given both to TKivSaveData and to ScrambleBuffer, so the hand-built file and the class scramble
// alike; kSeed + 1 later stands for another CodeKey.
constexpr uint32_t kSeed = 47193;
// Thirty-two bytes that WriteSaveFile scrambles with the seed and stores as the header's key block
// at offset 666.
const std::string kKey = "k3pz7rmd0xq4vt9wn2hb6ylc8fsa5ju1";

// Appends v least significant byte first, so 0x0A0B0C0D becomes 0D 0C 0B 0A.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// Reads the four little-endian bytes at offset at, building from the highest one down; at + 4 must
// not pass the end of s.
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The checked stream container: magic, checksum of the data, size, data.
std::string Wrap(const std::string& payload) {
  // Twelve bytes precede the payload (magic, checksum, size, each as Put32 writes it), which is
  // why Unwrap can drop them by offset alone.
  std::string out;
  Put32(out, 0xFD324D4E);
  // Covers the payload only; damaged-file cases rebuild the container through Wrap so this matches
  // and only the payload's own damage is tested.
  Put32(out, ComputeDataChecksum(payload.data(), payload.size()));
  Put32(out, static_cast<uint32_t>(payload.size()));
  return out + payload;
}
std::string Unwrap(const std::string& file) {
  // Drops the 12-byte prefix unchecked; every offset the tests use counts from the payload's
  // start.
  return file.substr(12);
}

std::string TextField(const std::string& text) {
  // Each header text takes 128 bytes: a length byte, the text, zero padding, so text must be at
  // most 127 bytes.
  std::string field(128, '\0');
  field[0] = static_cast<char>(text.size());
  std::memcpy(&field[1], text.data(), text.size());
  return field;
}

// A save file as the format describes it, without a thumbnail.
std::string WriteSaveFile(uint32_t seed, double time, const std::vector<std::string>& texts, std::string data,
                          bool scramble) {
  // Layout: magic at 0, scramble flag at 16, compress flag at 17, the time's eight raw double
  // bytes at 18, five text fields from 26 to 665, the 32-byte key block at 666, zeros elsewhere.
  std::string header(1024, '\0');
  std::memcpy(&header[0], "KIVSAVE110", 10);
  header[16] = scramble ? 1 : 0;
  // Never compressed, so the class's output is compared with this file only when it is asked not
  // to compress.
  header[17] = 0;
  std::memcpy(&header[18], &time, 8);
  for (int i = 0; i < 5; ++i) header.replace(26 + 128 * i, 128, TextField(texts[i]));
  std::string key = kKey;
  // The key block is scrambled whatever the flag, which governs the data alone; false is the
  // direction saving uses.
  ScrambleBuffer(key.data(), key.size(), false, seed);
  header.replace(666, 32, key);
  std::string payload = header;
  // Thumbnail size 0 and no thumbnail bytes, so the data size sits at 1024 + 4 = 1028 and the data
  // at 1032.
  Put32(payload, 0);
  // Scrambling keeps the length, so the size written next is the same either way.
  if (scramble) ScrambleBuffer(data.data(), data.size(), false, seed);
  Put32(payload, static_cast<uint32_t>(data.size()));
  payload += data;
  return Wrap(payload);
}

std::string Bytes(const TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TMemoryStream StreamOf(const std::string& bytes) {
  return TMemoryStream(bytes.data(), bytes.size());
}

std::string SomeData(size_t size) {
  std::string data;
  // A nine-byte pattern whose letters rise by 0, 1 or 2 every 97 bytes: i = 100 gives 'b' + 1 =
  // 'c'. The repeats give byte-pair compression something to shrink.
  for (size_t i = 0; i < size; ++i) data.push_back(static_cast<char>("abcabcabd"[i % 9] + (i / 97) % 3));
  return data;
}

std::string Save(TKivSaveData& save, bool scramble, bool compress) {
  TMemoryStream out;
  // EXPECT rather than ASSERT, so the bytes are still returned and compared after a failed save.
  EXPECT_TRUE(save.SaveToStream(&out, scramble, compress));
  return Bytes(out);
}

void Fill(TKivSaveData& save, const std::string& data) {
  save.SetHeader("one", "two", "three", "four", "five");
  TMemoryStream stream = StreamOf(data);
  save.SetData(stream);
}

TEST(SaveData, HeaderAndContainerMatchTheFormat) {
  // Two-byte characters and an empty text, all under 127 bytes, to check the field layout with no
  // cutting.
  const std::vector<std::string> texts = {"t1", "\x93\xfa\x96\x7b", "", "t4", "t5"};
  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble);
    TKivSaveData save(kSeed);
    save.SetHeader(texts[0], texts[1], texts[2], texts[3], texts[4]);
    // A fixed time, since the header holds the double's raw bytes and a clock reading would differ
    // per run.
    save.SetSaveTime(39146.58482638889);
    TMemoryStream data = StreamOf(SomeData(1000));
    save.SetData(data);
    EXPECT_EQ(Save(save, scramble, false),
              WriteSaveFile(kSeed, 39146.58482638889, texts, SomeData(1000), scramble));
  }
}

TEST(SaveData, CompressedBlockIsTheBytePairFormThenScrambled) {
  TKivSaveData save(kSeed);
  Fill(save, SomeData(20000));
  const std::string payload = Unwrap(Save(save, true, true));
  EXPECT_EQ(payload[16], 1);
  EXPECT_EQ(payload[17], 1);
  ASSERT_EQ(Get32(payload, 1024), 0u);
  const uint32_t size = Get32(payload, 1028);
  ASSERT_EQ(payload.size(), 1032u + size);
  EXPECT_LT(size, 20000u);
  std::string block = payload.substr(1032);
  // Saving compresses and then scrambles, so the check unscrambles (direction true) before
  // expanding.
  ScrambleBuffer(block.data(), block.size(), true, kSeed);
  auto expanded = BytePairExpandStream(std::make_unique<TMemoryStream>(block.data(), block.size()));
  ASSERT_TRUE(expanded);
  EXPECT_EQ(Bytes(*expanded), SomeData(20000));
}

TEST(SaveData, RoundTripFollowsTheStoredFlags) {
  // Bit 0 of flags asks for scrambling, bit 1 for compression; 0 to 3 covers all four pairs.
  for (int flags = 0; flags < 4; ++flags) {
    SCOPED_TRACE(flags);
    TKivSaveData save(kSeed);
    Fill(save, SomeData(30000));
    save.SetSaveTime(12345.5);
    const std::string file = Save(save, flags & 1, flags & 2);
    TKivSaveData loaded(kSeed);
    TMemoryStream in = StreamOf(file);
    // The reader is not told the flags; it takes them from bytes 16 and 17.
    ASSERT_TRUE(loaded.LoadFromStream(&in, true, true));
    ASSERT_TRUE(loaded.Data());
    EXPECT_EQ(Bytes(*loaded.Data()), SomeData(30000));
    EXPECT_EQ(loaded.Data()->Position(), 0);
    EXPECT_EQ(loaded.Scrambled(), bool(flags & 1));
    EXPECT_EQ(loaded.Compressed(), bool(flags & 2));
    EXPECT_EQ(loaded.SaveTime(), 12345.5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(loaded.Text(i), save.Text(i));
  }
}

TEST(SaveData, HeaderOnlyLoadSkipsThumbnailAndData) {
  TKivSaveData save(kSeed);
  Fill(save, "data");
  TARGB8888 picture;
  picture.SetSize(8, 6);
  save.SetThumbnail(&picture);
  TMemoryStream in = StreamOf(Save(save, true, true));
  TKivSaveData loaded(kSeed);
  // Both arguments false read only the header: texts come back, the thumbnail and data are
  // skipped.
  ASSERT_TRUE(loaded.LoadFromStream(&in, false, false));
  EXPECT_EQ(loaded.Thumbnail(), nullptr);
  EXPECT_EQ(loaded.Data(), nullptr);
  EXPECT_EQ(loaded.Text(3), "three");
}

TEST(SaveData, ThumbnailIsA555BitmapThatComesBack) {
  TARGB8888 picture;
  picture.SetSize(5, 3);  // odd width: rows padded to four bytes
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      picture.ScanLine(y)[x] = 0xFF000000u | (x * 50u << 16) | (y * 100u << 8) | 0xF8u;
  TKivSaveData save(kSeed);
  Fill(save, "x");
  save.SetThumbnail(&picture);
  const std::string payload = Unwrap(Save(save, false, false));
  const uint32_t size = Get32(payload, 1024);
  // Fifty-four bytes of BMP headers plus three rows of 5 * 2 = 10 pixel bytes, each padded to 12.
  ASSERT_EQ(size, 54u + 3 * 12);
  const std::string bmp = payload.substr(1028, size);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 16);  // bits per pixel
  EXPECT_EQ(Get32(bmp, 30), 0u);                 // no bit fields: 5-5-5
  // Bottom row first; pixel (1, 2): red 50, green 200, blue 248.
  const uint16_t pixel = static_cast<uint8_t>(bmp[54 + 2]) | static_cast<uint8_t>(bmp[54 + 3]) << 8;
  // Red 50 >> 3 = 6, green 200 >> 3 = 25, blue 248 >> 3 = 31, so 6 << 10 | 25 << 5 | 31 = 6975;
  // the bottom-up file row 0 is picture row 2, and x = 1 is bytes 2 and 3.
  EXPECT_EQ(pixel, (50 >> 3) << 10 | (200 >> 3) << 5 | (248 >> 3));

  // Wrapped anew so the container checksum fits the payload.
  TMemoryStream in = StreamOf(Wrap(payload));
  TKivSaveData loaded(kSeed);
  ASSERT_TRUE(loaded.LoadFromStream(&in, true, true));
  ASSERT_TRUE(loaded.Thumbnail());
  ASSERT_EQ(loaded.Thumbnail()->Width(), 5);
  ASSERT_EQ(loaded.Thumbnail()->Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint32_t want = picture.ScanLine(y)[x], got = loaded.Thumbnail()->ScanLine(y)[x];
      // Compares only the top five bits of each colour channel, since 5-5-5 drops the low three;
      // alpha is not checked.
      for (int shift : {0, 8, 16}) EXPECT_EQ((got >> shift & 0xF8), (want >> shift & 0xF8)) << x << "," << y;
    }
  EXPECT_EQ(Bytes(*loaded.Data()), "x");
}

TEST(SaveData, TextsAreCutAtACharacterBoundary) {
  TKivSaveData save(kSeed);
  // 126 single bytes then a two-byte character: byte 127 would split it.
  const std::string long1 = std::string(126, 'a') + "\x82\xa0";
  std::string text5;
  for (int i = 0; i < 40; ++i) text5 += "\x82\xa0";  // 40 characters, 80 bytes
  save.SetHeader(long1, std::string(300, 'b'), "", "c", text5);
  EXPECT_EQ(save.Text(1), std::string(126, 'a'));
  EXPECT_EQ(save.Text(2), std::string(127, 'b'));
  EXPECT_EQ(save.Text(5).size(), 60u);  // the first 30 characters
  // An empty set replaces the earlier texts rather than keeping them.
  save.SetHeader("", "", "", "", "");
  EXPECT_EQ(save.Text(5), "");
}

TEST(SaveData, SaveTimeIsDaysSince1899) {
  const TSaveTimeParts at{2007, 3, 5, 14, 2, 9, 0};
  const double time = EncodeSaveTime(at);
  // Whole days plus the day's fraction: 14:02:09 is 50529 s, and 50529 / 86400 ≈ 0.58483, the
  // fraction the header test uses.
  EXPECT_NEAR(time, 39146.0 + (14 * 3600 + 2 * 60 + 9) / 86400.0, 1e-9);
  const TSaveTimeParts back = DecodeSaveTime(time);
  EXPECT_EQ(std::vector<int>({back.Year, back.Month, back.Day, back.Hour, back.Minute, back.Second}),
            std::vector<int>({2007, 3, 5, 14, 2, 9}));
  EXPECT_EQ(EncodeSaveTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
  // A value far past the range decodes to the epoch's year instead of an overflowing one.
  EXPECT_EQ(DecodeSaveTime(1e300).Year, 1899);
  // A time a hair before year 10000 rounds to the last moment of 9999.
  const TSaveTimeParts last = DecodeSaveTime(std::nextafter(2958466.0, 0.0));
  EXPECT_EQ(std::vector<int>({last.Year, last.Month, last.Day, last.Hour, last.Minute, last.Second}),
            std::vector<int>({9999, 12, 31, 23, 59, 59}));
  // Checked only against a lower bound, as the value depends on the machine's clock.
  const double now = SaveTimeNow();
  EXPECT_GT(now, 45000.0);  // after 2023
}

TEST(SaveData, AnotherCodeKeyFailsTheKeyBlock) {
  TKivSaveData save(kSeed);
  Fill(save, "data");
  TMemoryStream in = StreamOf(Save(save, true, true));
  TKivSaveData other(kSeed + 1);
  // Under seed + 1 the key block unscrambles to other bytes, so the load fails and Data stays
  // null.
  EXPECT_FALSE(other.LoadFromStream(&in, true, true));
  EXPECT_EQ(other.Data(), nullptr);
}

TEST(SaveData, NothingToWriteIsFalse) {
  TKivSaveData save(kSeed);
  save.SetHeader("", "", "", "", "");
  TMemoryStream out;
  // Without SetData there is nothing to write: false, and out stays empty.
  EXPECT_FALSE(save.SaveToStream(&out, true, true));
  EXPECT_FALSE(save.SaveToStream(nullptr, true, true));
  EXPECT_EQ(out.Size(), 0);
}

// Damaged files: each gives false and an empty object.
TEST(SaveData, DamagedFilesAreRefused) {
  TARGB8888 picture;
  picture.SetSize(4, 4);
  TKivSaveData save(kSeed);
  Fill(save, SomeData(5000));
  save.SetThumbnail(&picture);
  // Scrambled, compressed and with a 4 by 4 thumbnail, so every part of the payload exists to be
  // damaged.
  const std::string good = Save(save, true, true);
  const std::string payload = Unwrap(good);
  const uint32_t thumb = Get32(payload, 1024);
  // The data block starts after the thumbnail and the 4-byte data size that follows it.
  const size_t dataAt = 1028 + thumb + 4;

  struct TCase {
    const char* name;
    std::string file;
  };
  std::vector<TCase> cases;
  // Cut at every part's boundary (and inside each), the checksum made right.
  for (size_t cut :
       {size_t{0}, size_t{10}, size_t{1023}, size_t{1024}, size_t{1026}, size_t{1028},
        size_t{1028} + thumb / 2, size_t{1028} + thumb, dataAt - 2, dataAt, dataAt + 1, payload.size() - 1})
    cases.push_back({"truncated", Wrap(payload.substr(0, cut))});
  // The container still claims the full size with a byte gone.
  cases.push_back({"file cut short", good.substr(0, good.size() - 1)});
  cases.push_back({"empty file", ""});
  std::string badSum = good;
  // Byte 5 lies in the checksum field, bytes 4 to 7.
  badSum[5] ^= 1;
  cases.push_back({"wrong checksum", badSum});
  std::string badByte = good;
  badByte[12 + dataAt + 8] ^= 0x40;  // inside the words the checksum covers
  cases.push_back({"data changed under the checksum", badByte});
  std::string hugeThumb = payload;
  // 0x7FFFFFFF little-endian, far more thumbnail bytes than the file holds.
  hugeThumb.replace(1024, 4, "\xff\xff\xff\x7f");
  cases.push_back({"huge thumbnail size", Wrap(hugeThumb)});
  std::string hugeData = payload;
  hugeData.replace(1028 + thumb, 4, "\xff\xff\xff\xff");
  cases.push_back({"huge data size", Wrap(hugeData)});
  std::string foreign = payload;
  foreign.replace(0, 10, "KIVSAVE100");
  cases.push_back({"foreign magic", Wrap(foreign)});
  std::string longMagic = payload;
  // The byte after the ten magic bytes must be zero.
  longMagic[10] = 'X';
  cases.push_back({"magic followed by a non-zero byte", Wrap(longMagic)});
  std::string badThumb = payload;
  badThumb[1028] = 'X';
  cases.push_back({"thumbnail that is no bitmap", Wrap(badThumb)});
  std::string badBlock = payload;
  // Overwrites the whole block with i * 7 bytes, which do not expand once unscrambled.
  for (size_t i = dataAt; i < badBlock.size(); ++i) badBlock[i] = static_cast<char>(i * 7);
  cases.push_back({"data block that does not expand", Wrap(badBlock)});

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream in = StreamOf(c.file);
    TKivSaveData loaded(kSeed);
    // Every case must fail and leave the object as if never loaded.
    EXPECT_FALSE(loaded.LoadFromStream(&in, true, true));
    EXPECT_EQ(loaded.Data(), nullptr);
    EXPECT_EQ(loaded.Thumbnail(), nullptr);
    EXPECT_EQ(loaded.Text(1), "");
  }
  // The undamaged file loads, so each refusal above comes from its damage alone.
  TMemoryStream in = StreamOf(good);
  TKivSaveData loaded(kSeed);
  EXPECT_TRUE(loaded.LoadFromStream(&in, true, true));
}

class SaveDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder is process-wide, so it is kept here and put back in TearDown.
    savedFolder_ = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    std::filesystem::create_directories(folder.Path() / "SaveData");
  }
  void TearDown() override {
    // Restores the write permission AFailedWriteKeepsThePreviousFile removes, so the temporary
    // folder can be cleaned up.
    chmod((folder.Path() / "SaveData").c_str(), 0755);
    platform::SetProgramFolder(savedFolder_);
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "SaveData"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TTempDir folder;

 private:
  std::filesystem::path savedFolder_;
};

TEST_F(SaveDataFile, WritesAndReplacesTheFileWhole) {
  TKivSaveData first(kSeed);
  Fill(first, "first");
  ASSERT_TRUE(first.SaveToFile("SaveData\\Slot.svd", true, true));
  TKivSaveData second(kSeed);
  Fill(second, "second");
  ASSERT_TRUE(second.SaveToFile("savedata\\SLOT.svd", true, true));
  // The second save, named in other letter case, replaced Slot.svd and kept its name; only one
  // entry is in the folder.
  EXPECT_EQ(Entries(), std::vector<std::string>({"Slot.svd"}));
  TKivSaveData loaded(kSeed);
  ASSERT_TRUE(loaded.LoadFromFile("SaveData\\slot.svd", false, true));
  EXPECT_EQ(Bytes(*loaded.Data()), "second");
  EXPECT_FALSE(loaded.LoadFromFile("SaveData\\missing.svd", false, true));
}

TEST_F(SaveDataFile, AFailedWriteKeepsThePreviousFile) {
  TKivSaveData first(kSeed);
  Fill(first, "first");
  ASSERT_TRUE(first.SaveToFile("SaveData\\Slot.svd", true, true));
  const std::string before = folder.Read("SaveData/Slot.svd");
  // Nothing to write: false, old file as it was.
  TKivSaveData empty(kSeed);
  EXPECT_FALSE(empty.SaveToFile("SaveData\\Slot.svd", true, true));
  EXPECT_EQ(folder.Read("SaveData/Slot.svd"), before);
  // A folder that cannot be written (root writes anyway: skip that half).
  if (geteuid() != 0) {
    // Read and execute only: no file can be created or replaced there.
    chmod((folder.Path() / "SaveData").c_str(), 0555);
    TKivSaveData second(kSeed);
    Fill(second, "second");
    EXPECT_FALSE(second.SaveToFile("SaveData\\Slot.svd", true, true));
    EXPECT_EQ(folder.Read("SaveData/Slot.svd"), before);
  }
  // No folder at all.
  EXPECT_FALSE(first.SaveToFile("NoSuchFolder\\Slot.svd", true, true));
  // None of the failed writes left another file in SaveData.
  EXPECT_EQ(Entries(), std::vector<std::string>({"Slot.svd"}));
}

}  // namespace
}  // namespace kiv
