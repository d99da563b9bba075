// The static effect channels on a device rendered by hand, with the test
// clock: loading, the replay guard, volumes by type, swaps, saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "platform/clock.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"
#include "sound/uWaveDataManager.h"
#include "support/SoundChannelFixtures.h"
#include "support/WaveWriter.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

// A stereo 44100 Hz WAVE file of Frames frames, every sample Value.
std::vector<uint8_t> ConstantWave(size_t frames, int16_t value) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i < frames * 2; ++i) test::PutU16(data, static_cast<uint16_t>(value));
  return test::RiffFile({test::Fmt(2, 44100, 16), {"data", data}});
}

class StaticChannels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ddsd.Initialize());
    // Channel 0 plays a constant 1000 and channel 1 plays a constant 100, so the swap test expects
    // their mix to read 1100 and the lone survivor to read 1000.
    files.Add("a.wav", ConstantWave(1000, 1000));
    files.Add("b.wav", ConstantWave(1000, 100));
    // 882000 / 4 + 1 is 220501 frames, or 882004 data bytes: one frame more than 882000 bytes. The
    // saved-state test expects this one-shot to be restarted, while the short b.wav stays stopped.
    files.Add("long.wav", ConstantWave(882000 / 4 + 1, 10));
    // Created last, once the device is initialised and the files are registered, so loading can
    // resolve the names.
    sound = std::make_unique<TDSound>(&ddsd);
  }
  // Releases the channels while the manual device is still alive. Members are destroyed in reverse
  // order, so without this the sound would be destroyed after ddsd.
  void TearDown() override { sound.reset(); }

  // The play cursor of a channel's buffer, in frames.
  uint32_t Cursor(int32_t channel) {
    // GetCurrentPosition reports bytes. Dividing by 4, the size of one stereo 16-bit frame, gives
    // frames. The write cursor is ignored.
    uint32_t play = 0, write = 0;
    sound->DeviceChannel(channel)->Buffer()->GetCurrentPosition(&play, &write);
    return play / 4;
  }

  platform::TTestClock clock;
  // Declared before sound, so the sound sees the test clock for its whole life.
  platform::TClockOverride useClock{clock};
  test::TManualSound ddsd;
  test::TMemoryDataFiles files;
  std::unique_ptr<TDSound> sound;
};

TEST_F(StaticChannels, FifteenChannelsAndAFileThatDoesNotResolveLoadsNothing) {
  EXPECT_EQ(sound->ChannelCount(), 15);
  EXPECT_FALSE(sound->Load(0, "missing.wav", 2, false, 0));
  // With 15 channels the valid indices are 0 to 14, so 15 is refused like an unknown file. Index
  // -1 reads the default volume of 255.
  EXPECT_FALSE(sound->Load(15, "a.wav", 2, false, 0));
  EXPECT_EQ(sound->GetState(0), kChannelNoFile);
  EXPECT_EQ(sound->GetVolume(-1), 255);
}

TEST_F(StaticChannels, AReplayWithinThirtyMillisecondsIsRefused) {
  // The clock stands at 0: the first play still starts.
  ASSERT_TRUE(sound->Load(0, "a.wav", kSoundTypeSE, false, 0));
  EXPECT_EQ(sound->GetState(0), kChannelStopped);
  sound->Play(0, false, 0);
  EXPECT_EQ(sound->GetState(0), kChannelPlaying);
  // Rendering 100 frames moves the play cursor by exactly 100 frames, which the refused replay
  // then leaves untouched.
  ddsd.Render(100);
  EXPECT_EQ(Cursor(0), 100u);

  clock.Advance(29);
  sound->Play(0, false, 0);
  EXPECT_EQ(Cursor(0), 100u);  // refused: it plays on where it was

  // At 30 ms the guard no longer holds, and a looped play restarts from frame 0.
  clock.Advance(1);
  sound->Play(0, true, 0);
  EXPECT_EQ(Cursor(0), 0u);
  EXPECT_EQ(sound->GetState(0), kChannelLoopPlaying);

  // A new load lifts the guard.
  ASSERT_TRUE(sound->Load(0, "b.wav", kSoundTypeSE, false, 0));
  sound->Play(0, false, 0);
  EXPECT_EQ(sound->GetState(0), kChannelPlaying);
}

TEST_F(StaticChannels, VolumeTurnsIntoDecibelsAtTheNextStart) {
  struct Case {
    int32_t volume, typeVolume, decibels;
  };
  // Lowering either factor to 128 gives the same -299, so the two volumes combine symmetrically. A
  // zero or tiny product gives the floor of -10000.
  for (const Case c : {Case{255, 255, 0}, Case{128, 255, -299}, Case{255, 128, -299}, Case{0, 255, -10000},
                       Case{1, 1, -10000}, Case{3, 255, -1929}}) {
    EXPECT_EQ(TDSound::DecibelVolume(c.volume, c.typeVolume), c.decibels) << c.volume << " " << c.typeVolume;
  }

  ASSERT_TRUE(sound->Load(0, "a.wav", kSoundTypeSE, false, 0));
  // Set before Play, so the start applies it and records 128 as the applied type volume.
  sound->SetTypeVolume(kSoundTypeSE, 128);
  sound->Play(0, false, 0);
  EXPECT_EQ(sound->DeviceChannel(0)->Volume(), -299);
  EXPECT_EQ(sound->AppliedTypeVolume(0), 128);
  sound->SetVolume(0, 0);
  EXPECT_EQ(sound->DeviceChannel(0)->Volume(), -299);  // not while it plays
  // Passes the 30 ms replay guard so the restart can apply the volume of 0.
  clock.Advance(30);
  sound->Play(0, false, 0);
  EXPECT_EQ(sound->DeviceChannel(0)->Volume(), -10000);
}

TEST_F(StaticChannels, AnyTypeIndexLandsInsideTheTable) {
  // Types past the groups in use have entries of their own, left at 255.
  sound->SetTypeVolume(15, 40);
  struct Case {
    int32_t Type, Want;
  };
  // Negative and huge types must still yield a stored type within 0..255. Only type 15 was
  // changed, so every other case reads 255.
  for (const Case c : {Case{15, 40}, Case{16, 255}, Case{255, 255}, Case{256, 255}, Case{1 << 30, 255},
                       Case{-1, 255}}) {
    SCOPED_TRACE(c.Type);
    // Forced each time so every case loads afresh with its own type.
    ASSERT_TRUE(sound->Load(0, "a.wav", c.Type, true, 0));
    EXPECT_EQ(sound->TypeVolume(sound->Record(0).Type), c.Want);
    EXPECT_GE(sound->Record(0).Type, 0);
    EXPECT_LE(sound->Record(0).Type, 255);
  }
}

TEST_F(StaticChannels, TheStartOffsetIsAWholeFrameWithinTheSound) {
  ASSERT_TRUE(sound->Load(0, "a.wav", 2, false, 0));
  struct Case {
    int32_t ms;
    uint32_t frame;
  };
  // 10 ms at 44100 Hz is 441 frames. Negative offsets clamp to frame 0, and offsets past the end
  // clamp to 999, the last of the 1000 frames, including INT32_MAX.
  for (const Case c : {Case{10, 441}, Case{0, 0}, Case{-50, 0}, Case{1000000, 999}, Case{INT32_MAX, 999}}) {
    // Each play must come 30 ms after the last, or the replay guard would refuse it.
    clock.Advance(30);
    sound->Play(0, false, c.ms);
    EXPECT_EQ(Cursor(0), c.frame) << c.ms;
  }
}

TEST_F(StaticChannels, LoadingTheSameNameAgainKeepsTheBufferUnlessForced) {
  ASSERT_TRUE(sound->Load(0, "a.wav", 2, false, 7));
  const TDDSDWaveData* wave = sound->Wave(0);
  // The name matches regardless of case, so the buffer stays, yet the type and value are taken
  // from the new call.
  ASSERT_TRUE(sound->Load(0, "A.WAV", 3, false, 8));
  EXPECT_EQ(sound->Wave(0), wave);
  EXPECT_EQ(sound->Record(0).Type, 3);
  EXPECT_EQ(sound->Record(0).Value, 8);
  ASSERT_TRUE(sound->Load(0, "a.wav", 3, true, 8));
  EXPECT_NE(sound->Wave(0), nullptr);
  EXPECT_EQ(sound->Record(0).FileName, "a.wav");
}

TEST_F(StaticChannels, ASwapOfTwoPlayingEffectsKeepsBothPlaying) {
  ASSERT_TRUE(sound->Load(0, "a.wav", 2, false, 0));
  ASSERT_TRUE(sound->Load(1, "b.wav", 2, false, 0));
  sound->Play(0, true, 0);
  sound->Play(1, false, 0);
  // Both channels started together, so after 300 rendered frames both cursors stand at 300. The
  // swap must keep each cursor with its sound.
  ddsd.Render(300);
  sound->SwapChannels(0, 1);
  EXPECT_EQ(sound->Record(0).FileName, "b.wav");
  EXPECT_EQ(sound->GetState(0), kChannelPlaying);
  EXPECT_EQ(sound->GetState(1), kChannelLoopPlaying);
  EXPECT_EQ(sound->DeviceChannel(0)->WaveData(), sound->Wave(0));
  EXPECT_EQ(sound->DeviceChannel(1)->WaveData(), sound->Wave(1));
  EXPECT_EQ(Cursor(0), 300u);
  EXPECT_EQ(Cursor(1), 300u);
  // Both sound on: the sum of the two constants.
  const auto out = ddsd.Render(10);
  EXPECT_EQ(out[0], 1100);
  // Freeing one leaves the other sounding.
  sound->ClearChannel(0);
  EXPECT_EQ(ddsd.Render(10)[0], 1000);
  EXPECT_EQ(sound->GetState(1), kChannelLoopPlaying);
}

TEST_F(StaticChannels, OutputOffStopsEveryChannel) {
  ASSERT_TRUE(sound->Load(0, "a.wav", 2, false, 0));
  ASSERT_TRUE(sound->Load(4, "b.wav", 2, false, 0));
  sound->Play(0, true, 0);
  sound->Play(4, false, 0);
  // Passing true leaves every channel as it was; only false stops them.
  sound->StopAllIfDisabled(true);
  EXPECT_EQ(sound->GetState(0), kChannelLoopPlaying);
  sound->StopAllIfDisabled(false);
  EXPECT_EQ(sound->GetState(0), kChannelStopped);
  EXPECT_EQ(sound->GetState(4), kChannelStopped);
}

TEST_F(StaticChannels, ASavedStateRestartsLoopsAndLongSoundsOnly) {
  ASSERT_TRUE(sound->Load(0, "a.wav", 2, false, 0));
  sound->Play(0, true, 0);
  ASSERT_TRUE(sound->Load(1, "b.wav", 2, false, 0));
  sound->Play(1, false, 0);
  ASSERT_TRUE(sound->Load(2, "long.wav", 2, false, 0));
  sound->Play(2, false, 0);
  ASSERT_TRUE(sound->Load(3, "a.wav", 5, false, 0));
  sound->SetVolume(3, 100);
  sound->SetExtra(3, 7);
  // 4000 zero bytes given as the sound of channel 4 under a name that is not a file.
  TMemoryStream pcm(std::vector<uint8_t>(4000, 0));
  ASSERT_TRUE(sound->LoadFromStream(4, &pcm, "anim_sound", 2, false));
  // Only 50 frames rendered, so the one-shots are still playing when the state is saved.
  ddsd.Render(50);

  TMemoryStream state;
  sound->SaveState(&state);
  // One 274-byte record per channel. Byte 132 of a record holds its state, and byte 141 of record
  // 4, the stream-loaded one, is expected to be 1.
  ASSERT_EQ(state.Size(), 15 * 274);
  EXPECT_EQ(state.Memory()[132], kChannelLoopPlaying);
  EXPECT_EQ(state.Memory()[274 + 132], kChannelPlaying);
  EXPECT_EQ(state.Memory()[4 * 274 + 141], 1);

  TDSound restored(&ddsd);
  state.Rewind();
  restored.LoadState(&state);
  EXPECT_EQ(restored.GetState(0), kChannelLoopPlaying);
  EXPECT_EQ(restored.GetState(1), kChannelStopped);  // a short one-shot stays stopped
  EXPECT_EQ(restored.GetState(2), kChannelPlaying);
  // Channel 3 was loaded but never played. It comes back stopped, yet its volume, extra value and
  // type survive.
  EXPECT_EQ(restored.GetState(3), kChannelStopped);
  EXPECT_EQ(restored.GetVolume(3), 100);
  EXPECT_EQ(restored.Record(3).Extra, 7);
  EXPECT_EQ(restored.Record(3).Type, 5);
  EXPECT_EQ(restored.GetState(4), kChannelNoFile);  // animation sounds are not restored
  EXPECT_TRUE(restored.Record(4).FileName.empty());
}

TEST_F(StaticChannels, AStateThatEndsEarlyRestoresTheRecordsRead) {
  TDSoundRecord record;
  record.FileName = "a.wav";
  record.State = kChannelLoopPlaying;
  // One whole record followed by 100 bytes, too few for a second record. Only channel 0 is
  // restored, and the rest stay without a file.
  std::vector<uint8_t> bytes(TDSoundRecord::kSize + 100);
  record.Write(bytes.data());
  TMemoryStream state(bytes);
  sound->LoadState(&state);
  EXPECT_EQ(sound->GetState(0), kChannelLoopPlaying);
  EXPECT_EQ(sound->GetState(1), kChannelNoFile);
}

TEST_F(StaticChannels, ForcedDirectSoundModeLoadsNoBuffer) {
  SystemSettings.ForceDirectSoundMode = 1;
  EXPECT_TRUE(sound->Load(0, "a.wav", 2, false, 0));
  // Reset straight after the load so the global setting cannot leak into later tests if an
  // expectation fails.
  SystemSettings.ForceDirectSoundMode = 0;
  EXPECT_EQ(sound->Wave(0), nullptr);
  // Playing a channel without a buffer leaves it in the no-file state.
  sound->Play(0, false, 0);
  EXPECT_EQ(sound->GetState(0), kChannelNoFile);
}

}  // namespace
}  // namespace kiv
