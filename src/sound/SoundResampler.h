// Sound at a rate other than the engine's 44100 Hz (48000 Hz is common in
// game data) converted to 44100 Hz, 16-bit stereo, by libsamplerate's
// band-limited sinc converter. 44100 Hz sound never comes here, and 22050 Hz
// sound keeps its plain doubling of frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The converter state of libsamplerate (its SRC_STATE).
struct SRC_STATE_tag;

namespace kiv {

// The rate every sound is played at.
inline constexpr int32_t kSoundOutputRate = 44100;

// Rates the converter takes: 4000 .. 384000 Hz.
bool ResamplableRate(int32_t rate);

// The output frames a sound of Frames frames at Rate becomes, rounded.
int64_t ResampledFrames(int64_t frames, int32_t rate);
// The source frames at Rate that make at least Frames output frames.
int64_t ResampledSourceFrames(int64_t frames, int32_t rate);

// A converter for one sound played in pieces: input and output are
// interleaved stereo 16-bit frames.
class TSoundResampler {
 public:
  // Rate must be one ResamplableRate takes.
  explicit TSoundResampler(int32_t rate);
  ~TSoundResampler();
  TSoundResampler(const TSoundResampler&) = delete;
  TSoundResampler& operator=(const TSoundResampler&) = delete;

  // False when the converter could not be made (then Process gives nothing).
  bool Valid() const { return state_ != nullptr; }
  int32_t Rate() const { return rate_; }

  // Converts Frames frames at In and appends what comes out to Out. The
  // converter keeps a few frames of look-ahead back; Last gives them out
  // too (the sound ends there), and the next piece starts a new sound.
  void Process(const int16_t* in, size_t frames, bool last, std::vector<int16_t>& out);
  // Forgets the frames kept back (a seek).
  void Reset();
  // True when frames were given since the last Reset or Last, so that a
  // Last with no input would still bring out something.
  bool Holding() const { return holding_; }

 private:
  int32_t rate_;
  double ratio_;
  SRC_STATE_tag* state_ = nullptr;
  bool holding_ = false;
  std::vector<float> in_;
  std::vector<float> out_;
};

// A whole sound of Frames stereo frames at Rate, converted at once; empty
// when the rate is not one ResamplableRate takes.
std::vector<int16_t> ResampleSound(const int16_t* in, size_t frames, int32_t rate);

}  // namespace kiv
