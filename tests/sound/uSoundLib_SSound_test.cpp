// The streamed channels over real decoders of tone fixtures, mixed into the
// streaming buffer of a device rendered by hand, with the test clock and the
// notification thread's polls stepped by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "platform/clock.h"
#include "sound/OggData.h"
#include "sound/OggPlayerLib.h"
#include "sound/OggWuvorbisLib.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"
#include "support/OggPages.h"
#include "support/SoundChannelFixtures.h"
#include "support/ToneMeter.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

// A half of the streaming buffer lasts 2048 frames, 46 ms.
constexpr int32_t kBuffer = 16384;

class StreamedChannels : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
    ASSERT_TRUE(ddsd.Initialize());
    // Four tones of a second each, looping from 2.0 s back to 1.0 s.
    for (const char* name :
         {"seg_forever.ogg", "tone660_44k_mono.ogg", "tone440_44k_stereo.ogg", "rate48k.ogg", "three_channels.ogg"})
      files.Add(name, test::ReadOggFixture(name));
    // 4000 bytes of 'x' are no Ogg stream, so opening this file is expected to throw EOggError.
    files.Add("broken.ogg", std::vector<uint8_t>(4000, 'x'));
    // 16 streamed channels with the 16384-byte buffer; the stream itself goes out on device
    // channel 15.
    sound = std::make_unique<TSSound>(&ddsd, kBuffer, 16);
  }
  void TearDown() override {
    sound.reset();
    FreeVorbisDll();
  }

  // Plays on for Ms milliseconds in steps of the notification thread's
  // 10 ms, keeping what the device output.
  void Run(int ms) {
    // Each step advances the clock 10 ms and renders the matching 441 frames at 44100 Hz. It then
    // runs one poll of the notification thread, so decoding keeps up with what was played.
    for (int t = 0; t < ms; t += 10) {
      clock.Advance(10);
      const auto out = ddsd.Render(441);
      // Holds the interleaved stereo output since the start of the test, or since it was last
      // cleared.
      heard.insert(heard.end(), out.begin(), out.end());
      sound->StreamWave()->NotifyThread()->PollHalf();
    }
  }
  // Whole 10 ms steps heard so far. For example, 4410 samples are 2205 frames, or 5 steps, giving
  // 50 ms; integer division drops any partial step.
  int Now() const { return static_cast<int>(heard.size() / 2 / 441 * 10); }
  // The left channel heard between two times (ms since the start).
  std::vector<double> Heard(int fromMs, int toMs) const {
    // Milliseconds become frames at 44.1 frames per ms, for example 300 ms to 13230. The offset is
    // doubled because the samples are interleaved.
    const size_t from = size_t(fromMs) * 441 / 10, to = size_t(toMs) * 441 / 10;
    return test::ChannelOf(heard.data() + 2 * from, to - from, 2, 0);
  }
  // Which of the segment tones is loudest between two times.
  int Tone(int fromMs, int toMs) const {
    const auto samples = Heard(fromMs, toMs);
    // Stays 0 when every candidate amplitude is 0, as in silence, since an amplitude must exceed
    // the last best to win.
    int best = 0;
    double loudest = 0;
    for (const int f : {440, 660, 880, 1320, 1760}) {
      const double a = test::ToneAmplitude(samples, 44100, f);
      if (a > loudest) {
        loudest = a;
        best = f;
      }
    }
    return best;
  }

  platform::TTestClock clock;
  platform::TClockOverride useClock{clock};
  test::TManualSound ddsd;
  test::TMemoryDataFiles files;
  std::unique_ptr<TSSound> sound;
  std::vector<int16_t> heard;
};

TEST_F(StreamedChannels, TheStreamPlaysLoopedOnTheLastDeviceChannel) {
  EXPECT_EQ(sound->ChannelCount(), 16);
  EXPECT_EQ(sound->StreamChannel(), 15);
  EXPECT_EQ(ddsd.GetChannel(15)->WaveData(), sound->StreamWave());
  // The test expects both bits of the mask 5 set in the stream channel's status.
  EXPECT_EQ(ddsd.GetChannel(15)->GetStatus() & 5u, 5u);
  EXPECT_EQ(sound->BufferSize(), kBuffer);
  // Each player slot must point at the decoder of the same channel.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(sound->Player()->Channel(c), sound->Decoder(c));
}

TEST_F(StreamedChannels, MusicWithALoopPointLoopsAtTheToneChange) {
  ASSERT_TRUE(sound->Open(3, "seg_forever.ogg", kSoundTypeBGM, false, 0));
  EXPECT_EQ(sound->GetState(3), kChannelStopped);
  // The full length of the file is reported, not the looped part.
  EXPECT_EQ(sound->GetLengthMs(3), 4000);
  sound->Play(3, true);
  EXPECT_EQ(sound->GetState(3), kChannelLoopPlaying);
  Run(4600);
  EXPECT_EQ(Tone(300, 500), 440);
  // From 1 s on only the second tone is heard: the third never comes.
  for (int t = 1300; t < 4500; t += 200) EXPECT_EQ(Tone(t, t + 100), 880) << t;
}

TEST_F(StreamedChannels, AFadeToSilenceEndsOnTime) {
  ASSERT_TRUE(sound->Open(0, "tone440_44k_stereo.ogg", kSoundTypeBGM, false, 0));
  sound->Play(0, true);
  Run(500);
  // The level of the steady tone, taken after playback has settled.
  const double full = test::Rms(Heard(300, 500));
  ASSERT_GT(full, 1000);
  const int start = Now();
  sound->SetVolume(0, 0, 1000);
  EXPECT_EQ(sound->GetVolume(0), 0);  // the target, while the level still fades
  EXPECT_EQ(sound->Record(0).FadeMs, 1000);
  Run(1400);
  // Halfway through the 1000 ms fade, the level must be between 30% and 70% of full.
  const double half = test::Rms(Heard(start + 450, start + 550));
  EXPECT_GT(half, full * 0.3);
  EXPECT_LT(half, full * 0.7);
  EXPECT_GT(test::Rms(Heard(start + 850, start + 900)), 0);
  // Silent once the fade is over and the buffered sound has played.
  EXPECT_EQ(test::Rms(Heard(start + 1000 + 2 * 47 + 10, start + 1400)), 0);
}

TEST_F(StreamedChannels, ANewTypeVolumeSoundsOnceTheChannelsTakeIt) {
  ASSERT_TRUE(sound->Open(0, "tone440_44k_stereo.ogg", 256 + 15, false, 0));  // the type is a byte
  sound->SetTypeVolume(15, 255);
  sound->Play(0, true);
  Run(400);
  const double full = test::Rms(Heard(200, 400));
  sound->SetTypeVolume(15, 128);
  Run(200);
  // Before the refresh, the playing channel still sounds at the old level, within 5%.
  EXPECT_NEAR(test::Rms(Heard(Now() - 100, Now())), full, full * 0.05);
  sound->RefreshTypeVolumes();
  Run(300);
  // After the refresh, the level scales by 128/255, about 0.502.
  EXPECT_NEAR(test::Rms(Heard(Now() - 100, Now())), full * 128 / 255, full * 0.05);
}

TEST_F(StreamedChannels, ASeekMovesWhereTheChannelPlaysFrom) {
  ASSERT_TRUE(sound->Open(1, "seg_forever.ogg", kSoundTypeBGM, false, 0));
  // Seeking before Play lands 2500 ms in, in the third tone. The seek is kept in the record, and
  // the decode position follows it.
  sound->Seek(1, 2500);
  EXPECT_EQ(sound->Record(1).SeekMs, 2500);
  EXPECT_NEAR(sound->GetDecodeTimeMs(1), 2500, 1);
  sound->Play(1, false);
  Run(400);
  EXPECT_EQ(Tone(150, 350), 1320);
}

TEST_F(StreamedChannels, AVoiceReportsThatItStopped) {
  ASSERT_TRUE(sound->Open(2, "tone660_44k_mono.ogg", kSoundTypeVoice, false, 0));
  sound->Play(2, false);
  Run(500);
  EXPECT_EQ(sound->GetState(2), kChannelPlaying);
  // Both the channel's state and the mixer's view of it are checked, first while it plays and then
  // after it ends.
  EXPECT_EQ(sound->GetMixState(2), kChannelPlaying);
  EXPECT_EQ(Tone(200, 400), 660);
  Run(1000);
  EXPECT_NE(sound->GetState(2), kChannelPlaying);
  EXPECT_NE(sound->GetMixState(2), kChannelPlaying);
  // Once the one-second voice has ended, the last 200 ms heard must be silent.
  EXPECT_EQ(test::Rms(Heard(Now() - 200, Now())), 0);
}

TEST_F(StreamedChannels, MusicAt48kHzIsHeardAtItsPitch) {
  ASSERT_TRUE(sound->Open(2, "rate48k.ogg", kSoundTypeBGM, false, 0));
  EXPECT_EQ(sound->GetLengthMs(2), 500);
  sound->Play(2, false);
  Run(300);
  EXPECT_EQ(Tone(100, 300), 440);
  // The zero-crossing count checks the pitch to within 1 Hz, finer than the five Goertzel
  // candidates. It shows that the 48 kHz sound is resampled to the device's 44100 Hz.
  EXPECT_NEAR(test::ZeroCrossingFrequency(Heard(100, 300), 44100), 440, 1);
  Run(600);
  EXPECT_NE(sound->GetState(2), kChannelPlaying);
}

TEST_F(StreamedChannels, AFormatThatCannotBePlayedIsLoggedOnce) {
  ClearErrorLog();
  // The unplayable file is still reported as opened, both plainly and forced, but only one log
  // line may name it.
  for (bool force : {false, true}) ASSERT_TRUE(sound->Open(4, "three_channels.ogg", 1, force, 0));
  const auto lines = ErrorLogLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("three_channels.ogg") != line.npos; }),
            1);
  ASSERT_TRUE(sound->Open(5, "rate48k.ogg", 1, false, 0));
  // A file that plays logs nothing more.
  EXPECT_EQ(ErrorLogLines().size(), lines.size());
  ClearErrorLog();
  // Clears the log and the pending flag so later tests start without this error.
  ErrorPending = false;
}

TEST_F(StreamedChannels, EqualiserPointsApplyToAPlayingChannel) {
  ASSERT_TRUE(sound->Open(4, "tone440_44k_stereo.ogg", kSoundTypeBGM, false, 0));
  sound->Play(4, true);
  Run(300);
  const double before = test::Rms(Heard(100, 300));
  sound->SetEqualizer8(4, {0, 36, 73, 109, 146, 182, 219, 255}, 0);
  // The eight points give band 0 a gain of 0 and band 255 a gain of 1.
  EXPECT_FLOAT_EQ(sound->Player()->GetBandGain(4, 0), 0.0f);
  EXPECT_FLOAT_EQ(sound->Player()->GetBandGain(4, 255), 1.0f);
  // With every value 0 the equaliser is active and nearly mutes the tone, to below 5% of its
  // earlier level.
  sound->SetEqualizer4(4, 0, 0, 0, 0, 0);
  EXPECT_TRUE(sound->Decoder(4)->IsEqualizerActive());
  const int start = Now();
  Run(400);
  EXPECT_LT(test::Rms(Heard(start + 200, start + 400)), before * 0.05);
  // Cleared, the channel is neutral again.
  sound->ClearChannel(4);
  // ClearChannel also switches the equaliser off.
  EXPECT_FALSE(sound->Decoder(4)->IsEqualizerActive());
}

TEST_F(StreamedChannels, OutputEnabledAgainStartsFromSilence) {
  ASSERT_TRUE(sound->Open(0, "tone440_44k_stereo.ogg", kSoundTypeBGM, false, 0));
  sound->Play(0, true);
  Run(300);
  sound->SetStreamEnabled(false);
  // Disabling the stream detaches the streaming buffer from device channel 15.
  EXPECT_EQ(ddsd.GetChannel(15)->WaveData(), nullptr);
  const int32_t position = sound->GetDecodeTimeMs(0);
  Run(100);
  EXPECT_EQ(sound->GetDecodeTimeMs(0), position);  // no fills: the decoders stand still
  sound->SetStreamEnabled(true);
  // The first 10 ms after re-enabling must be all zeros, not samples left from before.
  const auto first = ddsd.Render(441);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int16_t s) { return s == 0; }));
  // Times in Heard now count from the re-enabling.
  heard.clear();
  Run(300);
  EXPECT_EQ(Tone(150, 300), 440);
}

TEST_F(StreamedChannels, OpeningAnswersByWhatTheNameResolvesTo) {
  // A name that does not resolve returns false and leaves no file, but the name is still recorded.
  // An empty name returns true.
  EXPECT_FALSE(sound->Open(0, "missing.ogg", 1, false, 0));
  EXPECT_EQ(sound->GetState(0), kChannelNoFile);
  EXPECT_EQ(sound->GetFileName(0), "missing.ogg");
  EXPECT_TRUE(sound->Open(0, "", 1, false, 0));

  ASSERT_TRUE(sound->Open(0, "seg_forever.ogg", 1, false, 5));
  sound->Seek(0, 1000);
  // The same name without force is not reopened, so the seek to 1000 ms stands. With force the
  // file is reopened at 0.
  EXPECT_TRUE(sound->Open(0, "seg_forever.ogg", 1, false, 5));
  EXPECT_NEAR(sound->GetDecodeTimeMs(0), 1000, 1);  // not reopened
  EXPECT_TRUE(sound->Open(0, "seg_forever.ogg", 1, true, 5));
  EXPECT_EQ(sound->GetDecodeTimeMs(0), 0);
  EXPECT_EQ(sound->Record(0).Value, 5);

  // An undecodable file throws and leaves the channel without a file.
  EXPECT_THROW(sound->Open(1, "broken.ogg", 1, false, 0), EOggError);
  EXPECT_EQ(sound->GetState(1), kChannelNoFile);
  // Index 99 is refused, and reads of out-of-range indices give defaults.
  EXPECT_FALSE(sound->Open(99, "seg_forever.ogg", 1, false, 0));
  EXPECT_EQ(sound->GetVolume(-1), 255);
  EXPECT_EQ(sound->GetFileName(16), "");
}

TEST_F(StreamedChannels, GainControlRecordsItsFourValuesOrNone) {
  // Level 255 is expected to give a ceiling of 30000, a threshold of 824, a reset gain of 1 and a
  // rate of 0.05. The record keeps the values 255, 7, 255 and 50.
  sound->SetAGCLevel(6, 255);
  const TAGC agc = sound->Decoder(6)->GetAGC();
  EXPECT_TRUE(agc.IsActive());
  EXPECT_EQ(agc.Ceiling, 30000);
  EXPECT_EQ(agc.Threshold, 824);
  EXPECT_FLOAT_EQ(agc.ResetGain, 1.0f);
  EXPECT_FLOAT_EQ(agc.Rate, 0.05f);
  EXPECT_EQ(sound->Record(6).AGCCeiling, 255);
  EXPECT_EQ(sound->Record(6).AGCThreshold, 7);
  EXPECT_EQ(sound->Record(6).AGCGain, 255);
  EXPECT_EQ(sound->Record(6).AGCRate, 50);
  // Any of the four 0 switches it off and forgets all four.
  sound->SetAGC(6, 255, 50, 0, 7);
  EXPECT_FALSE(sound->Decoder(6)->GetAGC().IsActive());
  EXPECT_EQ(sound->Record(6).AGCCeiling, 0);
  EXPECT_EQ(sound->Record(6).AGCGain, 0);
  EXPECT_EQ(sound->Record(6).AGCThreshold, 0);
}

TEST_F(StreamedChannels, ASwapExchangesRecordsDecodersAndSlots) {
  ASSERT_TRUE(sound->Open(0, "seg_forever.ogg", 0, false, 0));
  ASSERT_TRUE(sound->Open(1, "tone660_44k_mono.ogg", 1, false, 0));
  sound->Play(0, true);
  TOggData* first = sound->Decoder(0);
  // Swapping moves the file name, type, decoder, player slot and state together.
  sound->SwapChannels(0, 1);
  EXPECT_EQ(sound->GetFileName(1), "seg_forever.ogg");
  EXPECT_EQ(sound->GetType(0), 1);
  EXPECT_EQ(sound->Decoder(1), first);
  EXPECT_EQ(sound->Player()->Channel(1), first);
  EXPECT_EQ(sound->GetState(1), kChannelLoopPlaying);
  EXPECT_EQ(sound->GetState(0), kChannelStopped);
}

TEST_F(StreamedChannels, ASavedStateRestoresPositionsWithAFadeIn) {
  ASSERT_TRUE(sound->Open(2, "seg_forever.ogg", kSoundTypeBGM, false, 0));
  sound->SetVolume(2, 200, 0);
  sound->SetEqualizer4(2, 255, 128, 128, 255, 0);
  sound->Play(2, true);
  ASSERT_TRUE(sound->Open(5, "tone660_44k_mono.ogg", kSoundTypeVoice, false, 0));
  sound->Seek(5, 300);
  sound->SetAGCLevel(9, 128);
  Run(600);

  TMemoryStream state;
  sound->SaveState(&state);
  // 16 records of 1313 bytes. In record 2, the volume is at byte 128 and the state at 144. The 256
  // band gains are floats from byte 145 to 1168, and the position is a float in seconds at 1181.
  ASSERT_EQ(state.Size(), 16 * 1313);
  const uint8_t* r2 = state.Memory() + 2 * 1313;
  EXPECT_EQ(r2[144], kChannelLoopPlaying);
  EXPECT_EQ(r2[128], 200);
  float position;
  std::memcpy(&position, r2 + 1181, 4);
  const int32_t decoded = sound->GetDecodeTimeMs(2);
  // The saved position in seconds, times 1000, matches the decode time within 1 ms.
  EXPECT_NEAR(position * 1000, decoded, 1);
  // Every band goes out, each at its place in the record.
  std::array<float, 256> gains;
  for (int32_t band = 0; band < 256; ++band) {
    gains[size_t(band)] = sound->Player()->GetBandGain(2, band);
    float saved;
    std::memcpy(&saved, r2 + 145 + 4 * band, 4);
    EXPECT_EQ(saved, gains[size_t(band)]) << band;
  }

  // A channel whose file the library refuses, before one that is fine.
  TSSoundRecord broken;
  broken.FileName = "broken.ogg";
  broken.State = kChannelPlaying;
  // Overwrites record 1 with a playing channel whose file cannot be decoded. Restoring must skip
  // it without throwing and still restore channel 2.
  broken.Write(state.Memory() + 1313);

  // The first sound is released before a new one is made on the same device.
  sound.reset();
  sound = std::make_unique<TSSound>(&ddsd, kBuffer, 16);
  state.Rewind();
  sound->LoadState(&state);
  EXPECT_EQ(sound->GetState(1), kChannelNoFile);
  EXPECT_EQ(sound->GetState(2), kChannelLoopPlaying);
  EXPECT_NEAR(sound->GetDecodeTimeMs(2), decoded, 30);
  EXPECT_EQ(sound->GetVolume(2), 200);
  // Restored channels start at level 0 and fade toward their saved volume. After 2500 ms the level
  // reaches 200/255.
  EXPECT_EQ(sound->Decoder(2)->GetCurrentLevel(), 0.0);  // fading in from silence
  for (int32_t band = 0; band < 256; ++band)
    EXPECT_FLOAT_EQ(sound->Player()->GetBandGain(2, band), gains[size_t(band)]) << band;
  EXPECT_EQ(sound->GetState(5), kChannelStopped);
  EXPECT_NEAR(sound->GetDecodeTimeMs(5), 300, 30);
  // Channel 9 had only gain control set and no file. It stays without a file, yet keeps its
  // gain-control record.
  EXPECT_EQ(sound->GetState(9), kChannelNoFile);
  EXPECT_EQ(sound->Record(9).AGCCeiling, 128);
  Run(2500);
  EXPECT_NEAR(sound->Decoder(2)->GetCurrentLevel(), 200 / 255.0, 0.01);
}

// The notification thread fills while the window thread plays, stops,
// seeks and swaps (run under the thread sanitizer as well).
TEST_F(StreamedChannels, FillingRunsBesideTheWindowThreadsCalls) {
  std::atomic<bool> done{false};
  std::atomic<int> fills{0};
  // Stands in for the notification thread: it renders and fills as fast as it can while the main
  // thread changes the channels.
  std::thread notify([&] {
    while (!done.load()) {
      ddsd.Render(441);
      sound->StreamWave()->NotifyThread()->PollHalf();
      fills.fetch_add(1);
      std::this_thread::yield();
    }
  });
  const char* names[] = {"seg_forever.ogg", "tone660_44k_mono.ogg", "tone440_44k_stereo.ogg"};
  for (int i = 0; i < 60; ++i) {
    // Channels 0 to 3 in turn. Every fifth open is forced, every even play loops, and fades are 0,
    // 50 or 100 ms.
    const int c = i % 4;
    ASSERT_TRUE(sound->Open(c, names[i % 3], 0, i % 5 == 0, 0));
    sound->Play(c, i % 2 == 0);
    sound->SetVolume(c, 100 + i, i % 3 * 50);
    // (200 × i) % 3000, for example i = 16 gives 200 ms.
    sound->Seek((c + 1) % 4, 200 * i % 3000);
    sound->SetEqualizer4(c, 255, i * 4 % 256, 128, 255, 10);
    sound->SwapChannels(c, (c + 2) % 4);
    if (i % 7 == 0) sound->Stop((c + 3) % 4);
    if (i % 11 == 0) sound->ClearChannel(c);
  }
  while (fills.load() < 20) std::this_thread::yield();
  done = true;
  notify.join();
  // After all the swaps and clears, each player slot must still point at its channel's decoder.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(sound->Player()->Channel(c), sound->Decoder(c));
}

}  // namespace
}  // namespace kiv
