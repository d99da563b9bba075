// The sound front over both kinds of channel on a device rendered by hand:
// the saved block at its offsets and loaded back while channels play, a
// block that ends early refused, type volumes in both halves, output off
// and on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "platform/clock.h"
#include "sound/OggWuvorbisLib.h"
#include "sound/uSoundLib.h"
#include "support/OggPages.h"
#include "support/RecordBytes.h"
#include "support/SoundChannelFixtures.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

std::string NameAt(const std::vector<uint8_t>& b, size_t at) {
  // Reads a length-prefixed name: the byte at the offset is the length, and the characters follow
  // it.
  return std::string(reinterpret_cast<const char*>(&b[at + 1]), b[at]);
}

class SoundFront : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Every streamed channel needs the Vorbis library. Failing to load it aborts the test with the
    // loader's error text.
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
    ASSERT_TRUE(ddsd.Initialize());
    for (const char* name : {"tone660_44k_mono.ogg", "tone440_44k_stereo.ogg"})
      files.Add(name, test::ReadOggFixture(name));
    // 16384 bytes is the streaming buffer size, passed through to the streamed half.
    sound = std::make_unique<TSound>(&ddsd, 16384);
  }
  void TearDown() override {
    // The sound and its decoders are released before the Vorbis library is freed.
    sound.reset();
    FreeVorbisDll();
  }
  TSSound& Streams() { return *sound->Streams(); }
  TDSound& Statics() { return *sound->Statics(); }

  std::vector<uint8_t> Saved() {
    TMemoryStream out;
    sound->SaveState(&out);
    return out.Bytes();
  }

  platform::TTestClock clock;
  platform::TClockOverride useClock{clock};
  test::TManualSound ddsd;
  test::TMemoryDataFiles files;
  std::unique_ptr<TSound> sound;
};

// The streamed records start after the 15 static records, at 15 × 274 = 4110 bytes.
constexpr size_t kStreamed = 15 * TDSoundRecord::kSize;

TEST_F(SoundFront, TheSavedBlockHoldsTheStaticRecordsThenTheStreamedOnes) {
  ASSERT_EQ(Statics().ChannelCount(), 15);
  ASSERT_EQ(Streams().ChannelCount(), 16);
  Statics().SetVolume(4, 77);
  Statics().SetType(4, 9);
  ASSERT_TRUE(Streams().Open(3, "tone440_44k_stereo.ogg", kSoundTypeBGM, false, 0));
  Streams().SetVolume(3, 100, 0);
  Streams().Play(3, true);

  const auto b = Saved();
  // 15 × 274 + 16 × 1313 = 4110 + 21008 = 25118 bytes. Static record 4 holds its volume at byte
  // 128 and its type at 133. A streamed record holds its name first, its volume at 128 and its
  // state at 144.
  ASSERT_EQ(b.size(), 25118u);
  EXPECT_EQ(sound->StateSize(), TSound::kStateSize);
  EXPECT_EQ(I32At(b, 4 * 274 + 128), 77);
  EXPECT_EQ(I32At(b, 4 * 274 + 133), 9);
  const size_t r3 = kStreamed + 3 * 1313;
  EXPECT_EQ(NameAt(b, r3), "tone440_44k_stereo.ogg");
  EXPECT_EQ(I32At(b, r3 + 128), 100);
  EXPECT_EQ(b[r3 + 144], kChannelLoopPlaying);
  // Streamed channel 2 was never opened, so its record holds the no-file state.
  EXPECT_EQ(b[kStreamed + 2 * 1313 + 144], kChannelNoFile);
}

TEST_F(SoundFront, ALoadReplacesWhatPlaysByTheSavedChannels) {
  ASSERT_TRUE(Streams().Open(3, "tone440_44k_stereo.ogg", kSoundTypeBGM, false, 0));
  Streams().Play(3, true);
  TMemoryStream saved(Saved());

  // Channel 5 is opened only after the save, so the load must clear it rather than leave it
  // playing.
  sound->ClearAll();
  ASSERT_TRUE(Streams().Open(3, "tone660_44k_mono.ogg", kSoundTypeVoice, false, 0));
  Streams().Play(3, false);
  ASSERT_TRUE(Streams().Open(5, "tone660_44k_mono.ogg", kSoundTypeVoice, false, 0));
  Streams().Play(5, false);

  ASSERT_TRUE(sound->LoadState(&saved));
  EXPECT_EQ(Streams().GetFileName(3), "tone440_44k_stereo.ogg");
  EXPECT_EQ(Streams().GetState(3), kChannelLoopPlaying);
  EXPECT_EQ(Streams().GetState(5), kChannelNoFile);
}

TEST_F(SoundFront, ABlockThatEndsEarlyIsRefusedAndWhatPlaysGoesOn) {
  auto bytes = Saved();
  // One byte short of a full block.
  bytes.pop_back();
  ASSERT_TRUE(Streams().Open(3, "tone660_44k_mono.ogg", kSoundTypeVoice, false, 0));
  Streams().Play(3, true);
  Statics().SetVolume(4, 10);

  TMemoryStream damaged(bytes);
  // Both a short block and a null stream are refused before anything is changed, so the channel
  // opened here keeps playing and the static volume stays at 10.
  EXPECT_FALSE(sound->LoadState(&damaged));
  EXPECT_FALSE(sound->LoadState(nullptr));
  EXPECT_EQ(Streams().GetFileName(3), "tone660_44k_mono.ogg");
  EXPECT_EQ(Streams().GetState(3), kChannelLoopPlaying);
  EXPECT_EQ(Statics().GetVolume(4), 10);
}

TEST_F(SoundFront, TypeVolumesReachBothHalvesAndPlayingChannelsAtTheRefresh) {
  // Reports true only when the type holds that value in both halves.
  EXPECT_TRUE(sound->HasTypeVolume(0, 255));
  sound->SetTypeVolume(0, 128);
  EXPECT_EQ(Statics().TypeVolume(0), 128);
  EXPECT_EQ(Streams().TypeVolume(0), 128);
  EXPECT_TRUE(sound->HasTypeVolume(0, 128));
  EXPECT_FALSE(sound->HasTypeVolume(1, 128));
  // The static channels take the new value only at the refresh.
  Statics().SetType(2, kSoundTypeBGM);
  // The static channel's type was changed, but it still has the old applied value until
  // RefreshTypeVolumes.
  EXPECT_EQ(Statics().AppliedTypeVolume(2), 255);
  sound->RefreshTypeVolumes();
  EXPECT_EQ(Statics().AppliedTypeVolume(2), 128);
  // Types past the groups in use keep entries of their own at 255.
  sound->SetTypeVolume(15, 0);
  Statics().SetType(3, 15);
  // Type 20 was never set, so it applies 255 in the static half and reads 255 in the streamed
  // half.
  Statics().SetType(4, 20);
  sound->RefreshTypeVolumes();
  EXPECT_EQ(Statics().AppliedTypeVolume(3), 0);
  EXPECT_EQ(Statics().AppliedTypeVolume(4), 255);
  EXPECT_EQ(Streams().TypeVolume(20), 255);
}

TEST_F(SoundFront, OutputOffStopsTheStreamAndTheEffectsAndOnRestartsTheStreamOnly) {
  ASSERT_TRUE(Statics().Load(0, "tone660_44k_mono.ogg", kSoundTypeSE, false, 0));
  Statics().Play(0, true, 0);
  ASSERT_EQ(Statics().GetState(0), kChannelLoopPlaying);
  ASSERT_TRUE(Streams().StreamEnabled());
  sound->SetEnabled(false);
  EXPECT_FALSE(sound->Enabled);
  EXPECT_FALSE(Streams().StreamEnabled());
  EXPECT_EQ(Statics().GetState(0), kChannelStopped);
  // Turning output on again re-enables the stream, but the stopped effect is not restarted.
  sound->SetEnabled(true);
  EXPECT_TRUE(Streams().StreamEnabled());
  EXPECT_EQ(Statics().GetState(0), kChannelStopped);
}

TEST(SoundFrontWithoutChannels, EveryOperationIsHarmless) {
  // Built without a device, so there are no channels. Saving writes nothing, loading an empty
  // stream succeeds, and the other calls just return.
  TSound sound;
  EXPECT_EQ(sound.StateSize(), 0u);
  TMemoryStream out;
  sound.SaveState(&out);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_TRUE(sound.LoadState(&out));
  sound.SetTypeVolume(0, 1);
  sound.RefreshTypeVolumes();
  sound.ClearAll();
  sound.SetEnabled(false);
  EXPECT_FALSE(sound.Enabled);
}

}  // namespace
}  // namespace kiv
