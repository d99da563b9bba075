// The effects a streamed channel's decoder applies to its sound: a 256-band
// equaliser working in the frequency domain through a 256-point FFT, whose
// bands a script sets through 4 or 8 control points spread by a cubic
// curve, and an automatic gain control that levels loudness. Both work on
// 16-bit stereo PCM at 44100 Hz, in 32-bit floats (the build turns off
// fused multiply-add so that every machine computes the same samples).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kiv {

// A complex FFT of N points (a power of two) in place on Re and Im, with a
// raised-cosine window. The sine table is built by recurrence, so the
// transforms give the same bits wherever they run.
class TFFT {
 public:
  explicit TFFT(int n = 256);

  int Size() const { return n_; }
  // The synthesis direction, unscaled; runs second.
  void Forward() { Transform(false); }
  // The analysis direction (negated sine, scaled by 1/N); runs first.
  // Inverse then Forward give the input back.
  void Inverse() { Transform(true); }
  void Transform(bool analysis);

  // Entry i holds sin(2 pi i / N), for i below 3N/4.
  const std::vector<float>& SineTable() const { return sine_; }
  const std::vector<int32_t>& BitReverse() const { return reverse_; }
  const std::vector<float>& Window() const { return window_; }
  const std::vector<float>& InverseWindow() const { return inverseWindow_; }
  // Stage s (k = 2^s butterflies a group) takes its k twiddle factors from
  // index k - 1 of these, in butterfly order.
  const std::vector<float>& StageCosines() const { return stageCos_; }
  const std::vector<float>& StageSines() const { return stageSin_; }

  std::vector<float> Re;
  std::vector<float> Im;

 private:
  void BuildSineTable();
  void BuildBitReverse();
  void BuildWindow();

  int n_;
  std::vector<float> sine_;
  std::vector<int32_t> reverse_;
  std::vector<float> window_;
  std::vector<float> inverseWindow_;
  // The twiddle factors of each stage, in butterfly order, copied from the
  // sine table: stage s (k = 2^s) holds k cosines and k sines from index k-1.
  std::vector<float> stageCos_;
  std::vector<float> stageSin_;
};

// The cubic Hermite value between K1 (T = 0) and K2 (T = 1), with tangents
// from the neighbours K0 and K3, flattened to a quarter when K1 equals K2.
float HermiteCurve(float K0, float K1, float K2, float K3, float T);

// The equaliser's work arrays for eight steps side by side.
struct TEqualizerLanes;

// The 256-band equaliser of one channel. Bands move toward their targets by
// a step per frame while the filter runs; the filter is bypassed while every
// band is within 0.01 of 1.0. Setting gains is safe from another thread
// than the one filtering.
class TEqualizer {
 public:
  static constexpr int kBands = 256;
  static constexpr int kHistory = 64;

  TEqualizer();
  ~TEqualizer();

  // With FadeSeconds above 0.001 the band moves to Gain over that time,
  // otherwise it takes Gain at once. Bands outside 0..255 are ignored.
  void SetBandGain(int32_t band, float gain, float fadeSeconds);
  void SetBandGainNow(int32_t band, float gain);
  float GetBandGain(int32_t band) const;
  float GetBandTarget(int32_t band) const;
  // Every band's gain at once, read or set (at once, no fade) under one
  // taking of the lock: a saved game's channel holds all of them.
  void GetBandGains(std::array<float, kBands>& gains) const;
  void SetBandGainsNow(const std::array<float, kBands>& gains);
  // Every band b takes max(0, CurveValue(points, count, b (count - 1) / 255)),
  // so the first point sits at band 0 and the last at band 255. Count is 4
  // or 8.
  void SetCurve(float fadeSeconds, const float* points, int32_t count);
  // The curve through Count points at X (0 .. Count - 1).
  static float CurveValue(const float* points, int32_t count, float x);

  bool IsActive() const;
  // Filters Bytes of stereo 16-bit samples when active.
  void Apply(int16_t* samples, size_t bytes) {
    if (IsActive()) FilterBlock(samples, bytes);
  }
  // Filters in steps of 128 frames, each transformed with 64 frames of
  // history before it and 64 frames of look-ahead after it. A step reads
  // only input samples, so eight steps run side by side, one in each lane
  // of the vector registers.
  void FilterBlock(int16_t* samples, size_t bytes);
  // Forgets the frames carried from the last block.
  void ClearHistory();

 private:
  // Moves every band by Frames frames of its fade and copies the gains of
  // the FFT bins into binGains_.
  void MoveBands(int32_t frames);
  void SetBandLocked(int32_t band, float gain, float fadeSeconds);
  // Reads the step of Frames input frames at In (history, frames,
  // look-ahead padded with the last frame) and the step's bin gains into
  // row Lane of the lane work; keeps the history for the step after it.
  void LoadLane(const int16_t* in, int32_t frames, int lane);

  mutable std::mutex lock_;  // the band table, written by the window thread
  std::array<float, kBands> current_;
  std::array<float, kBands> target_;
  std::array<float, kBands> step_;
  std::array<float, kBands> binGains_;
  // A band was set or is fading since binGains_ was last copied.
  bool bandsMoved_ = false;
  std::array<float, kHistory> historyLeft_;
  std::array<float, kHistory> historyRight_;
  TFFT fft_;
  std::unique_ptr<TEqualizerLanes> lanes_;  // made by the first FilterBlock
  // The points of the last curve set and the gains they gave: a channel
  // cleared again and again (each load clears every channel to the flat
  // curve) takes the gains without working the curve out each time.
  std::array<float, 8> curvePoints_{};
  int32_t curveCount_ = 0;
  std::array<float, kBands> curveGains_;
};

// Runs the equaliser and the gain control with the baseline x86-64
// instructions instead of the widest the processor has, or back. Both give
// the same samples; tests check that they do.
void UseBaselineEffects(bool baseline);

// The automatic gain control: it raises the gain of a sound whose peaks
// stay below the ceiling, lowers it at once when a sample reaches the
// ceiling, and lets it drift back toward 1.0 during silence. Active only
// while the ceiling is above the silence threshold.
class TAGC {
 public:
  // The most the gain control amplifies, and the least it lets through.
  static constexpr float kMaxGain = 64.0f;
  static constexpr float kMinGain = 1.0f / 1024.0f;
  static constexpr int32_t kHold = 12288;
  static constexpr int32_t kMaxSample = 32760;

  TAGC() { Reset(); }

  void Reset();
  // Gain := reset gain; the measuring interval starts again.
  void ReloadGain();
  // The four parameters, each kept within what leaves the gain finite and
  // the samples within 16 bits: ceiling 0..32760, threshold 0..32767,
  // reset gain kMinGain..kMaxGain, rate 0..1.
  void Set(int32_t ceiling, int32_t threshold, float resetGain, float rate);
  bool IsActive() const { return Ceiling > Threshold; }
  // Levels Bytes of 16-bit samples (both channels alike) when active.
  void Process(int16_t* samples, size_t bytes);

  float Gain = 1.0f;
  int32_t Hold = kHold;
  int32_t Counter = 0;
  int32_t Peak = 0;
  int32_t QuietRun = 0;
  float ResetGain = 1.0f;
  int32_t Ceiling = 30000;
  int32_t Threshold = 800;
  float Rate = 0.05f;
};

}  // namespace kiv
