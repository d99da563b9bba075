// The decoded-sound cache: a sound asked for again is not decoded again,
// names are keyed without letter case, pseudo-files are never kept, and the
// byte budget bounds what nobody uses.
#include "sound/uWaveDataManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "sound/OggData.h"
#include "support/CountingStream.h"
#include "support/OggPages.h"
#include "support/WaveWriter.h"

namespace kiv {
namespace {

// A 44100 Hz stereo 16-bit file of Frames frames; its decoded size is
// Frames x 4 bytes.
std::vector<uint8_t> WaveOf(size_t frames, uint8_t fill = 7) {
  return test::RiffFile({test::Fmt(2, 44100, 16), {"data", std::vector<uint8_t>(frames * 4, fill)}});
}

TEST(WaveDataManager, SecondPlayDecodesNothingWhateverTheLetterCase) {
  TWaveDataManager cache;
  cache.SetMaxSize(1 << 20);
  const auto file = WaveOf(100);
  test::CountingStream first(file);
  TMemoryStream* a = cache.GetWave(&first, static_cast<int32_t>(file.size()), "SE\\Door.wav");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Size(), 400);
  EXPECT_GT(first.BytesRead(), 0u);
  EXPECT_EQ(first.Position(), static_cast<int64_t>(file.size()));

  test::CountingStream second(file);
  TMemoryStream* b = cache.GetWave(&second, static_cast<int32_t>(file.size()), "se\\DOOR.wav");
  EXPECT_EQ(b, a);
  EXPECT_EQ(second.BytesRead(), 0u);
  // Moved on as if the file had been read.
  EXPECT_EQ(second.Position(), static_cast<int64_t>(file.size()));
  EXPECT_EQ(cache.Count(), 1);
  cache.Release(a);
  cache.Release(b);
  EXPECT_EQ(cache.Count(), 1);  // within the budget, kept for the next play
}

TEST(WaveDataManager, PseudoFilesAreDecodedEveryTime) {
  TWaveDataManager cache;
  cache.SetMaxSize(1 << 20);
  const auto file = WaveOf(10);
  TMemoryStream s1(file), s2(file);
  TMemoryStream* a = cache.GetWave(&s1, static_cast<int32_t>(file.size()), "$$$voice.wav");
  TMemoryStream* b = cache.GetWave(&s2, static_cast<int32_t>(file.size()), "$$$voice.wav");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(cache.Count(), 0);
  cache.Release(a);  // frees them: the cache does not know them
  cache.Release(b);
}

TEST(WaveDataManager, ExtensionChoosesTheDecoder) {
  const auto file = WaveOf(10);
  for (const char* name : {"a.WAV", "a.Wav", "a.OGG", "a.mp3", "a", "dir.wav\\a", "a.wav.bak"}) {
    TMemoryStream stream(file);
    EXPECT_FALSE(TWaveDataManager::DecodeWave(&stream, name)) << name;
  }
  TMemoryStream stream(file);
  EXPECT_TRUE(TWaveDataManager::DecodeWave(&stream, "dir.x\\a.wav"));
  EXPECT_FALSE(TWaveDataManager::DecodeWave(nullptr, "a.wav"));
}

TEST(WaveDataManager, FileInsideALargerStream) {
  const auto file = WaveOf(25);
  std::vector<uint8_t> bytes(13, 0xEE);
  bytes.insert(bytes.end(), file.begin(), file.end());
  bytes.resize(bytes.size() + 9, 0xEE);
  TMemoryStream stream(bytes);
  stream.SetPosition(13);
  TWaveDataManager cache;
  TMemoryStream* sound = cache.GetWave(&stream, static_cast<int32_t>(file.size()), "in.wav");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->Size(), 100);
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(13 + file.size()));
  cache.Release(sound);
}

TEST(WaveDataManager, ByteBudgetBoundsUnusedSounds) {
  TWaveDataManager cache;
  cache.SetMaxSize(2500);  // two and a half sounds of 1000 bytes
  std::vector<TMemoryStream*> held;
  for (int i = 0; i < 6; ++i) {
    const auto file = WaveOf(250, static_cast<uint8_t>(i));
    TMemoryStream stream(file);
    held.push_back(cache.GetWave(&stream, 0, "se" + std::to_string(i) + ".wav"));
    ASSERT_TRUE(held.back());
  }
  // Sounds in use stay, whatever the budget.
  EXPECT_EQ(cache.Count(), 6);
  for (TMemoryStream* sound : held) {
    cache.Release(sound);
    EXPECT_LE(cache.UnusedSize(), 2500);
  }
  EXPECT_EQ(cache.Count(), 2);
  // The most recently used are the ones kept.
  EXPECT_GE(cache.IndexOf("se5.wav"), 0);
  EXPECT_LT(cache.IndexOf("se0.wav"), 0);
}

TEST(WaveDataManager, OggFilesDecodeWhole) {
  std::string error;
  ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
  TWaveDataManager cache;
  cache.SetMaxSize(1 << 24);
  const auto file = test::ReadOggFixture("tone330_22k_stereo.ogg");
  ASSERT_FALSE(file.empty());
  TMemoryStream stream(file);
  TMemoryStream* sound = cache.GetWave(&stream, static_cast<int32_t>(file.size()), "bgm\\Tone.ogg");
  ASSERT_TRUE(sound);
  // One second at 22050 Hz, widened to 44100 Hz stereo, rounded up to 1 KiB.
  EXPECT_EQ(sound->Size(), (176400 + 1023) / 1024 * 1024);
  cache.Release(sound);
  FreeVorbisDll();
}

TEST(WaveDataManager, AFormatThatCannotBePlayedIsLoggedOncePerName) {
  std::string error;
  ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
  ClearErrorLog();
  const auto threeChannels = test::RiffFile({test::Fmt(3, 44100, 16), {"data", std::vector<uint8_t>(600, 1)}});
  auto cut = WaveOf(100);
  cut.resize(30);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool decoded;
    long lines;  // logged for it
  } cases[] = {
      {"se\\ThreeChannels.wav", threeChannels, false, 1},
      {"bgm\\ThreeChannels.ogg", test::ReadOggFixture("three_channels.ogg"), false, 1},
      {"se\\Cut.wav", cut, false, 0},  // a damaged file is no format question
      {"bgm\\At48k.ogg", test::ReadOggFixture("rate48k.ogg"), true, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 2; ++i) {
      TMemoryStream stream(c.file);
      const bool decoded = TWaveDataManager::DecodeWave(&stream, c.name) != nullptr;
      EXPECT_EQ(decoded, c.decoded) << c.name;
    }
    const auto lines = ErrorLogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(c.name) != line.npos; }),
              c.lines)
        << c.name;
  }
  ClearErrorLog();
  ErrorPending = false;
  FreeVorbisDll();
}

TEST(WaveDataManager, ProcessWideCacheIsReplacedWithItsBudget) {
  ASSERT_TRUE(WaveDataManager);
  CreateWaveDataManager(123456);
  ASSERT_TRUE(WaveDataManager);
  EXPECT_EQ(WaveDataManager->GetMaxSize(), 123456);
  EXPECT_EQ(WaveDataManager->Count(), 0);
  CreateWaveDataManager(0);
}

}  // namespace
}  // namespace kiv
