// The stream mixer over real decoders of tone fixtures: the mix is the
// clamped sum of what each decoder makes on its own, silence without
// sounding decoders, and slot changes wait for a running mix.
#include "sound/OggPlayerLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "platform/clock.h"
#include "sound/OggData.h"
#include "sound/ddsd7.h"
#include "support/OggPages.h"
#include "support/ToneMeter.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

// The player's whole mix buffer in bytes; one half is kBuffer / 2 = 16384 bytes, which at 4 bytes
// per 16-bit stereo frame is the 4096 frames.
constexpr size_t kBuffer = 32768;  // a half of 4096 frames, about 93 ms
// The samples in one half: 16384 bytes / 2 bytes = 8192 int16 values, that is 4096 interleaved
// left and right pairs.
constexpr size_t kHalfSamples = kBuffer / 4;

// The tests choose among these by slot % 4, so the four fixtures cycle through the slots, covering
// two rates and both channel counts.
const char* const kTones[] = {"tone440_44k_stereo.ogg", "tone1000_22k_mono.ogg", "tone660_44k_mono.ogg",
                              "tone330_22k_stereo.ogg"};

class Mixer : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A failed load stops the test here and prints the loader's error text.
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
  }
  void TearDown() override { FreeVorbisDll(); }

  // A decoder of a fixture at Level, playing looped unless told otherwise.
  static std::unique_ptr<TOggData> Decoder(const char* name, double level = 1.0, bool play = true) {
    // The decoder gets the player's buffer size, so each of its halves lines up with one mixed
    // half.
    auto decoder = std::make_unique<TOggData>(kBuffer);
    const auto bytes = test::ReadOggFixture(name);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(bytes.empty()) << name;
    decoder->Open(std::make_unique<TMemoryStream>(bytes));
    decoder->SetVolume(level, 0);
    if (play) decoder->Play(true);
    return decoder;
  }

  // Copies the half mixed last out of the player's buffer as 8192 signed 16-bit samples.
  static std::vector<int16_t> MixBuffer(const TOggPlayer& player) {
    const auto* s = reinterpret_cast<const int16_t*>(player.GetMixBuffer());
    return {s, s + kHalfSamples};
  }
};

TEST_F(Mixer, MixIsTheClampedSumOfTheDecoders) {
  // At full level sixteen tones clamp most of the time; at 1/16 they never do.
  for (const double level : {1.0, 1.0 / 16}) {
    SCOPED_TRACE(level);
    // Sixteen slots. Each slot's decoder has a twin in alone, built from the same fixture at the
    // same level and play state, so decoding the twins gives what the mixer should have summed.
    TOggPlayer player(kBuffer, 16);
    std::vector<std::unique_ptr<TOggData>> mixed;
    std::vector<std::unique_ptr<TOggData>> alone;
    for (int slot = 0; slot < 16; ++slot) {
      // Slot 5 is skipped, so 15 decoders are mixed.
      if (slot == 5) continue;      // an empty slot
      const bool play = slot != 9;  // a stopped decoder
      mixed.push_back(Decoder(kTones[slot % 4], level, play));
      alone.push_back(Decoder(kTones[slot % 4], level, play));
      player.SetChannel(slot, mixed.back().get());
    }
    size_t clamped = 0;
    for (int half = 0; half < 4; ++half) {
      // Each mix reports the bytes it produced, one half of 16384 bytes.
      EXPECT_EQ(player.MixNextHalf(), static_cast<int32_t>(kBuffer / 2));
      // The sums are int32, so fifteen tones can go past 16 bits before the clamp is applied.
      std::vector<int32_t> sums(kHalfSamples, 0);
      for (auto& decoder : alone) {
        // Each twin is decoded exactly once per mixed half, keeping it in step with the player's
        // decoder.
        decoder->DecodeNextHalf(0);
        const int16_t* s = decoder->GetHalfBuffer();
        for (size_t i = 0; i < kHalfSamples; ++i) sums[i] += s[i];
      }
      const auto got = MixBuffer(player);
      for (size_t i = 0; i < kHalfSamples; ++i) {
        clamped += std::abs(sums[i]) > 32767;
        // The clamp is symmetric, so a sum of -40000 is expected as -32767, not -32768.
        ASSERT_EQ(got[i], std::clamp(sums[i], -32767, 32767)) << "half " << half << " sample " << i;
      }
    }
    if (level == 1.0) {
      // Of the 32768 samples checked over four halves, more than one half's worth (8192) must
      // clamp at full level.
      EXPECT_GT(clamped, kHalfSamples);
    } else {
      EXPECT_EQ(clamped, 0u);
    }
  }
}

TEST_F(Mixer, SilenceWithoutSoundingDecoders) {
  auto stopped = Decoder(kTones[0], 1.0, false);
  TOggData unopened(kBuffer);
  TOggPlayer player(kBuffer, 16);
  player.SetChannel(3, stopped.get());
  player.SetChannel(4, &unopened);
  // The bytes start as 0x55, so every byte Mix writes shows up as a change, and the last two bytes
  // show it wrote no further.
  std::vector<uint8_t> buffer(1000, 0x55);
  // Mix is asked for 998 bytes and must report all 998 even though nothing is sounding.
  EXPECT_EQ(player.Mix(buffer.data(), 998), 998);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 998, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(buffer[998], 0x55);

  // Halves alternate; each is silence.
  const uint8_t* first = nullptr;
  for (int half = 0; half < 3; ++half) {
    EXPECT_EQ(player.MixNextHalf(), static_cast<int32_t>(kBuffer / 2));
    const uint8_t* at = player.GetMixBuffer();
    if (half == 0) first = at;
    // Even mixes return the same pointer and odd ones a pointer 16384 bytes lower, so the first
    // mix fills the upper half.
    EXPECT_EQ(at, half % 2 ? first - kBuffer / 2 : first);
    EXPECT_TRUE(std::all_of(at, at + kBuffer / 2, [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(Mixer, TwoTonesAtTheirLevels) {
  TOggPlayer player(kBuffer, 16);
  auto a = Decoder("tone440_44k_stereo.ogg", 0.5);
  auto b = Decoder("tone660_44k_mono.ogg", 0.5);
  player.SetChannel(2, a.get());
  player.SetChannel(7, b.get());
  std::vector<int16_t> sound;
  for (int half = 0; half < 4; ++half) {
    player.MixNextHalf();
    if (half == 0) continue;  // the decoders' start
    const auto got = MixBuffer(player);
    sound.insert(sound.end(), got.begin(), got.end());
  }
  // Each tone was written at half of full scale and is played at level 0.5.
  const double expected = 32767 * 0.5 * 0.5;
  for (int channel : {0, 1}) {
    // The mix is stereo, so the mono 660 Hz tone must show on both channels at the same amplitude
    // as the stereo 440 Hz tone.
    const auto samples = test::ChannelOf(sound.data(), sound.size() / 2, 2, channel);
    EXPECT_NEAR(test::ToneAmplitude(samples, 44100, 440), expected, expected * 0.05) << channel;
    EXPECT_NEAR(test::ToneAmplitude(samples, 44100, 660), expected, expected * 0.05) << channel;
    // No 1000 Hz fixture is in use, so energy there has to stay below 2% of the expected level.
    EXPECT_LT(test::ToneAmplitude(samples, 44100, 1000), expected * 0.02) << channel;
  }
}

TEST_F(Mixer, SlotChanges) {
  TOggPlayer player(kBuffer, 16);
  // Unopened decoders are enough here, since only slot bookkeeping is checked.
  TOggData a(kBuffer), b(kBuffer);
  player.SetChannel(0, &a);
  player.SetChannel(3, &a);  // moves it
  EXPECT_EQ(player.Channel(0), nullptr);
  EXPECT_EQ(player.Channel(3), &a);
  player.SetChannel(4, &b);
  player.SwapChannels(3, 4);
  EXPECT_EQ(player.Channel(3), &b);
  EXPECT_EQ(player.Channel(4), &a);
  player.SetChannel(16, &a);  // outside the slots: ignored
  player.SetChannel(-1, &a);
  // A swap involving an index outside 0..15 leaves slot 4 unchanged.
  player.SwapChannels(4, 16);
  EXPECT_EQ(player.Channel(4), &a);
  player.ClearChannel(4);
  EXPECT_EQ(player.Channel(4), nullptr);
  player.Clear();
  EXPECT_EQ(player.Channel(3), nullptr);

  // Readers of an empty slot answer their defaults.
  EXPECT_EQ(player.GetBandGain(3, 10), 1.0f);
  std::array<float, TOggPlayer::kBands> gains;
  gains.fill(0.0f);
  player.GetBandGains(3, gains);
  for (const float gain : gains) EXPECT_EQ(gain, 1.0f);
  EXPECT_EQ(player.GetTargetLevel(3), 1.0);
  EXPECT_EQ(player.GetState(3), 0);
  EXPECT_EQ(player.GetPlayTime(3), 0.0);
  player.Play(3, true);  // does nothing
}

TEST_F(Mixer, SlotChangeWaitsForARunningMix) {
  auto a = Decoder(kTones[0]);
  auto b = Decoder(kTones[2]);
  struct Change {
    const char* name;
    std::function<void(TOggPlayer&)> run;
  } changes[] = {
      {"set", [&](TOggPlayer& p) { p.SetChannel(0, b.get()); }},
      {"swap", [](TOggPlayer& p) { p.SwapChannels(0, 1); }},
      {"clear", [](TOggPlayer& p) { p.Clear(); }},
  };
  // Each change gets a new player; a and b are reused across them.
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TOggPlayer player(kBuffer, 16);
    player.SetChannel(0, a.get());
    // Holding the decoder's lock keeps the mix inside its decoding.
    a->Lock();
    std::thread mix([&] { player.MixNextHalf(); });
    while (!player.IsBusy()) std::this_thread::yield();
    std::atomic<bool> changed{false};
    std::atomic<bool> busyWhenChanged{false};
    std::thread changer([&] {
      change.run(player);
      busyWhenChanged = player.IsBusy();
      changed = true;
    });
    // Had the change not waited, 50 ms would give it time to finish and set changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(changed.load());
    // Unlocking lets the mix finish decoding, which should release the waiting change.
    a->Unlock();
    mix.join();
    changer.join();
    EXPECT_TRUE(changed.load());
    // The change returned only after the mix left its busy state.
    EXPECT_FALSE(busyWhenChanged.load());
    EXPECT_FALSE(player.IsBusy());
  }
}

TEST_F(Mixer, ADecoderMovedAboutWhileMixesRunIsDecodedOncePerMix) {
  constexpr int kMixes = 40;
  auto moved = Decoder(kTones[0]);
  auto alone = Decoder(kTones[0]);
  TOggPlayer player(kBuffer, 16);
  player.SetChannel(0, moved.get());
  std::atomic<bool> mixing{true};
  std::thread mix([&] {
    for (int i = 0; i < kMixes; ++i) player.MixNextHalf();
    mixing = false;
  });
  // Moves and swaps, each of which keeps the decoder in exactly one slot.
  for (int slot = 1; mixing; slot = (slot + 1) % 16) {
    player.SetChannel(slot, moved.get());
    player.SwapChannels(slot, (slot + 7) % 16);
  }
  mix.join();
  for (int i = 0; i < kMixes; ++i) alone->DecodeNextHalf(0);
  // Equal decode times mean the moved decoder was decoded once per mix, never skipped and never
  // twice.
  EXPECT_EQ(moved->GetDecodeTime(), alone->GetDecodeTime());
}

TEST_F(Mixer, MixStartTimeAllowsForThePartAlreadyHeard) {
  // The clock reads 5000 ms. A cursor of 17640 bytes is 4410 stereo frames, 100 ms at 44100 Hz, so
  // the mix started at 4900.
  platform::TTestClock clock(5000);
  platform::TClockOverride use(clock);
  struct Case {
    uint32_t cursor, size;
    int64_t start;
  } cases[] = {
      {65536 + 17640, 131072, 4900},  // 100 ms into the second half
      {17640, 131072, 4900},
      {8819, 131072, 4950},  // 49.99 ms, rounded
      {5000, 0, 5000},       // no buffer
      {1, 1, 5000},
  };
  // The first case shows that only the cursor's place within its half counts. In the third case,
  // 8819 bytes is 2204.75 frames, 49.99 ms, which rounds to 50 and gives 4950.
  for (const Case& c : cases) {
    TOggPlayer player(kBuffer, 16);
    player.SetPositionQuery([&](uint32_t& cursor, uint32_t& size) {
      cursor = c.cursor;
      size = c.size;
    });
    // One mix is needed so the player records a start time.
    player.MixNextHalf();
    EXPECT_EQ(player.MixStartTime(), c.start) << c.cursor << " of " << c.size;
  }
}

// The component over a device that plays nothing until rendered.
class TManualDDSD7 : public TDDSD7 {
 public:
  // With no notification threads started, the test drives notifications itself through PollHalf.
  TManualDDSD7() {
    ChannelCount = 16;
    StartNotifyThreads = false;
  }

 protected:
  std::unique_ptr<platform::TAudioDevice> OpenDevice() override {
    // The manual device produces sound only when Render is called, so the test sets the pace.
    return platform::TAudioDevice::CreateManual();
  }
};

TEST_F(Mixer, FeedsAStreamingBufferOfTheSoundDevice) {
  platform::TTestClock clock;
  platform::TClockOverride useClock(clock);
  TManualDDSD7 ddsd;
  ASSERT_TRUE(ddsd.Initialize());
  auto wave = TDDSDWaveData::CreateStream(&ddsd, 44100, 16, true, kBuffer);
  TOggPlayer player(kBuffer, 16);
  player.SetPositionQuery([&](uint32_t& cursor, uint32_t& size) {
    // The player learns how far the device has played from the stream buffer's play cursor.
    wave->Buffer()->GetCurrentPosition(&cursor, nullptr);
    size = wave->Size();
  });
  wave->SetFillEvent([&](TDDSDGenWave* sender, TDDSDChannel*, uint32_t offset, uint32_t count) {
    // Each fill notification mixes one new half and writes it at the offset and count the stream
    // asks for.
    player.MixNextHalf();
    sender->Write(player.GetMixBuffer(), offset, count);
  });
  auto a = Decoder("tone440_44k_stereo.ogg", 0.5);
  auto b = Decoder("tone660_44k_mono.ogg", 0.5);
  player.SetChannel(0, a.get());
  player.SetChannel(1, b.get());
  // The last of the 16 channels configured above.
  TDDSDChannel* channel = ddsd.GetChannel(15);
  channel->SetWaveData(wave.get());
  channel->PlayLoop();

  // The notification thread's 10 ms period, stepped by hand, for 0.6 s.
  std::vector<int16_t> heard;
  // Sixty ticks of 441 frames give 26460 frames, 0.6 s at 44100 Hz.
  for (int tick = 0; tick < 60; ++tick) {
    clock.Advance(10);
    std::vector<int16_t> out(441 * 2);
    ddsd.Device()->Render(out.data(), 441);
    heard.insert(heard.end(), out.begin(), out.end());
    // Polling after each render lets the stream see the cursor cross a half and raise its fill
    // event.
    wave->NotifyThread()->PollHalf();
  }
  // The first half played the silence the buffer started with; from the
  // second on the two tones sound without a gap.
  const size_t start = kBuffer / 2 / 4;
  const double expected = 32767 * 0.5 * 0.5;
  // Windows of 4096 frames start at 4096, 8192, …, 20480; five of them fit in 26460 frames.
  for (size_t from = start; from + 4096 <= heard.size() / 2; from += 4096) {
    const auto left = test::ChannelOf(heard.data() + from * 2, 4096, 2, 0);
    EXPECT_NEAR(test::ToneAmplitude(left, 44100, 440), expected, expected * 0.1) << from;
    EXPECT_NEAR(test::ToneAmplitude(left, 44100, 660), expected, expected * 0.1) << from;
  }
  // The wave is destroyed before ddsd, so the channel is detached from it first.
  channel->SetWaveData(nullptr);
}

}  // namespace
}  // namespace kiv
