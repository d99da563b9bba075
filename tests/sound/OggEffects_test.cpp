// The FFT, the 256-band equaliser and the automatic gain control, on
// synthetic stereo blocks measured with a Goertzel filter.
#include "sound/OggEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "support/ToneMeter.h"

namespace kiv::OggEffects_test {
namespace {

constexpr double kRate = 44100;

// Stereo frames of a sum of sines (both channels alike).
std::vector<int16_t> Tones(size_t frames, const std::vector<std::pair<double, double>>& tones) {
  std::vector<int16_t> samples(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    double v = 0;
    for (auto [frequency, amplitude] : tones) v += amplitude * std::sin(2 * M_PI * frequency * i / kRate);
    samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(v));
  }
  return samples;
}

TEST(FFT, TablesAndARoundTrip) {
  TFFT fft(256);
  const auto& sine = fft.SineTable();
  ASSERT_EQ(sine.size(), 192u);
  for (size_t i = 0; i < sine.size(); ++i) EXPECT_NEAR(sine[i], std::sin(2 * M_PI * i / 256), 2e-6) << i;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(fft.BitReverse()[fft.BitReverse()[i]], i);
  EXPECT_EQ(fft.BitReverse()[1], 128);
  EXPECT_FLOAT_EQ(fft.Window()[128], 1.0f);
  EXPECT_NEAR(fft.Window()[0], 0.5, 1e-6);

  // A cosine at bin 5 lands at bins 5 and 251 after analysis; synthesis
  // gives it back.
  std::vector<float> input(256);
  for (int i = 0; i < 256; ++i) {
    input[i] = static_cast<float>(10000 * std::cos(2 * M_PI * 5 * i / 256));
    fft.Re[i] = input[i];
    fft.Im[i] = 0;
  }
  fft.Inverse();
  for (int j = 0; j < 256; ++j) {
    const double magnitude = std::hypot(fft.Re[j], fft.Im[j]);
    EXPECT_NEAR(magnitude, j == 5 || j == 251 ? 5000 : 0, 0.05) << j;
  }
  fft.Forward();
  for (int i = 0; i < 256; ++i) {
    EXPECT_NEAR(fft.Re[i], input[i], 0.02) << i;
    EXPECT_NEAR(fft.Im[i], 0, 0.02) << i;
  }
}

TEST(Equalizer, CurvesFromControlPoints) {
  TEqualizer eq;
  const float flat[4] = {1, 1, 1, 1};
  eq.SetCurve(0, flat, 4);
  for (int b = 0; b < 256; ++b) EXPECT_FLOAT_EQ(eq.GetBandGain(b), 1.0f);
  EXPECT_FALSE(eq.IsActive());

  const float notch[4] = {1, 0, 0, 1};
  eq.SetCurve(0, notch, 4);
  EXPECT_TRUE(eq.IsActive());
  EXPECT_FLOAT_EQ(eq.GetBandGain(0), 1.0f);
  EXPECT_FLOAT_EQ(eq.GetBandGain(255), 1.0f);
  EXPECT_FLOAT_EQ(eq.GetBandGain(128), 0.0f);
  for (int b = 0; b < 256; ++b) EXPECT_GE(eq.GetBandGain(b), 0.0f) << b;
  for (int b = 1; b <= 85; ++b) EXPECT_LE(eq.GetBandGain(b), eq.GetBandGain(b - 1)) << b;

  // Eight points: each sits at its band, the curve passes through it.
  const float eight[8] = {0.5f, 1, 1.5f, 2, 2, 1.5f, 1, 0.5f};
  eq.SetCurve(0, eight, 8);
  EXPECT_FLOAT_EQ(eq.GetBandGain(0), 0.5f);
  EXPECT_FLOAT_EQ(eq.GetBandGain(255), 0.5f);
  EXPECT_NEAR(eq.GetBandGain(109), 2.0f, 0.01f);  // 109 x 7 / 255 = 2.99

  // Bands outside 0..255 are ignored and read as neutral.
  eq.SetBandGain(256, 5, 0);
  eq.SetBandGain(-1, 5, 0);
  EXPECT_FLOAT_EQ(eq.GetBandGain(256), 1.0f);
}

TEST(Equalizer, ACurveSetAgainGivesTheGainsAFreshEqualizerGives) {
  // One equaliser takes the curves in turn, including the same points
  // again, the same leading points with more of them, and bands set by hand
  // in between; each time its gains are those of a new equaliser given only
  // that curve.
  const float flat[4] = {1, 1, 1, 1};
  const float notch[4] = {1, 0, 0, 1};
  const float eight[8] = {1, 0, 0, 1, 2, 2, 1, 0.5f};
  const float* sequence[] = {flat, notch, flat, flat, eight, notch, notch};
  const int32_t counts[] = {4, 4, 4, 4, 8, 4, 4};
  TEqualizer eq;
  for (size_t i = 0; i < std::size(sequence); ++i) {
    eq.SetBandGain(int32_t(i) * 30, 3.0f, 0);
    eq.SetCurve(0, sequence[i], counts[i]);
    TEqualizer fresh;
    fresh.SetCurve(0, sequence[i], counts[i]);
    for (int b = 0; b < 256; ++b) ASSERT_EQ(eq.GetBandGain(b), fresh.GetBandGain(b)) << "curve " << i << " band " << b;
  }
}

TEST(Equalizer, NeutralLeavesTheBlockAsItIs) {
  TEqualizer eq;
  const float flat[4] = {1, 1, 1, 1};
  eq.SetCurve(0, flat, 4);
  auto block = Tones(5000, {{440, 9000}, {5000, 9000}});
  block[7] = 32767;
  block[8] = -32768;
  const auto before = block;
  eq.Apply(block.data(), block.size() * 2);
  EXPECT_EQ(block, before);
}

TEST(Equalizer, NotchCurveKeepsTheEndsAndCutsTheMiddle) {
  // Bin frequencies: 344.5 Hz (bin 2), 11025 Hz (bin 64), 21017.6 Hz (bin 122).
  const double low = 2 * kRate / 256, middle = 64 * kRate / 256, high = 122 * kRate / 256;
  const size_t frames = 44100;
  const auto input = Tones(frames, {{low, 6000}, {middle, 6000}, {high, 6000}});
  TEqualizer eq;
  const float notch[4] = {1, 0, 0, 1};
  eq.SetCurve(0, notch, 4);
  auto output = input;
  // In blocks of 16384 bytes, as a decoder hands them over.
  for (size_t at = 0; at < frames; at += 4096) {
    eq.Apply(output.data() + at * 2, std::min<size_t>(4096, frames - at) * 4);
  }
  // Skip the first step, which filtered silence as its history.
  const auto in = test::ChannelOf(input.data() + 1024 * 2, frames - 2048, 2, 0);
  const auto out = test::ChannelOf(output.data() + 1024 * 2, frames - 2048, 2, 0);
  const auto ratio = [&](double f) {
    return test::ToneAmplitude(out, kRate, f) / test::ToneAmplitude(in, kRate, f);
  };
  EXPECT_NEAR(ratio(low), 1.0, 0.05);
  EXPECT_LT(ratio(middle), 0.02);
  EXPECT_GT(ratio(high), 0.75);
  EXPECT_LT(ratio(high), 1.0);
  // The right channel went the same way.
  const auto right = test::ChannelOf(output.data() + 1024 * 2, frames - 2048, 2, 1);
  EXPECT_NEAR(test::ToneAmplitude(right, kRate, middle), test::ToneAmplitude(out, kRate, middle), 1.0);
}

TEST(Equalizer, ACurveSetBetweenBlocksTakesEffectAtOnce) {
  // The bands stood still for a while before the notch comes.
  const double middle = 64 * kRate / 256;
  const size_t frames = 44100;
  const auto input = Tones(frames, {{middle, 6000}});
  TEqualizer eq;
  const float tilt[4] = {1, 1, 1, 2};
  eq.SetCurve(0, tilt, 4);
  auto output = input;
  for (size_t at = 0; at < frames; at += 4096) {
    if (at == 4096 * 5) {
      const float notch[4] = {1, 0, 0, 1};
      eq.SetCurve(0, notch, 4);
    }
    eq.Apply(output.data() + at * 2, std::min<size_t>(4096, frames - at) * 4);
  }
  const auto amplitude = [&](const std::vector<int16_t>& samples, size_t from, size_t count) {
    return test::ToneAmplitude(test::ChannelOf(samples.data() + from * 2, count, 2, 0), kRate, middle);
  };
  const double before = amplitude(input, 1024, 4096 * 5 - 2048);
  EXPECT_NEAR(amplitude(output, 1024, 4096 * 5 - 2048) / before, 1.0, 0.05);
  EXPECT_LT(amplitude(output, 4096 * 5 + 1024, 8192) / before, 0.02);
}

TEST(Equalizer, AFadeTakesTheTimeItWasGiven) {
  TEqualizer eq;
  const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  eq.SetCurve(1.0f, half, 4);  // over one second
  EXPECT_FLOAT_EQ(eq.GetBandGain(10), 1.0f);
  EXPECT_FLOAT_EQ(eq.GetBandTarget(10), 0.5f);
  auto block = Tones(4410, {{1000, 8000}});
  size_t frames = 0;
  const auto feed = [&](size_t until) {
    while (frames < until) {
      const size_t n = std::min<size_t>(4410, until - frames);
      eq.Apply(block.data(), n * 4);
      frames += n;
    }
  };
  feed(22050);
  EXPECT_NEAR(eq.GetBandGain(10), 0.75f, 0.01f);  // half way after half the time
  feed(40000);
  EXPECT_GT(eq.GetBandGain(10), 0.5f + 0.02f);  // not there yet
  feed(44100 + 192);
  EXPECT_FLOAT_EQ(eq.GetBandGain(10), 0.5f);
  EXPECT_TRUE(eq.IsActive());  // still filtering at 0.5
}

// ---------------------------------------------------------------- AGC

// Runs Count frames of a generator through the gain control; answers the
// largest output magnitude.
template <typename Fn>
int32_t Feed(TAGC& agc, size_t frames, Fn&& sample) {
  std::vector<int16_t> block(4096 * 2);
  int32_t peak = 0;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min<size_t>(4096, frames - done);
    for (size_t i = 0; i < n; ++i) block[2 * i] = block[2 * i + 1] = sample(done + i);
    agc.Process(block.data(), n * 4);
    for (size_t i = 0; i < n * 2; ++i) peak = std::max<int32_t>(peak, std::abs(block[i]));
    done += n;
  }
  return peak;
}

int16_t Square(size_t i) {
  return (i / 50) % 2 ? 32767 : -32768;
}

TEST(AGC, ALoudSquareWaveStaysWithinTheLimit) {
  TAGC agc;
  EXPECT_TRUE(agc.IsActive());
  EXPECT_LE(Feed(agc, 88200, Square), 32760);
  EXPECT_LT(agc.Gain, 1.0f);
  EXPECT_GT(agc.Gain, 0.5f);
}

TEST(AGC, AQuietSineConvergesBelowTheCeiling) {
  TAGC agc;
  const auto sine = [](size_t i) {
    return static_cast<int16_t>(std::lround(3000 * std::sin(2 * M_PI * 440 * i / kRate)));
  };
  Feed(agc, 44100 * 40, sine);
  const float settled = agc.Gain;
  EXPECT_GT(settled, 7.0f);
  int32_t peak = Feed(agc, 44100 * 2, sine);
  EXPECT_GT(peak, 24000);
  EXPECT_LE(peak, 32760);
  EXPECT_NEAR(agc.Gain, settled, settled * 0.1f);
}

TEST(AGC, SilenceBringsTheGainBackAfterTheHold) {
  TAGC agc;
  Feed(agc, 22050, Square);
  ASSERT_LT(agc.Gain, 0.95f);
  // Silence must outlast the hold twice at most: once for the quiet run,
  // once more when a measuring interval ended inside it and started the
  // counter again. The hold counts samples, both channels alike.
  Feed(agc, TAGC::kHold / 2 - 64, [](size_t) { return int16_t{0}; });
  EXPECT_LT(agc.Gain, 0.99f);
  Feed(agc, TAGC::kHold / 2 + 64, [](size_t) { return int16_t{0}; });
  EXPECT_NEAR(agc.Gain, 1.0f, 0.01f);
}

TEST(AGC, ExtremeParametersKeepTheGainFiniteAndSamplesIn16Bits) {
  struct Case {
    int32_t ceiling, threshold;
    float gain, rate;
  } cases[] = {{40000, 0, 100, 5},    {1, 0, 0, 1},          {30000, 800, 1, 0.255f},
               {32767, 32000, 64, 1}, {2, 1, NAN, INFINITY}, {30000, 0, 1e-6f, 0.5f},
               {100, 50, 1, 0.255f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ceiling << " " << c.threshold << " " << c.gain << " " << c.rate);
    TAGC agc;
    agc.Set(c.ceiling, c.threshold, c.gain, c.rate);
    agc.ReloadGain();
    // Loud, quiet and silent stretches, each past the hold.
    const auto mix = [](size_t i) -> int16_t {
      switch ((i / 20000) % 4) {
        case 0:
          return Square(i);
        case 1:
          return static_cast<int16_t>((i % 7) - 3);
        case 2:
          return 0;
        default:
          return static_cast<int16_t>(std::lround(1200 * std::sin(i * 0.05)));
      }
    };
    EXPECT_LE(Feed(agc, 200000, mix), 32760);
    EXPECT_TRUE(std::isfinite(agc.Gain));
    EXPECT_GE(agc.Gain, 0.0f);
    EXPECT_LE(agc.Gain, TAGC::kMaxGain);
  }
}

TEST(AGC, OffWhileTheCeilingIsNotAboveTheThreshold) {
  TAGC agc;
  agc.Set(800, 800, 1, 0.05f);
  EXPECT_FALSE(agc.IsActive());
  std::vector<int16_t> block = {32767, -32768, 5, 0};
  agc.Process(block.data(), block.size() * 2);
  EXPECT_EQ(block, (std::vector<int16_t>{32767, -32768, 5, 0}));
}

// ---------------------------------------------------------------- exact samples

// The filters' output is part of what a game sounds like: these digests pin
// every bit of it, so that a faster filter cannot drift by a rounding.

// FNV-1a over the samples' bytes.
uint64_t Digest(const std::vector<int16_t>& samples) {
  uint64_t h = 1469598103934665603ull;
  for (int16_t s : samples) {
    for (int shift : {0, 8}) {
      h ^= (static_cast<uint16_t>(s) >> shift) & 0xff;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Stereo noise over two tones, with full-scale peaks now and then, the
// channels unlike.
std::vector<int16_t> Music(size_t frames) {
  std::vector<int16_t> samples(frames * 2);
  uint32_t noise = 12345;
  for (size_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double n = static_cast<double>(static_cast<int32_t>(noise) >> 20);  // -2048 .. 2047
    const double l = 9000 * std::sin(2 * M_PI * 440 * i / kRate) + 3 * n;
    const double r = 7000 * std::sin(2 * M_PI * 3100 * i / kRate) - 2 * n;
    samples[2 * i] =
        static_cast<int16_t>(std::clamp(std::lround(i % 9973 == 0 ? 40000 : l), -32768l, 32767l));
    samples[2 * i + 1] =
        static_cast<int16_t>(std::clamp(std::lround(i % 7919 == 0 ? -40000 : r), -32768l, 32767l));
  }
  return samples;
}

TEST(Equalizer, FiltersToTheSameBitsInBlocksOfEverySize) {
  // Whole steps, partial steps, blocks shorter than the history, and a
  // fade running across them; then a boost that clips.
  const size_t sizes[] = {16384, 1, 63, 64, 65, 191, 192, 193, 4410, 1000, 128, 127, 129, 30000};
  struct Case {
    const char* name;
    uint64_t digest;
    void (*setUp)(TEqualizer&);
  } cases[] = {
      {"fading notch", 0xf15aea5e902f7737ull,
       [](TEqualizer& eq) {
         const float notch[4] = {1, 0.2f, 0.4f, 1.3f};
         eq.SetCurve(0.5f, notch, 4);
       }},
      {"loud bands", 0xbbf42cb4be5b8b38ull,
       [](TEqualizer& eq) {
         const float eight[8] = {3, 2.5f, 0, 1, 4, 0.5f, 2, 1};
         eq.SetCurve(0, eight, 8);
         eq.SetBandGain(7, 6.0f, 0.2f);
       }},
  };
  for (const bool baseline : {false, true}) {
    UseBaselineEffects(baseline);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (baseline ? ", baseline" : ""));
      TEqualizer eq;
      c.setUp(eq);
      std::vector<int16_t> all;
      for (int round = 0; round < 2; ++round) {
        for (size_t frames : sizes) {
          auto block = Music(frames);
          eq.Apply(block.data(), block.size() * 2);
          all.insert(all.end(), block.begin(), block.end());
        }
      }
      EXPECT_EQ(Digest(all), c.digest) << std::hex << Digest(all);
    }
  }
  UseBaselineEffects(false);
}

TEST(AGC, LevelsToTheSameBits) {
  struct Case {
    int32_t ceiling, threshold;
    float gain, rate;
    uint64_t digest;
  } cases[] = {
      {30000, 800, 1, 0.05f, 0xac268cd2a8317511ull},
      {12000, 3000, 4, 0.3f, 0xeb416d1b6cba6966ull},
      {32760, 0, 0.5f, 1, 0xcec44ca6e0299be3ull},
  };
  for (const bool baseline : {false, true}) {
    UseBaselineEffects(baseline);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.ceiling << " " << c.threshold << (baseline ? ", baseline" : ""));
      TAGC agc;
      agc.Set(c.ceiling, c.threshold, c.gain, c.rate);
      agc.ReloadGain();
      std::vector<int16_t> all;
      // Music, then its whisper and silence, each past the hold, in blocks
      // that split the hold anywhere.
      for (size_t part = 0; part < 12; ++part) {
        auto block = Music(3000 + part * 4111);
        for (auto& s : block) s = static_cast<int16_t>(part % 3 == 1 ? s / 64 : part % 3 == 2 ? 0 : s);
        agc.Process(block.data(), block.size() * 2);
        all.insert(all.end(), block.begin(), block.end());
      }
      EXPECT_EQ(Digest(all), c.digest) << std::hex << Digest(all);
    }
  }
  UseBaselineEffects(false);
}

}  // namespace
}  // namespace kiv::OggEffects_test
