// The stored channel records: fields at their offsets, read back as written,
// and hostile stored values brought into range.
#include "sound/uSoundLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/RecordBytes.h"

namespace kiv {
namespace {

// Reads the 32-bit value at the offset with I32At and reuses its bits as a float. memcpy carries
// NaN and infinity unchanged.
float F32At(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t u = static_cast<uint32_t>(I32At(b, at));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// Stores the value little-endian, so 0x01020304 becomes 04 03 02 01. The caller must keep at + 4
// within b.
void PutI32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the float's bits into an integer and stores them as PutI32At does.
void PutF32At(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutI32At(b, at, u);
}

// The buffer starts filled with 0xEE, so any byte that Write leaves untouched would show.
TEST(SoundRecords, AStaticRecordHasItsFieldsAtTheirOffsets) {
  TDSoundRecord r;
  r.FileName = "se\\door.wav";
  r.Volume = 200;
  r.State = kChannelLoopPlaying;
  r.Type = 14;
  r.Value = -3;
  r.FromStream = 1;
  r.Extra = 0x01020304;
  std::vector<uint8_t> b(TDSoundRecord::kSize, 0xEE);
  r.Write(b.data());
  // The length byte 11 counts the characters of "se\\door.wav".
  EXPECT_EQ(b[0], 11);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 12), "se\\door.wav");
  EXPECT_EQ(b[12], 0);
  EXPECT_EQ(I32At(b, 128), 200);
  EXPECT_EQ(b[132], 3);
  EXPECT_EQ(I32At(b, 133), 14);
  EXPECT_EQ(I32At(b, 137), -3);
  EXPECT_EQ(b[141], 1);
  EXPECT_EQ(I32At(b, 142), 0x01020304);
  // Everything after the last field, at 146, must be zero, not the 0xEE fill.
  EXPECT_TRUE(std::all_of(b.begin() + 146, b.end(), [](uint8_t x) { return x == 0; }));

  TDSoundRecord back;
  back.Read(b.data());
  EXPECT_EQ(back.FileName, r.FileName);
  EXPECT_EQ(back.Volume, 200);
  // kChannelLoopPlaying is stored as the state byte 3.
  EXPECT_EQ(back.State, 3);
  EXPECT_EQ(back.Type, 14);
  EXPECT_EQ(back.Value, -3);
  EXPECT_EQ(back.FromStream, 1);
  EXPECT_EQ(back.Extra, 0x01020304);
}

TEST(SoundRecords, AStreamedRecordHasItsFieldsAtTheirOffsets) {
  TSSoundRecord r;
  r.FileName = std::string(200, 'x');  // kept to 127 bytes
  r.Volume = 100;
  r.FadeMs = 2000;
  r.SilenceThreshold = 50;
  r.SeekMs = 1500;
  r.State = kChannelPlaying;
  for (int i = 0; i < 256; ++i) r.BandGains[size_t(i)] = i / 256.0f;
  r.Type = 1;
  r.Value = 9;
  r.AGCCeiling = 255;
  r.Position = 12.5f;
  r.AGCRate = 50;
  r.AGCGain = 128;
  r.AGCThreshold = 7;
  std::vector<uint8_t> b(TSSoundRecord::kSize, 0xEE);
  r.Write(b.data());
  // A 200-character name is cut to the 127 bytes of its field.
  EXPECT_EQ(b[0], 127);
  EXPECT_EQ(I32At(b, 128), 100);
  EXPECT_EQ(I32At(b, 132), 2000);
  EXPECT_EQ(I32At(b, 136), 50);
  EXPECT_EQ(I32At(b, 140), 1500);
  EXPECT_EQ(b[144], 2);
  EXPECT_EQ(F32At(b, 145), 0.0f);
  // Band 128 holds 128/256 = 0.5, which is exact in a float, so equality holds.
  EXPECT_EQ(F32At(b, 145 + 4 * 128), 0.5f);
  EXPECT_EQ(F32At(b, 145 + 4 * 255), 255 / 256.0f);
  // The 256 band floats take 1024 bytes from 145, so the next field starts at 1169.
  EXPECT_EQ(I32At(b, 1169), 1);
  EXPECT_EQ(I32At(b, 1173), 9);
  EXPECT_EQ(I32At(b, 1177), 255);
  EXPECT_EQ(F32At(b, 1181), 12.5f);
  EXPECT_EQ(I32At(b, 1185), 50);
  EXPECT_EQ(I32At(b, 1189), 128);
  EXPECT_EQ(I32At(b, 1193), 7);
  EXPECT_TRUE(std::all_of(b.begin() + 1197, b.end(), [](uint8_t x) { return x == 0; }));

  TSSoundRecord back;
  back.Read(b.data());
  EXPECT_EQ(back.FileName, std::string(127, 'x'));
  EXPECT_EQ(back.BandGains, r.BandGains);
  EXPECT_EQ(back.Position, 12.5f);
  EXPECT_EQ(back.SeekMs, 1500);
  EXPECT_EQ(back.AGCGain, 128);
}

// Read brings each stored value into range. A length of 255 becomes 127, a volume of 0x7FFFFFFF
// becomes 255, and state 9 becomes no file. Gains go from NaN to 1, infinity to 1 and -4 to 0.
// INT32_MIN as type becomes 0, a NaN position becomes 0, an AGC rate of -1 becomes 0 and an AGC
// gain of 100000 becomes 255.
TEST(SoundRecords, HostileStoredValuesAreBroughtIntoRange) {
  std::vector<uint8_t> b(TSSoundRecord::kSize, 0);
  b[0] = 255;  // longer than its field
  std::memset(b.data() + 1, 'n', 127);
  PutI32At(b, 128, 0x7FFFFFFF);  // volume x 255 would overflow
  b[144] = 9;
  PutF32At(b, 145, std::numeric_limits<float>::quiet_NaN());
  PutF32At(b, 149, std::numeric_limits<float>::infinity());
  PutF32At(b, 153, -4.0f);
  PutI32At(b, 1169, 0x80000000u);
  PutF32At(b, 1181, std::numeric_limits<float>::quiet_NaN());
  PutI32At(b, 1185, 0xFFFFFFFFu);
  PutI32At(b, 1189, 100000);
  TSSoundRecord s;
  s.Read(b.data());
  EXPECT_EQ(s.FileName.size(), 127u);
  EXPECT_EQ(s.Volume, 255);
  EXPECT_EQ(s.State, kChannelNoFile);
  EXPECT_EQ(s.BandGains[0], 1.0f);
  EXPECT_EQ(s.BandGains[1], 1.0f);
  EXPECT_EQ(s.BandGains[2], 0.0f);
  EXPECT_EQ(s.Type, 0);
  EXPECT_EQ(s.Position, 0.0f);
  EXPECT_EQ(s.AGCRate, 0);
  EXPECT_EQ(s.AGCGain, 255);

  // In the static record, a volume of INT32_MIN becomes 0, state byte 4 becomes no file and type
  // 1000 becomes 255.
  std::vector<uint8_t> d(TDSoundRecord::kSize, 0);
  d[0] = 200;
  PutI32At(d, 128, 0x80000000u);
  d[132] = 4;
  PutI32At(d, 133, 1000);
  TDSoundRecord t;
  t.Read(d.data());
  EXPECT_EQ(t.FileName.size(), 127u);
  EXPECT_EQ(t.Volume, 0);
  EXPECT_EQ(t.State, kChannelNoFile);
  EXPECT_EQ(t.Type, 255);
}

// Out-of-range types are clamped into 0..255: negative types go to 0, and anything above 255 goes
// to 255.
TEST(SoundRecords, EveryTypeSelectsAnEntryOfTheTable) {
  struct Case {
    int32_t type, index;
  };
  for (const Case c : {Case{0, 0}, Case{15, 15}, Case{16, 16}, Case{255, 255}, Case{256, 255}, Case{-7, 0},
                       Case{INT32_MAX, 255}})
    EXPECT_EQ(SoundTypeIndex(c.type), c.index) << c.type;
}

TEST(SoundRecords, TheStreamLengthIsKeptWithinItsBounds) {
  struct Case {
    int64_t length;
    int32_t size;
  };
  // Lengths are clamped to 16384..1<<20 and rounded down to a multiple of 1024. For example, 20000
  // gives 19 x 1024 = 19456. Zero and -1 give the minimum.
  for (const Case c : {Case{131072, 131072}, Case{0, 16384}, Case{-1, 16384}, Case{20000, 19456},
                       Case{int64_t{1} << 40, 1 << 20}, Case{(1 << 20) + 1023, 1 << 20}})
    EXPECT_EQ(TSSound::ClampStreamLength(c.length), c.size) << c.length;
}

}  // namespace
}  // namespace kiv
