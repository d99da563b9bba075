#include "sound/SoundResampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace kiv {

namespace {

constexpr int32_t kMinRate = 4000;
constexpr int32_t kMaxRate = 384000;
// Frames converted per call of the library.
constexpr size_t kChunkFrames = 4096;
// The fastest sinc converter: about 97 dB of dynamic range over 80 % of the
// band, plenty for game sound, and cheap enough for the mixing thread.
constexpr int kConverter = SRC_SINC_FASTEST;

}  // namespace

bool ResamplableRate(int32_t rate) {
  return rate >= kMinRate && rate <= kMaxRate;
}

int64_t ResampledFrames(int64_t frames, int32_t rate) {
  if (rate <= 0) return 0;
  return std::llround(static_cast<double>(frames) * kSoundOutputRate / rate);
}

int64_t ResampledSourceFrames(int64_t frames, int32_t rate) {
  if (rate <= 0) return 0;
  return static_cast<int64_t>(std::ceil(static_cast<double>(frames) * rate / kSoundOutputRate)) + 1;
}

TSoundResampler::TSoundResampler(int32_t rate)
    : rate_(rate), ratio_(static_cast<double>(kSoundOutputRate) / rate) {
  if (!ResamplableRate(rate)) return;
  int error = 0;
  state_ = src_new(kConverter, 2, &error);
}

TSoundResampler::~TSoundResampler() {
  if (state_) src_delete(state_);
}

void TSoundResampler::Reset() {
  if (state_) src_reset(state_);
  holding_ = false;
}

void TSoundResampler::Process(const int16_t* in, size_t frames, bool last, std::vector<int16_t>& out) {
  if (!state_) return;
  if (frames > 0) holding_ = true;
  size_t done = 0;
  // Room for a chunk's output, and the look-ahead the converter lets go at
  // the end.
  const size_t room = static_cast<size_t>(std::ceil(kChunkFrames * ratio_)) + 256;
  out_.resize(room * 2);
  for (;;) {
    const size_t take = std::min(frames - done, kChunkFrames);
    in_.resize(std::max<size_t>(take, 1) * 2);
    if (take > 0) src_short_to_float_array(in + done * 2, in_.data(), static_cast<int>(take * 2));
    const bool end = last && done + take == frames;
    SRC_DATA data{};
    data.data_in = in_.data();
    data.data_out = out_.data();
    data.input_frames = static_cast<long>(take);
    data.output_frames = static_cast<long>(room);
    data.end_of_input = end ? 1 : 0;
    data.src_ratio = ratio_;
    if (src_process(state_, &data) != 0) break;
    const size_t made = static_cast<size_t>(data.output_frames_gen);
    if (made > 0) {
      const size_t at = out.size();
      out.resize(at + made * 2);
      src_float_to_short_array(out_.data(), out.data() + at, static_cast<int>(made * 2));
    }
    done += static_cast<size_t>(data.input_frames_used);
    // At the end the converter is asked until it has nothing more.
    if (done >= frames && (!end || made == 0)) break;
    // A call that took nothing and gave nothing would not move on.
    if (data.input_frames_used == 0 && made == 0) break;
  }
  if (last) Reset();
}

std::vector<int16_t> ResampleSound(const int16_t* in, size_t frames, int32_t rate) {
  std::vector<int16_t> out;
  if (!ResamplableRate(rate)) return out;
  TSoundResampler resampler(rate);
  out.reserve(static_cast<size_t>(ResampledFrames(static_cast<int64_t>(frames), rate) + 16) * 2);
  resampler.Process(in, frames, true, out);
  return out;
}

}  // namespace kiv
