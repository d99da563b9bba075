// Measuring tones in 16-bit sound: the power at one frequency (Goertzel) and
// the level of a channel.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv::test {

// Samples of one channel of interleaved frames.
inline std::vector<double> ChannelOf(const int16_t* samples, size_t frames, int channels, int channel) {
  std::vector<double> out(frames);
  for (size_t i = 0; i < frames; ++i) out[i] = samples[i * channels + channel];
  return out;
}

// The amplitude of the sine at Frequency in the samples (Goertzel filter).
inline double ToneAmplitude(const std::vector<double>& samples, double rate, double frequency) {
  const double w = 2.0 * M_PI * frequency / rate;
  const double coefficient = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double x : samples) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

// The frequency of the strongest tone between Low and High Hz, in 1 Hz steps.
inline double DominantFrequency(const std::vector<double>& samples, double rate, int low, int high) {
  int best = low;
  double bestAmplitude = -1;
  for (int f = low; f <= high; ++f) {
    const double a = ToneAmplitude(samples, rate, f);
    if (a > bestAmplitude) {
      bestAmplitude = a;
      best = f;
    }
  }
  return best;
}

// The frequency of a plain tone from its rising zero crossings: whole
// periods between the first and the last, over the time they span.
inline double ZeroCrossingFrequency(const std::vector<double>& samples, double rate) {
  double first = -1, last = -1;
  int periods = -1;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Where the line between the two samples crosses zero.
      const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
      if (first < 0) first = at;
      last = at;
      ++periods;
    }
  }
  return periods > 0 ? periods * rate / (last - first) : 0;
}

inline double Rms(const std::vector<double>& samples) {
  double sum = 0;
  for (double x : samples) sum += x * x;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace kiv::test
