// WAVE files widened to 44100 Hz 16-bit stereo: every accepted format
// sample by sample, chunk layouts real encoders write, and damaged files.
#include "sound/uWaveLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "KivBuildPaths.h"
#include "foundation/uMisc_Stream.h"
#include "support/CountingStream.h"
#include "support/ToneMeter.h"
#include "support/WaveWriter.h"

namespace kiv {
namespace {

using test::Fact;
using test::Fmt;
using test::List;
using test::RiffFile;
using test::WaveChunk;

// Source bytes of Frames frames that reach both ends of the sample range.
std::vector<uint8_t> SourceBytes(size_t frames, int channels, int bits) {
  // For 8-bit, i x 37 wraps modulo 256, and every fifth sample adds 255. So i = 0 gives 255, and i
  // = 5 gives 440 mod 256 = 184.
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < frames * channels; ++i) {
    if (bits == 8) {
      bytes.push_back(static_cast<uint8_t>(i * 37 + (i % 5 == 0 ? 255 : 0)));
    } else {
      // 0x8000 and 0x7FFF are the most negative and most positive 16-bit samples. Every seventh
      // sample starts that pair.
      const uint16_t v = i % 7 == 0 ? 0x8000 : i % 7 == 1 ? 0x7FFF : static_cast<uint16_t>(i * 4099);
      test::PutU16(bytes, v);
    }
  }
  return bytes;
}

// What the loader must make of them, written out from the format rules:
// 8-bit unsigned samples centred on 128 scaled by 256, mono doubled into
// both channels, 22050 Hz frames written twice.
std::vector<int16_t> Expected(const std::vector<uint8_t>& bytes, int channels, int rate, int bits) {
  const size_t sampleBytes = bits / 8;
  // Integer division drops a trailing partial frame, as the loader must.
  const size_t frames = bytes.size() / sampleBytes / channels;
  auto sample = [&](size_t index) -> int16_t {
    const uint8_t* p = &bytes[index * sampleBytes];
    // For 8-bit, 255 maps to 32512 and 0 to -32768. 16-bit samples are assembled little-endian and
    // read as signed.
    return bits == 8 ? static_cast<int16_t>((p[0] - 128) * 256) : static_cast<int16_t>(p[0] | p[1] << 8);
  };
  std::vector<int16_t> out;
  for (size_t f = 0; f < frames; ++f) {
    const int16_t left = sample(f * channels);
    // The right sample is the frame's last channel. For mono that is channel 0 again, so mono
    // lands in both channels.
    const int16_t right = sample(f * channels + channels - 1);
    // Only 22050 Hz and 44100 Hz are modelled: each 22050 Hz frame is written twice, and each
    // 44100 Hz frame once.
    for (int r = 0; r < (rate == 22050 ? 2 : 1); ++r) {
      out.push_back(left);
      out.push_back(right);
    }
  }
  return out;
}

// Copies the sound's bytes into 16-bit samples, and drops an odd final byte.
std::vector<int16_t> Samples(const TMemoryStream& sound) {
  std::vector<int16_t> out(static_cast<size_t>(sound.Size()) / 2);
  std::memcpy(out.data(), sound.Memory(), out.size() * 2);
  return out;
}

// The source stream lives only for the call. The returned unique_ptr owns the decoded sound.
std::unique_ptr<TMemoryStream> Load(const std::vector<uint8_t>& file) {
  TMemoryStream stream(file);
  return LoadWaveFile(&stream);
}

struct Format {
  int channels, rate, bits;
};
// The eight formats the loader widens without resampling.
constexpr Format kFormats[] = {{2, 44100, 16}, {1, 44100, 16}, {2, 22050, 16}, {1, 22050, 16},
                               {2, 44100, 8},  {1, 44100, 8},  {2, 22050, 8},  {1, 22050, 8}};

TEST(WaveLoader, EveryFormatWidensEachSample) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(testing::Message() << f.channels << " ch " << f.rate << " Hz " << f.bits << " bit");
    const size_t frames = 1001;  // odd: 8-bit mono data then needs a pad byte
    const auto source = SourceBytes(frames, f.channels, f.bits);
    const auto file = RiffFile({Fmt(f.channels, f.rate, f.bits), {"data", source}});
    const auto expected = Expected(source, f.channels, f.rate, f.bits);

    const auto fromMemory = Load(file);
    ASSERT_TRUE(fromMemory);
    // The decoded sound is handed back rewound to position 0.
    EXPECT_EQ(fromMemory->Position(), 0);
    EXPECT_EQ(Samples(*fromMemory), expected);

    // The same through a stream that is not a memory stream.
    test::CountingStream other(file);
    const auto fromStream = LoadWaveFile(&other);
    ASSERT_TRUE(fromStream);
    EXPECT_EQ(Samples(*fromStream), expected);
  }
}

TEST(WaveLoader, MonoAt22050HzGivesTwoStereoFramesPerSample) {
  const auto sound = Load(RiffFile({Fmt(1, 22050, 16), {"data", SourceBytes(100, 1, 16)}}));
  ASSERT_TRUE(sound);
  // Each mono sample becomes two stereo frames of 4 bytes, so 100 samples give 800 bytes.
  EXPECT_EQ(sound->Size(), 8 * 100);
}

// Each layout must decode to the same samples as a plain fmt-then-data file. The layouts cover
// chunks before fmt, odd sizes with pad bytes, identifiers in any letter case, fmt bodies longer
// than 16 bytes, trailing chunks and no RIFF header.
TEST(WaveLoader, ChunkLayoutsThatPlay) {
  const auto data = SourceBytes(64, 2, 16);
  const auto expected = Expected(data, 2, 44100, 16);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"fact before fmt", RiffFile({Fact(64), Fmt(2, 44100, 16), {"data", data}})},
      {"LIST before fmt", RiffFile({List(), Fmt(2, 44100, 16), {"data", data}})},
      {"LIST of even size between fmt and data", RiffFile({Fmt(2, 44100, 16), List(26), {"data", data}})},
      {"unknown chunks of odd size",
       RiffFile({{"junk", {1, 2, 3}}, Fmt(2, 44100, 16), {"cue ", {9}}, {"data", data}})},
      {"identifiers in other letter case",
       RiffFile({{"FMT ", test::FmtBody(2, 44100, 16)}, {"Data", data}}, "riff", "wave")},
      {"fmt with extra bytes", RiffFile({{"fmt ", test::FmtBody(2, 44100, 16, 1, 2)}, {"data", data}})},
      {"chunks after the data", RiffFile({Fmt(2, 44100, 16), {"data", data}, List()})},
      {"no RIFF header", test::Chunks({Fmt(2, 44100, 16), {"data", data}})},
  };
  for (const Case& c : cases) {
    const auto sound = Load(c.file);
    ASSERT_TRUE(sound) << c.name;
    EXPECT_EQ(Samples(*sound), expected) << c.name;
  }
}

TEST(WaveLoader, DataSizeBeyondTheFileTakesTheWholeFramesThere) {
  const auto data = SourceBytes(50, 2, 16);
  // Claimed sizes of 0x7FFFFFF0 and 0xFFFFFFFF, and one 2 bytes past the real 200, all fall back
  // to the 50 frames present.
  for (int64_t claimed : {int64_t{0x7FFFFFF0}, int64_t{0xFFFFFFFF}, int64_t{50 * 4 + 2}}) {
    WaveChunk chunk{"data", data, claimed};
    const auto sound = Load(RiffFile({Fmt(2, 44100, 16), chunk}));
    ASSERT_TRUE(sound) << claimed;
    EXPECT_EQ(Samples(*sound), Expected(data, 2, 44100, 16)) << claimed;
  }
  // A file cut inside its data keeps the whole frames before the cut.
  auto file = RiffFile({Fmt(1, 22050, 16), {"data", SourceBytes(50, 1, 16)}});
  // Removing 11 of the 100 data bytes leaves 89. That is 44 whole mono frames, each widened to 8
  // bytes: 352.
  file.resize(file.size() - 11);
  const auto sound = Load(file);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->Size(), (50 - 6) * 8);
}

// Every case returns null. The out flag is true only for a whole file in an unplayable format, and
// false for empty or damaged ones.
TEST(WaveLoader, RefusedFiles) {
  const auto data = SourceBytes(16, 2, 16);
  auto cut = [](std::vector<uint8_t> file, size_t keep) {
    file.resize(keep);
    return file;
  };
  // This good file has a 12-byte RIFF header, then a 24-byte fmt chunk (8 header plus 16 body),
  // then the data header at 36. The cut offsets count from this layout.
  const auto good = RiffFile({Fmt(2, 44100, 16), {"data", data}});
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool unplayable;  // a whole file of a format the engine cannot play
  } cases[] = {
      {"empty file", {}, false},
      {"form type other than WAVE", RiffFile({Fmt(2, 44100, 16), {"data", data}}, "RIFF", "AVI "), false},
      {"float samples", RiffFile({{"fmt ", test::FmtBody(2, 44100, 32, 3)}, {"data", data}}), true},
      {"extensible format", RiffFile({{"fmt ", test::FmtBody(2, 44100, 16, 0xFFFE, 24)}, {"data", data}}),
       true},
      {"three channels", RiffFile({Fmt(3, 44100, 16), {"data", data}}), true},
      {"2000 Hz, below what the resampler takes", RiffFile({Fmt(2, 2000, 16), {"data", data}}), true},
      {"1 MHz, above it", RiffFile({Fmt(2, 1000000, 16), {"data", data}}), true},
      {"rate past 2^31", RiffFile({Fmt(2, 0x80000000u + 44100, 16), {"data", data}}), true},
      {"24-bit", RiffFile({Fmt(2, 44100, 24), {"data", data}}), true},
      {"fmt chunk of 14 bytes", RiffFile({{"fmt ", cut(test::FmtBody(2, 44100, 16), 14)}, {"data", data}}),
       false},
      {"no data chunk", RiffFile({Fmt(2, 44100, 16), Fact(16)}), false},
      {"data before fmt", RiffFile({{"data", data}, Fmt(2, 44100, 16)}), false},
      {"empty data chunk", RiffFile({Fmt(2, 44100, 16), {"data", {}}}), false},
      {"empty data chunk at 48000 Hz", RiffFile({Fmt(2, 48000, 16), {"data", {}}}), false},
      {"data shorter than one frame", RiffFile({Fmt(2, 44100, 16), {"data", {1, 2, 3}}}), false},
      {"cut inside the RIFF header", cut(good, 10), false},
      {"cut inside the fmt chunk", cut(good, 12 + 8 + 10), false},
      {"cut inside a chunk header", cut(good, 12 + 24 + 6), false},
      {"cut after the data header", cut(good, 12 + 24 + 8), false},
      {"unknown chunk larger than the file",
       RiffFile({{"LIST", {1, 2}, 0xFFFFFFF0}, Fmt(2, 44100, 16), {"data", data}}), false},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.file);
    // The flag starts opposite to the expected value, so each case proves it was written.
    bool unplayable = !c.unplayable;
    EXPECT_FALSE(LoadWaveFile(&stream, &unplayable)) << c.name;
    EXPECT_EQ(unplayable, c.unplayable) << c.name;
  }
  EXPECT_FALSE(LoadWaveFile(nullptr));
}

// A tone of Frequency Hz, half of full scale, as the source bytes of a file.
std::vector<uint8_t> ToneBytes(size_t frames, int channels, int rate, int bits, double frequency) {
  // Builds a half-scale sine with every channel equal. 8-bit samples are centred on 128 with
  // amplitude 63.5, and 16-bit samples have amplitude 16383.5.
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < frames; ++i) {
    const double v = 0.5 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) {
      if (bits == 8)
        bytes.push_back(static_cast<uint8_t>(std::lround(128 + 127 * v)));
      else
        test::PutU16(bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767 * v))));
    }
  }
  return bytes;
}

TEST(WaveLoader, OtherRatesAreResampledTo44100Hz) {
  struct Case {
    int channels, rate, bits;
    double frequency;
  } cases[] = {{2, 48000, 16, 440}, {1, 48000, 8, 440}, {1, 32000, 16, 1000},
               {2, 11025, 16, 440}, {2, 96000, 16, 3000}, {1, 8000, 16, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.bits << " bit");
    // Half a second of source, for example 24000 frames at 48000 Hz, should become about 22050
    // frames at 44100 Hz.
    const size_t frames = static_cast<size_t>(c.rate) / 2;  // half a second
    const auto file = RiffFile({Fmt(c.channels, c.rate, c.bits),
                                {"data", ToneBytes(frames, c.channels, c.rate, c.bits, c.frequency)}});
    test::CountingStream other(file);
    const std::unique_ptr<TMemoryStream> sounds[] = {Load(file), LoadWaveFile(&other)};
    for (const auto& sound : sounds) {
      ASSERT_TRUE(sound);
      EXPECT_EQ(sound->Position(), 0);
      const auto samples = Samples(*sound);
      // A slack of 2 frames either way is allowed for the output length.
      EXPECT_NEAR(static_cast<double>(samples.size() / 2), 22050, 2);
      // Away from both ends, where the converter's filter starts and stops.
      for (int channel : {0, 1}) {
        // Skips 2205 frames (0.05 s) at each end, which leaves 17640 frames per channel to
        // measure.
        const auto middle = test::ChannelOf(samples.data() + 2 * 2205, 22050 - 2 * 2205, 2, channel);
        // The tolerance is 0.2 percent, so 440 Hz must measure within 0.88 Hz.
        EXPECT_NEAR(test::ZeroCrossingFrequency(middle, 44100), c.frequency, c.frequency * 0.002);
        // A sine of peak A has an RMS of A/sqrt(2). With A = 16383.5 that is about 11585, within
        // about 491.
        EXPECT_NEAR(test::Rms(middle), 32767 * 0.5 / std::sqrt(2.0), 32767 * 0.5 * 0.03);
      }
    }
  }
}

// A file of Size bytes that starts with Head and reads as zeros after it,
// without holding them.
class SparseFile : public TStream {
 public:
  // The head bytes are held, the rest reads as zero, and the size can be as large as kMaxWaveBytes
  // without allocating it.
  SparseFile(std::vector<uint8_t> head, int64_t size) : head_(std::move(head)), size_(size) {}
  size_t Read(void* buffer, size_t count) override {
    // The count is clipped to the bytes left, and reads 0 once the position is at or past the end.
    const size_t n =
        static_cast<size_t>(std::clamp<int64_t>(size_ - position_, 0, static_cast<int64_t>(count)));
    for (size_t i = 0; i < n; ++i) {
      const auto at = static_cast<size_t>(position_) + i;
      static_cast<uint8_t*>(buffer)[i] = at < head_.size() ? head_[at] : 0;
    }
    position_ += static_cast<int64_t>(n);
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  // Seeks relative to the start, the current position or the end. A target before 0 returns -1 and
  // leaves the position as it was.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == TSeekOrigin::Begin     ? 0
                         : origin == TSeekOrigin::Current ? position_
                                                          : size_;
    if (base + offset < 0) return -1;
    return position_ = base + offset;
  }
  int64_t Position() const override { return position_; }
  int64_t Size() const override { return size_; }
  // The stream is read-only: Write stores nothing and SetSize refuses.
  bool SetSize(int64_t) override { return false; }

 private:
  std::vector<uint8_t> head_;
  int64_t size_;
  int64_t position_ = 0;
};

TEST(WaveLoader, SoundsAboveTheCapAreRefusedBeforeTheyAreMade) {
  // 8-bit mono at 22050 Hz widens each byte to 8 bytes.
  for (const int64_t dataBytes : {int64_t{1000}, kMaxWaveBytes / 8 + 1}) {
    // The data chunk declares dataBytes but holds none. The zeros after the head supply its body.
    auto head = RiffFile({Fmt(1, 22050, 8), {"data", {}, dataBytes}});
    const auto headSize = static_cast<int64_t>(head.size());
    SparseFile file(std::move(head), headSize + dataBytes);
    const auto sound = LoadWaveFile(&file);
    // 1000 bytes widen to 8000. kMaxWaveBytes/8 + 1 would widen past kMaxWaveBytes, so that file
    // must give null.
    EXPECT_EQ(sound ? sound->Size() : -1, dataBytes == 1000 ? 8000 : -1) << dataBytes;
  }
}

// Files written by sox, each beside the raw 16-bit samples sox reads from it.
TEST(WaveLoader, FilesWrittenBySox) {
  // Each .raw file holds 16-bit samples even for 8-bit sources, so Expected is called with 16
  // bits. It then applies only the mono doubling and the 22050 Hz repeat.
  for (const Format& f : kFormats) {
    const std::string base = std::string(KIV_BUILD_DIR) + "/fixtures/wav/sox_" + std::to_string(f.channels) +
                             "ch_" + std::to_string(f.rate) + "_" + std::to_string(f.bits);
    SCOPED_TRACE(base);
    TMemoryStream wav;
    TMemoryStream raw;
    ASSERT_TRUE(wav.LoadFromFile(base + ".wav"));
    ASSERT_TRUE(raw.LoadFromFile(base + ".raw"));
    const auto sound = LoadWaveFile(&wav);
    ASSERT_TRUE(sound);
    const auto expected = Expected(raw.Bytes(), f.channels, f.rate, 16);
    // The size check keeps an empty or tiny fixture from passing by comparing next to nothing.
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(Samples(*sound), expected);
  }
}

}  // namespace
}  // namespace kiv
