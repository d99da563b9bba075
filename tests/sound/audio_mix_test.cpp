// The device's mixer against a reference written from the mixing rules, frame
// by frame: every output sample and every play cursor must be the same, for
// buffers heard, silent, stopping in the middle of a period, resampled, and
// several at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/audio.h"

namespace kiv::platform {
namespace {

// One buffer of a case: its format, frames, how it plays, and a frequency
// it changes to after the first period (0: none).
struct TBufferCase {
  int32_t bits = 16;
  int32_t channels = 2;
  int32_t rate = 44100;
  uint32_t frames = 3000;
  // Volume and pan are given in the units AudioVolumeGain takes; 0 is full volume.
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;  // 0: the buffer's own rate
  bool looping = true;
  // The frame the cursor is set to before play.
  uint32_t startFrame = 0;
  uint32_t laterFrequency = 0;
  int16_t level = 20000;  // the largest sample
};

// The reference: the rules as they read, one output frame at a time.
struct TReference {
  TBufferCase c;
  std::vector<uint8_t> data;
  bool playing = true;
  // 32.32 fixed point: the high half is the frame, the low half the fraction towards the next
  // frame.
  uint64_t position = 0;  // frames << 32
  uint32_t frequency = 0;

  // Bytes per frame are channels × bits / 8, e.g. 4 for 16-bit stereo.
  uint64_t Frames() const { return data.size() / (c.channels * c.bits / 8); }

  // 16-bit samples are little-endian signed; 8-bit ones are unsigned around 128, shifted to 16-bit
  // scale (0 gives -32768, 255 gives 32512). Mono fills both sides.
  void Read(uint64_t frame, int32_t* l, int32_t* r) const {
    if (c.bits == 16) {
      const uint8_t* p = data.data() + frame * 2 * c.channels;
      *l = static_cast<int16_t>(p[0] | (p[1] << 8));
      *r = c.channels == 2 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : *l;
    } else {
      const uint8_t* p = data.data() + frame * c.channels;
      *l = (p[0] - 128) << 8;
      *r = c.channels == 2 ? (p[1] - 128) << 8 : *l;
    }
  }

  // Adds count output frames of this buffer into mix, advancing position as the device should.
  void MixInto(std::vector<int32_t>& mix, size_t count) {
    if (!playing) return;
    const double gain = AudioVolumeGain(c.volume);
    // Gains are 16.16 fixed point, so full volume is 65536. A positive pan lowers only the left
    // side by the gain of -pan, and a negative pan lowers only the right side.
    const int32_t gainL =
        static_cast<int32_t>(std::lround(gain * (c.pan > 0 ? AudioVolumeGain(-c.pan) : 1.0) * 65536.0));
    const int32_t gainR =
        static_cast<int32_t>(std::lround(gain * (c.pan < 0 ? AudioVolumeGain(c.pan) : 1.0) * 65536.0));
    const uint64_t frames = Frames();
    const uint64_t end = frames << 32;
    // Source frames per output frame in 32.32; when frequency equals kAudioOutputRate the step is
    // exactly 1 << 32.
    const uint64_t step = (static_cast<uint64_t>(frequency) << 32) / kAudioOutputRate;
    for (size_t i = 0; i < count; ++i) {
      // A one-shot buffer adds nothing past its end. A looping one wraps with a modulo, which
      // keeps the fractional overshoot.
      if (position >= end) {
        if (!c.looping) break;
        position %= end;
      }
      const uint64_t at = position >> 32;
      // The top 16 bits of the fraction: half a frame (0x80000000) gives 32768. Smaller fractions
      // round to 0 and skip interpolation.
      const int32_t frac = static_cast<int32_t>((position & 0xFFFFFFFFu) >> 16);
      int32_t l, r;
      Read(at, &l, &r);
      if (frac != 0) {
        uint64_t next = at + 1;
        // The frame after the last is frame 0 when looping, otherwise the last frame again.
        if (next >= frames) next = c.looping ? 0 : at;
        int32_t l1, r1;
        Read(next, &l1, &r1);
        // Linear interpolation in 64 bits: l = 0, l1 = 1000 and frac = 32768 give 500.
        l += static_cast<int32_t>((static_cast<int64_t>(l1 - l) * frac) >> 16);
        r += static_cast<int32_t>((static_cast<int64_t>(r1 - r) * frac) >> 16);
      }
      mix[2 * i] += static_cast<int32_t>((static_cast<int64_t>(l) * gainL) >> 16);
      mix[2 * i + 1] += static_cast<int32_t>((static_cast<int64_t>(r) * gainR) >> 16);
      position += step;
    }
    // A one-shot that ran out stops, and its cursor reads 0; both are compared against the device
    // below.
    if (!c.looping && position >= end) {
      playing = false;
      position = 0;
    }
  }
};

struct TMixCase {
  const char* name;
  std::vector<TBufferCase> buffers;
  std::vector<size_t> periods;  // frames rendered per call
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TMixCase& mixCase, std::ostream* os) {
  *os << mixCase.name;
}

TBufferCase Heard(uint32_t frames, bool looping, uint32_t start = 0) {
  TBufferCase b;
  b.frames = frames;
  b.looping = looping;
  b.startFrame = start;
  return b;
}

TBufferCase With(TBufferCase b, int32_t volume, int32_t pan, uint32_t frequency = 0) {
  b.volume = volume;
  b.pan = pan;
  b.frequency = frequency;
  return b;
}

TBufferCase Format(TBufferCase b, int32_t bits, int32_t channels, int32_t rate) {
  b.bits = bits;
  b.channels = channels;
  b.rate = rate;
  return b;
}

const std::vector<TMixCase>& Cases() {
  // Built once; the test names come from the name fields.
  static const std::vector<TMixCase> cases = {
      {"MusicAtFullVolumeLoopsRoundItsEnd", {Heard(3000, true)}, {1024, 1024, 1024, 1024}},
      {"MusicWithVolumeAndPan", {With(Heard(3000, true, 17), -600, 2500)}, {1024, 1024, 1024}},
      {"FullScaleAtFullVolume", {[] { auto b = Heard(2048, true); b.level = 32767; return b; }()}, {1024, 1500}},
      {"PlayedOnceEndsInsideAPeriod", {Heard(1500, false, 100)}, {1024, 1024, 1024}},
      {"TheFirstEndsAndTheSecondStillAdds", {Heard(700, false), With(Heard(5000, true), -300, -4000)}, {1024, 1024}},
      {"ASilentFirstLeavesTheMixToTheNext",
       {With(Heard(900, true), kAudioVolumeMin, 0, 48000), With(Heard(4000, true), -100, 600)},
       {1024, 1024, 777}},
      {"SilentAndPlayedOnceRunsOut", {With(Heard(1500, false, 3), kAudioVolumeMin, 0, 30000)}, {1024, 1024, 1024}},
      {"SilentAndLoopingAtAnotherRate", {With(Heard(1000, true, 999), kAudioVolumeMin, 0, 37111)}, {1024, 3, 1024}},
      {"OneFrameLoopingFasterThanItsLength", {With(Heard(1, true), -200, 0, 200000)}, {1024, 5}},
      {"OneFrameSilentFasterThanItsLength", {With(Heard(1, true), kAudioVolumeMin, 0, 200000)}, {1024, 5}},
      {"EightBitMonoResampled", {Format(With(Heard(4000, true), -50, 3000), 8, 1, 22050)}, {1024, 1024, 1024}},
      {"SixteenBitMonoAtAnotherFrequency", {Format(With(Heard(2500, true), 0, -700, 30000), 16, 1, 44100)}, {1024, 1024}},
      {"EightBitStereoPlayedOnce", {Format(Heard(1200, false, 200), 8, 2, 44100)}, {1024, 1024}},
      {"BackToTheOutputRateBetweenFrames",
       {[] { auto b = With(Heard(3000, true), -100, 0, 30000); b.laterFrequency = 44100; return b; }()},
       {1000, 1024, 1024, 1024}},
      {"SumsBeyondSixteenBitsAreClamped",
       {[] { auto b = Heard(2000, true); b.level = 32767; return b; }(),
        [] { auto b = Heard(2000, true, 5); b.level = 32767; return b; }(),
        [] { auto b = Format(Heard(2000, true, 9), 8, 1, 44100); b.level = 32767; return b; }()},
       {1024, 1024}},
  };
  return cases;
}

class AudioMix : public ::testing::TestWithParam<TMixCase> {};

TEST_P(AudioMix, EqualsTheReferenceSampleForSampleAndCursorForCursor) {
  const TMixCase& mixCase = GetParam();
  auto device = TAudioDevice::CreateManual();
  std::vector<std::shared_ptr<TAudioBuffer>> buffers;
  std::vector<TReference> references;
  // A fixed seed makes the data reproducible. The same seed runs on across buffers, so each buffer
  // gets different samples.
  uint32_t seed = 12345;
  for (const TBufferCase& c : mixCase.buffers) {
    TAudioFormat format;
    format.BitsPerSample = c.bits;
    format.Channels = c.channels;
    format.Rate = c.rate;
    const uint32_t size = c.frames * format.BlockAlign();
    uint32_t result = 0;
    auto buffer = device->CreateBuffer(format, size, &result);
    ASSERT_NE(buffer, nullptr);
    TReference reference;
    reference.c = c;
    reference.data.resize(size);
    // Samples across the case's range, both ends included.
    for (uint32_t i = 0; i < size; i += c.bits / 8) {
      seed = seed * 1103515245u + 12345u;
      // The first sample is +level and the rest of the first four bytes are -level - 1, so both
      // extremes appear. The others are pseudo-random in [-level - 1, level].
      const int32_t value = i < 4 ? (i % 4 == 0 ? c.level : -c.level - 1)
                                  : static_cast<int32_t>((seed >> 8) % (2u * c.level + 2)) - c.level - 1;
      if (c.bits == 16) {
        reference.data[i] = static_cast<uint8_t>(value & 0xFF);
        reference.data[i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
      } else {
        // 8-bit data keeps the high byte with a bias of 128: 20000 gives 78 + 128 = 206.
        reference.data[i] = static_cast<uint8_t>((value >> 8) + 128);
      }
    }
    void* region1;
    void* region2;
    uint32_t bytes1, bytes2;
    // Locking the whole buffer from 0; only the first region is filled.
    ASSERT_EQ(buffer->Lock(0, size, &region1, &bytes1, &region2, &bytes2), kAudioOk);
    std::copy(reference.data.begin(), reference.data.end(), static_cast<uint8_t*>(region1));
    buffer->Unlock();
    buffer->SetVolume(c.volume);
    buffer->SetPan(c.pan);
    buffer->SetFrequency(c.frequency);
    // The cursor is set in bytes, and the reference's 32.32 position matches it.
    buffer->SetCurrentPosition(c.startFrame * format.BlockAlign());
    buffer->Play(c.looping);
    reference.position = static_cast<uint64_t>(c.startFrame) << 32;
    // A frequency of 0 leaves the buffer at its own rate.
    reference.frequency = c.frequency ? c.frequency : static_cast<uint32_t>(c.rate);
    buffers.push_back(buffer);
    references.push_back(std::move(reference));
  }
  for (size_t period = 0; period < mixCase.periods.size(); ++period) {
    const size_t frames = mixCase.periods[period];
    // 0x5555 shows any sample Render fails to write.
    std::vector<int16_t> out(frames * 2, 0x5555);
    device->Render(out.data(), frames);
    std::vector<int32_t> mix(frames * 2, 0);
    for (TReference& reference : references) reference.MixInto(mix, frames);
    for (size_t i = 0; i < out.size(); ++i) {
      // The device's clamp allows -32768, unlike the player's mix.
      ASSERT_EQ(out[i], std::clamp(mix[i], -32768, 32767)) << "period " << period << ", sample " << i;
    }
    for (size_t b = 0; b < buffers.size(); ++b) {
      uint32_t play = 0, status = 0;
      buffers[b]->GetCurrentPosition(&play, nullptr);
      buffers[b]->GetStatus(&status);
      const TReference& reference = references[b];
      // The cursor in whole frames, wrapped to the buffer's length; an empty buffer expects 0.
      const uint64_t expected = reference.Frames() ? (reference.position >> 32) % reference.Frames() : 0;
      EXPECT_EQ(play, expected * buffers[b]->Format().BlockAlign()) << "period " << period << ", buffer " << b;
      EXPECT_EQ((status & kAudioStatusPlaying) != 0, reference.playing) << "period " << period << ", buffer " << b;
    }
    // The new frequency takes effect between Render calls, after the first period only, on both
    // the device and the reference.
    if (period == 0) {
      for (size_t b = 0; b < buffers.size(); ++b) {
        if (references[b].c.laterFrequency == 0) continue;
        buffers[b]->SetFrequency(references[b].c.laterFrequency);
        references[b].frequency = references[b].c.laterFrequency;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioMix, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TMixCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kiv::platform
