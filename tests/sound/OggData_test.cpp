// The Ogg stream decoder over the Vorbis stand-in library, on files of tone
// segments: a loop jump shows in the frequency heard after it.
#include "sound/OggData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "platform/clock.h"
#include "sound/SoundTexts.h"
#include "support/OggPages.h"
#include "support/ToneMeter.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

constexpr double kRate = 44100;
constexpr size_t kBlock = 16384;  // bytes, about 93 ms

class OggDecoder : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
  }
  void TearDown() override { FreeVorbisDll(); }

  static std::unique_ptr<TStream> Stream(const std::vector<uint8_t>& bytes) {
    return std::make_unique<TMemoryStream>(bytes);
  }
  static std::unique_ptr<TStream> Fixture(const std::string& name) {
    auto bytes = test::ReadOggFixture(name);
    EXPECT_FALSE(bytes.empty()) << name;
    return Stream(bytes);
  }
};

// Decodes Seconds of output block by block; the samples, stereo.
std::vector<int16_t> Decode(TOggData& ogg, double seconds, size_t block = kBlock) {
  std::vector<int16_t> out;
  std::vector<uint8_t> buffer(block);
  while (out.size() < seconds * kRate * 2) {
    ogg.DecodeBlock(buffer.data(), block, 0);
    const auto* s = reinterpret_cast<const int16_t*>(buffer.data());
    out.insert(out.end(), s, s + block / 2);
  }
  return out;
}

// The candidate tone heard strongest in the window [from, from + 0.5 s);
// 0 for silence.
int Heard(const std::vector<int16_t>& samples, double from) {
  const size_t first = static_cast<size_t>(from * kRate);
  if ((first + 22050) * 2 > samples.size()) return -1;
  const auto left = test::ChannelOf(samples.data() + first * 2, 22050, 2, 0);
  if (test::Rms(left) < 100) return 0;
  int best = 0;
  double amplitude = 0;
  for (int f : {330, 440, 660, 880, 1000, 1320, 1760}) {
    const double a = test::ToneAmplitude(left, kRate, f);
    if (a > amplitude) amplitude = a, best = f;
  }
  return best;
}

// The seconds of output up to the last sample that is not silent.
double SoundEnd(const std::vector<int16_t>& samples) {
  size_t last = samples.size();
  while (last > 0 && std::abs(samples[last - 1]) < 50) --last;
  return static_cast<double>(last / 2) / kRate;
}

TEST_F(OggDecoder, OpenReadsFormatCommentsAndLoopTags) {
  TOggData ogg(2 * kBlock);
  EXPECT_EQ(ogg.GetState(), 0);
  ASSERT_TRUE(ogg.Open(Fixture("seg_slots.ogg")));
  EXPECT_EQ(ogg.GetState(), 1);
  EXPECT_EQ(ogg.Channels(), 2);
  EXPECT_EQ(ogg.Rate(), 44100);
  EXPECT_EQ(ogg.TotalFrames(), 4 * 44100);
  EXPECT_EQ(ogg.TotalBytes(), 4 * 176400);
  EXPECT_NEAR(ogg.TotalTime(), 4.0, 1e-9);
  EXPECT_NE(std::find(ogg.Comments().begin(), ogg.Comments().end(), "TITLE=slots"), ogg.Comments().end());
  const auto& slots = ogg.LoopSlots();
  EXPECT_EQ(slots[3].Start, 2.0);  // the later line for slot 3
  EXPECT_EQ(slots[3].End, 3.0);
  EXPECT_EQ(slots[3].Count, 1);
  EXPECT_EQ(slots[0].Start, 1.0);
  EXPECT_EQ(slots[0].Count, 1);
  for (int i : {1, 2, 4, 15}) EXPECT_EQ(slots[i].Count, 0) << i;
  EXPECT_FALSE(ogg.Open(nullptr));
}

TEST_F(OggDecoder, LoopTagsParse) {
  struct Case {
    const char* comment;
    int32_t slot;
    double start, end;
    int32_t count;
  } cases[] = {
      {"COMMENT=*looptime,0,10.5,60", 0, 10.5, 60, -1},
      {"comment=*LOOPTIME , 2 , 1e1 , 20.25 , 3", 2, 10, 20.25, 3},
      {"COMMENT=*loopsample,1,22050,44100,0", 1, 0.5, 1.0, 0},
      {"COMMENT=x\r\n*looptime,4,1,2,5 // later\r\n*looptime,4,3,4", 4, 3, 4, -1},
      {"COMMENT=*looptime,5,1,2\n*looptime,6,3,4", 6, 3, 4, -1},  // bare LF
      {"COMMENT=*looptime,7,abc,2,x", 7, 0, 2, -1},               // bad numbers take defaults
      {"COMMENT=*looptime,8,nan,inf", 8, 0, 0, -1},
  };
  for (const Case& c : cases) {
    TOggLoopSlots slots{};
    ReadLoopTags({"TITLE=t", c.comment, "COMMENT=*looptime,9,1,2"}, 44100, slots);
    EXPECT_EQ(slots[c.slot].Start, c.start) << c.comment;
    EXPECT_EQ(slots[c.slot].End, c.end) << c.comment;
    EXPECT_EQ(slots[c.slot].Count, c.count) << c.comment;
    EXPECT_EQ(slots[9].Count, 0) << "only the first COMMENT counts";
  }
  TOggLoopSlots slots{};
  ReadLoopTags({"COMMENT=*looptime,16,1,2\r\n*looptime,-1,1,2\r\n*loopsample,3,1,2"}, 0, slots);
  for (const auto& slot : slots) EXPECT_EQ(slot.Count, 0);
}

TEST_F(OggDecoder, LoopPointsJumpBackAsTheTagsSay) {
  struct Case {
    const char* file;
    bool loop;
    std::vector<int> heard;  // per second of output
    double end;              // where the sound stops; 0: it goes on
  } cases[] = {
      {"seg_forever.ogg", false, {440, 880, 880, 880, 880, 880}, 0},
      {"seg_counted.ogg", false, {440, 880, 880, 880, 1320, 1760, 0}, 6.0},
      {"seg_slots.ogg", false, {440, 880, 880, 1320, 1320, 1760, 0}, 6.0},
      // The loop flag starts the file again at its end; the counters too.
      {"seg_counted.ogg", true, {440, 880, 880, 880, 1320, 1760, 440, 880, 880}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TOggData ogg(2 * kBlock);
    ASSERT_TRUE(ogg.Open(Fixture(c.file)));
    ogg.Play(c.loop);
    const auto out = Decode(ogg, static_cast<double>(c.heard.size()) + 0.2);
    for (size_t s = 0; s < c.heard.size(); ++s) EXPECT_EQ(Heard(out, s + 0.25), c.heard[s]) << "second " << s;
    if (c.end > 0) {
      EXPECT_NEAR(SoundEnd(out), c.end, 0.005);  // no byte lost or doubled at the jumps
      EXPECT_EQ(ogg.GetState(), 1);
    }
  }
}

TEST_F(OggDecoder, WidensToStereoAt44100) {
  struct Case {
    const char* file;
    int frequency;
    double seconds;
    int repeat;  // output frames per file frame
    bool mono;
  } cases[] = {{"tone1000_22k_mono.ogg", 1000, 1, 2, true},
               {"tone330_22k_stereo.ogg", 330, 1, 2, false},
               {"tone660_44k_mono.ogg", 660, 1, 1, true},
               {"tone440_44k_stereo.ogg", 440, 2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TOggData ogg(2 * 4100);  // blocks of an odd frame count
    ASSERT_TRUE(ogg.Open(Fixture(c.file)));
    ogg.Play(false);
    const auto out = Decode(ogg, c.seconds + 0.3, 4100);
    EXPECT_NEAR(SoundEnd(out), c.seconds, 0.003);  // the right speed
    EXPECT_EQ(Heard(out, 0.3), c.frequency);
    for (size_t f = 1000; f < 1100; ++f) {
      if (c.mono) {
        EXPECT_EQ(out[2 * f], out[2 * f + 1]) << f;
      }
      if (c.repeat == 2 && f % 2 == 0) {
        EXPECT_EQ(out[2 * f], out[2 * f + 2]) << f;
      }
    }
  }
}

TEST_F(OggDecoder, RefusedFormatsStopAtTheFirstBlock) {
  for (const char* file : {"three_channels.ogg"}) {
    SCOPED_TRACE(file);
    TOggData ogg(2 * kBlock);
    ASSERT_TRUE(ogg.Open(Fixture(file)));
    EXPECT_FALSE(ogg.Playable());
    EXPECT_EQ(TOggData::DecodeAll(*Fixture(file)), nullptr);  // not a silence of success
    bool unplayable = false;
    TOggData::DecodeAll(*Fixture(file), &unplayable);
    EXPECT_TRUE(unplayable);
    ogg.Play(true);
    std::vector<uint8_t> block(kBlock, 0xAB);
    EXPECT_EQ(ogg.DecodeBlock(block.data(), block.size(), 0), 0);
    EXPECT_EQ(block, std::vector<uint8_t>(kBlock, 0));
    EXPECT_EQ(ogg.GetState(), 1);
    EXPECT_EQ(ogg.GetMixState(), 3);  // how it was playing when it stopped
  }
}

// Left channel samples of Sound from From to To seconds.
std::vector<double> LeftBetween(const std::vector<int16_t>& sound, double from, double to) {
  const size_t first = static_cast<size_t>(from * kRate);
  const size_t last = std::min(static_cast<size_t>(to * kRate), sound.size() / 2);
  return first < last ? test::ChannelOf(sound.data() + 2 * first, last - first, 2, 0) : std::vector<double>{};
}

TEST_F(OggDecoder, OtherRatesAreResampledTo44100Hz) {
  struct Case {
    const char* file;
    int32_t rate;
    double frequency;  // half a second of it
  } cases[] = {{"rate48k.ogg", 48000, 440}, {"rate32k_mono.ogg", 32000, 660}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The whole file at once.
    auto whole = TOggData::DecodeAll(*Fixture(c.file));
    ASSERT_TRUE(whole);
    const auto* s = reinterpret_cast<const int16_t*>(whole->Memory());
    const std::vector<int16_t> all(s, s + whole->Size() / 2);
    EXPECT_NEAR(SoundEnd(all), 0.5, 0.005);
    EXPECT_NEAR(test::ZeroCrossingFrequency(LeftBetween(all, 0.05, 0.45), kRate), c.frequency, 1.0);

    // Streamed block by block, in blocks of an odd number of frames too.
    for (size_t block : {kBlock, size_t{4 * 1001}}) {
      TOggData ogg(2 * kBlock);
      ASSERT_TRUE(ogg.Open(Fixture(c.file)));
      EXPECT_TRUE(ogg.Playable());
      EXPECT_EQ(ogg.Rate(), c.rate);
      ogg.Play(false);
      const auto played = Decode(ogg, 1.0, block);
      EXPECT_NEAR(SoundEnd(played), 0.5, 0.005) << block;
      EXPECT_NEAR(test::ZeroCrossingFrequency(LeftBetween(played, 0.05, 0.45), kRate), c.frequency, 1.0);
      EXPECT_NEAR(test::Rms(LeftBetween(played, 0.05, 0.45)), test::Rms(LeftBetween(all, 0.05, 0.45)), 200);
      EXPECT_EQ(ogg.GetState(), 1);
    }

    // A seek starts the converter afresh at the new place.
    TOggData ogg(2 * kBlock);
    ASSERT_TRUE(ogg.Open(Fixture(c.file)));
    ogg.Play(false);
    Decode(ogg, 0.3);
    ogg.SeekTime(0.2);
    const auto after = Decode(ogg, 1.0);
    EXPECT_NEAR(SoundEnd(after), 0.3, 0.01);
  }
}

TEST_F(OggDecoder, RefusesWhatIsNoOggFile) {
  TOggData ogg(2 * kBlock);
  try {
    ogg.Open(Stream(std::vector<uint8_t>(3000, 'x')));
    FAIL() << "no exception";
  } catch (const EOggError& e) {
    EXPECT_STREQ(e.what(), ogg_texts::kReadFailed);
  }
  EXPECT_EQ(ogg.GetState(), 0);
}

TEST_F(OggDecoder, AFileOfHeadersOnlyEndsInsteadOfRewindingForEver) {
  auto pages = test::SplitOggPages(test::ReadOggFixture("tone440_44k_stereo.ogg"));
  while (!pages.empty() && test::OggGranule(pages.back()) != 0) pages.pop_back();
  ASSERT_FALSE(pages.empty());
  TOggData ogg(2 * kBlock);
  bool opened = false;
  try {
    opened = ogg.Open(Stream(test::JoinOggPages(pages)));
  } catch (const EOggError&) {
  }
  if (opened) {
    ogg.Play(true);
    std::vector<uint8_t> block(kBlock);
    ogg.DecodeBlock(block.data(), block.size(), 0);
    EXPECT_EQ(ogg.GetState(), 1);
  }
  EXPECT_EQ(TOggData::DecodeAll(*Stream(test::JoinOggPages(pages)))->Size(), 32768);
}

TEST_F(OggDecoder, ChainedLinksAreEachDecodedInTheirOwnFormat) {
  auto joined = test::ReadOggFixture("seg_forever.ogg");
  const auto second = test::ReadOggFixture("tone1000_22k_mono.ogg");
  joined.insert(joined.end(), second.begin(), second.end());
  auto out = TOggData::DecodeAll(*Stream(joined));
  ASSERT_TRUE(out);
  const auto* s = reinterpret_cast<const int16_t*>(out->Memory());
  const std::vector<int16_t> samples(s, s + out->Size() / 2);
  EXPECT_NEAR(SoundEnd(samples), 5.0, 0.005);
  EXPECT_EQ(Heard(samples, 0.25), 440);
  EXPECT_EQ(Heard(samples, 2.25), 1320);  // no loop jumps in a whole-file decode
  EXPECT_EQ(Heard(samples, 3.25), 1760);
  EXPECT_EQ(Heard(samples, 4.25), 1000);  // mono at 22050 Hz after stereo at 44100 Hz

  // A later link the decoder cannot take ends the sound there.
  auto refused = test::ReadOggFixture("tone440_44k_stereo.ogg");
  const auto third = test::ReadOggFixture("three_channels.ogg");
  refused.insert(refused.end(), third.begin(), third.end());
  TOggData ogg(2 * kBlock);
  ASSERT_TRUE(ogg.Open(Stream(refused)));
  ogg.Play(false);
  const auto played = Decode(ogg, 3);
  EXPECT_NEAR(SoundEnd(played), 2.0, 0.1);
  EXPECT_EQ(ogg.GetState(), 1);
}

TEST_F(OggDecoder, LyingGranulesAndHolesDoNotMisleadTheDecoder) {
  auto pages = test::SplitOggPages(test::ReadOggFixture("seg_counted.ogg"));
  ASSERT_GT(pages.size(), 3u);
  // The last page claims a length of days.
  test::SetOggGranule(pages.back(), int64_t{1} << 40);
  auto out = TOggData::DecodeAll(*Stream(test::JoinOggPages(pages)));
  ASSERT_TRUE(out);
  EXPECT_LE(out->Size(), 4 * 176400 + 8192);  // the last packet untrimmed at most
  TOggData ogg(2 * kBlock);
  ASSERT_TRUE(ogg.Open(Stream(test::JoinOggPages(pages))));
  ogg.SkipSilence(30000);  // nothing that loud: ends at the real end
  EXPECT_LT(ogg.GetDecodeTime(), 1.0);

  // A page missing in the middle: the sound goes on after the gap.
  auto holed = test::SplitOggPages(test::ReadOggFixture("seg_forever.ogg"));
  holed.erase(holed.begin() + static_cast<long>(holed.size() / 2));
  TOggData gap(2 * kBlock);
  ASSERT_TRUE(gap.Open(Stream(test::JoinOggPages(holed))));
  gap.Play(false);
  const auto played = Decode(gap, 4.5);
  EXPECT_GT(SoundEnd(played), 2.5);
  EXPECT_EQ(Heard(played, SoundEnd(played) - 0.6), 1760);
}

TEST_F(OggDecoder, VolumeAndTypeFactorScaleTheSamples) {
  // The library's own samples, to compare with.
  TOggVorbisFile file;
  ASSERT_EQ(VorbisDll()->OpenCallbacks(Fixture("tone440_44k_stereo.ogg"), &file), 0);
  std::vector<int16_t> raw(kBlock / 2);
  size_t got = 0;
  while (got < kBlock) {
    const long n = VorbisDll()->Read(&file, reinterpret_cast<uint8_t*>(raw.data()) + got, kBlock - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  VorbisDll()->Clear(&file);

  struct Case {
    double level, type;
    int32_t factor;
  } cases[] = {{1.0, 1.0, 254}, {1.0, 0.5, 127}, {0.5, 1.0, 127}, {2.0, 1.0, 508}, {0, 1.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.type);
    TOggData ogg(2 * kBlock);
    ASSERT_TRUE(ogg.Open(Fixture("tone440_44k_stereo.ogg")));
    ogg.SetVolume(c.level, 0);
    ogg.SetTypeFactor(c.type);
    ogg.Play(false);
    std::vector<int16_t> block(kBlock / 2);
    ogg.DecodeBlock(reinterpret_cast<uint8_t*>(block.data()), kBlock, 0);
    for (size_t i = 0; i < block.size(); ++i) {
      int32_t expected = raw[i] * c.factor / 256;
      if (c.factor > 255) expected = std::clamp(expected, -32766, 32766);
      ASSERT_EQ(block[i], expected) << i;
    }
  }
}

TEST_F(OggDecoder, AFadeToSilencePausesAndPlayResumesThere) {
  TOggData ogg(2 * kBlock);
  ASSERT_TRUE(ogg.Open(Fixture("seg_forever.ogg")));
  ogg.Play(false);
  ogg.SetVolume(0, 1.0);
  EXPECT_EQ(ogg.GetTargetLevel(), 0);
  const auto faded = Decode(ogg, 1.2);
  EXPECT_EQ(ogg.GetState(), 1);
  EXPECT_LT(ogg.GetCurrentLevel(), 0.01);
  EXPECT_NEAR(SoundEnd(faded), 1.0, 0.1);
  const double paused = ogg.GetDecodeTime();
  EXPECT_GT(paused, 0.9);
  ogg.SetVolume(1.0, 0);
  ogg.Play(false);
  const auto resumed = Decode(ogg, 0.6);
  EXPECT_EQ(Heard(resumed, 0.05), 880);  // B, where it paused, not A again
}

TEST_F(OggDecoder, PlayTimeOffsetAndLevelFollowTheClock) {
  platform::TTestClock clock(1000);
  platform::TClockOverride use(clock);
  TOggData ogg(2 * kBlock);
  ASSERT_TRUE(ogg.Open(Fixture("tone440_44k_stereo.ogg")));
  EXPECT_EQ(ogg.GetPlayTime(), 0);
  ogg.Play(false);
  for (int i = 0; i < 15; ++i) {  // 1.4 s of the 2 s tone
    ogg.DecodeNextHalf(0);
    clock.Advance(46);
    const double t = ogg.GetPlayTime();
    EXPECT_LE(t, ogg.TotalTime());
    EXPECT_LE(t, ogg.GetDecodeTime());
    EXPECT_GE(t, 0);
  }
  EXPECT_GE(ogg.GetPlayOffset(), 0);
  EXPECT_NEAR(ogg.GetLevel(0), 0.5 * 2 / M_PI, 0.03);  // a half-scale sine
  EXPECT_NEAR(ogg.GetLevel(2), 0.5 * 2 / M_PI, 0.03);
  clock.Advance(5000);
  EXPECT_EQ(ogg.GetPlayOffset(), -1);
  EXPECT_EQ(ogg.GetLevel(0), 0);
}

// The loudest sample of the whole ring, read from its start: the current
// half is the first one after an even number of halves decoded.
int RingPeak(const TOggData& Ogg) {
  const int16_t* ring = Ogg.GetHalfBuffer();
  int peak = 0;
  for (size_t i = 0; i < Ogg.BufferSize() / 2; ++i) peak = std::max(peak, std::abs(int(ring[i])));
  return peak;
}

TEST_F(OggDecoder, StopAndResetSilenceTheRingAfterSound) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "stop");
    TOggData ogg(2 * kBlock);
    EXPECT_EQ(RingPeak(ogg), 0);
    ASSERT_TRUE(ogg.Open(Fixture("tone440_44k_stereo.ogg")));
    // Twice, so that a ring silenced once is silenced again after new sound.
    for (int round = 0; round < 2; ++round) {
      ogg.Play(false);
      ogg.DecodeNextHalf(0);
      ogg.DecodeNextHalf(0);
      ASSERT_GT(RingPeak(ogg), 1000);
      if (reset) {
        ogg.Reset();
        ASSERT_TRUE(ogg.Open(Fixture("tone440_44k_stereo.ogg")));
      } else {
        ogg.Stop();
      }
      EXPECT_EQ(RingPeak(ogg), 0);
    }
  }
}

TEST_F(OggDecoder, APausedChannelsRingTurnsSilentHalfByHalfAsItIsMixed) {
  TOggData ogg(2 * kBlock);
  ASSERT_TRUE(ogg.Open(Fixture("tone440_44k_stereo.ogg")));
  // Twice, so that halves found silent once are silenced again after new
  // sound went into them.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ogg.Play(true);
    EXPECT_GT(ogg.DecodeNextHalf(0), 0);
    EXPECT_GT(ogg.DecodeNextHalf(0), 0);
    ASSERT_GT(RingPeak(ogg), 1000);
    ogg.Pause();
    EXPECT_EQ(ogg.DecodeNextHalf(0), 0);
    EXPECT_EQ(ogg.DecodeNextHalf(0), 0);
    EXPECT_EQ(RingPeak(ogg), 0);
    EXPECT_EQ(ogg.DecodeNextHalf(0), 0);
    EXPECT_EQ(ogg.DecodeNextHalf(0), 0);
    EXPECT_EQ(RingPeak(ogg), 0);
  }
}

TEST_F(OggDecoder, SkipSilenceStopsShortOfTheSound) {
  TOggData ogg(2 * kBlock);
  ASSERT_TRUE(ogg.Open(Fixture("silence_then_tone.ogg")));
  ogg.SkipSilence(100);
  EXPECT_GE(ogg.GetDecodeTime(), 1.2);
  EXPECT_LE(ogg.GetDecodeTime(), 1.5);
  ASSERT_TRUE(ogg.Open(Fixture("tone440_44k_stereo.ogg")));
  ogg.SkipSilence(100);
  EXPECT_EQ(ogg.GetDecodeTime(), 0);
}

TEST_F(OggDecoder, DecodeAllRoundsUpAndScalesLikeABlock) {
  auto bytes = test::ReadOggFixture("tone1000_22k_mono.ogg");
  TMemoryStream source(bytes);
  source.Seek(100, TSeekOrigin::Begin);  // read from the start all the same
  auto out = TOggData::DecodeAll(source);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Size(), 177152);  // 176400 rounded up to 1024
  const auto* s = reinterpret_cast<const int16_t*>(out->Memory());
  const std::vector<int16_t> samples(s, s + out->Size() / 2);
  EXPECT_EQ(Heard(samples, 0.25), 1000);
  for (size_t i = 176400 / 2; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0);
  FreeVorbisDll();
  EXPECT_EQ(TOggData::DecodeAll(source), nullptr);
}

TEST_F(OggDecoder, GainControlLevels) {
  TOggData ogg(2 * kBlock);
  EXPECT_FALSE(ogg.GetAGC().IsActive());  // off after a reset
  ogg.SetAGCLevel(1.0);
  TAGC agc = ogg.GetAGC();
  EXPECT_EQ(agc.Ceiling, 30000);
  EXPECT_EQ(agc.Threshold, 800);
  EXPECT_EQ(agc.Gain, 1.0f);
  EXPECT_FLOAT_EQ(agc.Rate, 0.05f);
  ogg.SetAGCLevel(0.5);
  EXPECT_EQ(ogg.GetAGC().Ceiling, 15000);
  ogg.SetAGC(20000, 500, 0.5f, 0.1f);
  EXPECT_EQ(ogg.GetAGC().Gain, 0.5f);
  ogg.SetAGCLevel(0);
  EXPECT_FALSE(ogg.GetAGC().IsActive());
}

// The window thread changes a channel while the notification thread
// decodes it (the thread sanitizer build runs this).
TEST_F(OggDecoder, ChangesFromAnotherThreadWhileDecoding) {
  TOggData ogg(2 * kBlock);
  ASSERT_TRUE(ogg.Open(Fixture("seg_forever.ogg")));
  ogg.Play(true);
  std::atomic<bool> done{false};
  // The mixer decodes a half, then rests a moment as the real one does
  // between its 10 ms wake-ups: a loop that retakes the lock at once would
  // starve the window thread's changes rather than race with them.
  std::thread mixer([&] {
    while (!done) {
      ogg.DecodeNextHalf(5);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (int i = 0; i < 200; ++i) {
    ogg.SetVolume((i % 3) / 2.0, i % 2 ? 0.5 : 0);
    ogg.SetEqualizer4(0.1f, 1, (i % 5) / 4.0f, 0.5f, 1);
    ogg.SetAGCLevel(i % 2);
    ogg.GetPlayTime();
    ogg.GetLevel(2);
    if (i % 20 == 0) ogg.SeekTime(i / 100.0);
    if (i % 7 == 0) ogg.Play(true);
  }
  done = true;
  mixer.join();
  ogg.Reset();
  EXPECT_EQ(ogg.GetState(), 0);
}

}  // namespace
}  // namespace kiv
