#include "sound/OggEffects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv {

// ---------------------------------------------------------------- TFFT

TFFT::TFFT(int n) : n_(n) {
  Re.assign(n_, 0.0f);
  Im.assign(n_, 0.0f);
  BuildSineTable();
  BuildBitReverse();
  BuildWindow();
  // Each stage's twiddle factors in the order its butterflies take them,
  // so that the butterflies of a stage run over contiguous memory.
  stageCos_.assign(n_, 0.0f);
  stageSin_.assign(n_, 0.0f);
  for (int k = 1; k < n_; k *= 2) {
    for (int j = 0; j < k; ++j) {
      const int h = j * (n_ / (2 * k));
      stageCos_[k - 1 + j] = sine_[h + n_ / 4];
      stageSin_[k - 1 + j] = sine_[h];
    }
  }
}

void TFFT::BuildSineTable() {
  const int n = n_;
  sine_.assign(3 * n / 4, 0.0f);
  double t = std::sin(3.141592 / n);
  double dc = 2 * t * t;
  double ds = std::sqrt(dc * (2 - dc));
  t = 2 * dc;
  double c = 1;
  double s = 0;
  sine_[n / 4] = static_cast<float>(c);
  sine_[0] = static_cast<float>(s);
  for (int i = 1; i < n / 8; ++i) {
    c -= dc;
    dc += t * c;
    s += ds;
    ds -= t * s;
    sine_[i] = static_cast<float>(s);
    sine_[n / 4 - i] = static_cast<float>(c);
  }
  if (n >= 8) sine_[n / 8] = static_cast<float>(std::sqrt(0.5));
  for (int i = 0; i < n / 4; ++i) {
    sine_[n / 2 - i] = sine_[i];
    sine_[n / 2 + i] = -sine_[i];
  }
}

void TFFT::BuildBitReverse() {
  reverse_.assign(n_, 0);
  // Doubling: the reversals of the first half, each twice, the second time
  // with the top bit set.
  int half = n_ / 2;
  for (int size = 1; size < n_; size *= 2, half /= 2) {
    for (int i = 0; i < size; ++i) reverse_[size + i] = reverse_[i] + half;
  }
}

void TFFT::BuildWindow() {
  window_.resize(n_);
  inverseWindow_.resize(n_);
  for (int i = 0; i < n_; ++i) {
    window_[i] = static_cast<float>(0.5 + 0.5 * std::cos(3.14159265 * (i - n_ / 2) / n_));
    inverseWindow_[i] = 1.0f / window_[i];
  }
}

void TFFT::Transform(bool analysis) {
  const int n = n_;
  float* re = Re.data();
  float* im = Im.data();
  for (int i = 0; i < n; ++i) {
    const int r = reverse_[i];
    if (i < r) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  const float sign = analysis ? -1.0f : 1.0f;
  // The first stage's one twiddle is cos 1, sin 0: each butterfly adds and
  // subtracts its pair.
  for (int i = 0; i + 1 < n; i += 2) {
    const float dx = re[i + 1];
    const float dy = im[i + 1];
    re[i + 1] = re[i] - dx;
    re[i] = re[i] + dx;
    im[i + 1] = im[i] - dy;
    im[i] = im[i] + dy;
  }
  for (int k = 2; k < n; k *= 2) {
    const float* cosines = stageCos_.data() + (k - 1);
    const float* sines = stageSin_.data() + (k - 1);
    for (int start = 0; start < n; start += 2 * k) {
      float* __restrict re1 = re + start;
      float* __restrict im1 = im + start;
      float* __restrict re2 = re1 + k;
      float* __restrict im2 = im1 + k;
      int j = 0;
#if defined(__SSE2__)
      // Four butterflies at once, each with the same operations in the same
      // order as one at a time, so the results are the same bits.
      const __m128 signs = _mm_set1_ps(sign);
      for (; j + 4 <= k; j += 4) {
        const __m128 c = _mm_loadu_ps(cosines + j);
        const __m128 s = _mm_mul_ps(signs, _mm_loadu_ps(sines + j));
        const __m128 r1 = _mm_loadu_ps(re1 + j);
        const __m128 i1 = _mm_loadu_ps(im1 + j);
        const __m128 r2 = _mm_loadu_ps(re2 + j);
        const __m128 i2 = _mm_loadu_ps(im2 + j);
        const __m128 dx = _mm_add_ps(_mm_mul_ps(s, i2), _mm_mul_ps(c, r2));
        const __m128 dy = _mm_sub_ps(_mm_mul_ps(c, i2), _mm_mul_ps(s, r2));
        _mm_storeu_ps(re2 + j, _mm_sub_ps(r1, dx));
        _mm_storeu_ps(re1 + j, _mm_add_ps(r1, dx));
        _mm_storeu_ps(im2 + j, _mm_sub_ps(i1, dy));
        _mm_storeu_ps(im1 + j, _mm_add_ps(i1, dy));
      }
#endif
      for (; j < k; ++j) {
        const float c = cosines[j];
        const float s = sign * sines[j];  // exact: only the sign changes
        const float dx = s * im2[j] + c * re2[j];
        const float dy = c * im2[j] - s * re2[j];
        re2[j] = re1[j] - dx;
        re1[j] = re1[j] + dx;
        im2[j] = im1[j] - dy;
        im1[j] = im1[j] + dy;
      }
    }
  }
  if (analysis) {
    const float scale = static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      re[i] = re[i] / scale;
      im[i] = im[i] / scale;
    }
  }
}

void TFFT::ApplyWindow() {
  for (int i = 0; i < n_; ++i) {
    Re[i] *= window_[i];
    Im[i] *= window_[i];
  }
}

void TFFT::ApplyInverseWindow() {
  for (int i = 0; i < n_; ++i) {
    Re[i] *= inverseWindow_[i];
    Im[i] *= inverseWindow_[i];
  }
}

void TFFT::Clamp() {
  for (int i = 0; i < n_; ++i) {
    Re[i] = std::min(std::max(Re[i], -32767.0f), 32767.0f);
    Im[i] = std::min(std::max(Im[i], -32767.0f), 32767.0f);
  }
}

// ---------------------------------------------------------------- curve

float HermiteCurve(float K0, float K1, float K2, float K3, float T) {
  float m0 = K2 - K0;
  float m1 = K3 - K1;
  if (K1 == K2) {
    m0 *= 0.25f;
    m1 *= 0.25f;
  }
  const float u = 1 - T;
  return (1 + 2 * T) * u * u * K1 + T * T * (3 - 2 * T) * K2 + T * u * u * m0 + T * T * (T - 1) * m1;
}

// ---------------------------------------------------------------- TEqualizer

namespace {

constexpr int kFftPoints = 256;
constexpr int kStepFrames = 192;    // frames taken per step besides the history
constexpr int kOutputFrames = 128;  // frames written per full step
constexpr float kFramesPerSecond = 44100.0f;

// Half away from zero; exact, as a float plus one half is exact in double.
int16_t RoundSample(float x) {
  const double d = x;
  return static_cast<int16_t>(d >= 0 ? static_cast<int32_t>(d + 0.5) : -static_cast<int32_t>(0.5 - d));
}

}  // namespace

TEqualizer::TEqualizer() : fft_(kFftPoints) {
  current_.fill(1.0f);
  target_.fill(1.0f);
  step_.fill(0.0f);
  binGains_.fill(1.0f);
  ClearHistory();
}

void TEqualizer::ClearHistory() {
  historyLeft_.fill(0.0f);
  historyRight_.fill(0.0f);
}

void TEqualizer::SetBandLocked(int32_t band, float gain, float fadeSeconds) {
  if (fadeSeconds > 0.001f) {
    target_[band] = gain;
    step_[band] = (gain - current_[band]) / (fadeSeconds * kFramesPerSecond);
  } else {
    current_[band] = gain;
    target_[band] = gain;
    step_[band] = 0.0f;
  }
}

void TEqualizer::SetBandGain(int32_t band, float gain, float fadeSeconds) {
  if (band < 0 || band >= kBands) return;
  std::lock_guard guard(lock_);
  SetBandLocked(band, gain, fadeSeconds);
}

void TEqualizer::SetBandGainNow(int32_t band, float gain) {
  SetBandGain(band, gain, 0.0f);
}

float TEqualizer::GetBandGain(int32_t band) const {
  if (band < 0 || band >= kBands) return 1.0f;
  std::lock_guard guard(lock_);
  return current_[band];
}

float TEqualizer::GetBandTarget(int32_t band) const {
  if (band < 0 || band >= kBands) return 1.0f;
  std::lock_guard guard(lock_);
  return target_[band];
}

float TEqualizer::CurveValue(const float* points, int32_t count, float x) {
  const int32_t i = std::clamp(static_cast<int32_t>(x), 0, count - 1);
  const float f = x - static_cast<float>(i);
  return HermiteCurve(points[std::max(i - 1, 0)], points[i], points[std::min(i + 1, count - 1)],
                      points[std::min(i + 2, count - 1)], f);
}

void TEqualizer::SetCurve(float fadeSeconds, const float* points, int32_t count) {
  if (count < 2) return;
  std::array<float, kBands> gains;
  for (int b = 0; b < kBands; ++b) {
    const float x = static_cast<float>(b * (count - 1)) / 255.0f;
    gains[b] = std::max(0.0f, CurveValue(points, count, x));
  }
  std::lock_guard guard(lock_);
  for (int b = 0; b < kBands; ++b) SetBandLocked(b, gains[b], fadeSeconds);
}

bool TEqualizer::IsActive() const {
  std::lock_guard guard(lock_);
  for (int b = 0; b < kBands; ++b) {
    if (std::fabs(current_[b] - 1.0f) + std::fabs(target_[b] - 1.0f) > 0.01f) return true;
  }
  return false;
}

void TEqualizer::MoveBands(int32_t frames) {
  std::lock_guard guard(lock_);
  const float n = static_cast<float>(frames);
  for (int b = 0; b < kBands; ++b) {
    if (step_[b] == 0.0f) continue;
    const float move = n * step_[b];
    if (std::fabs(current_[b] - target_[b]) < std::fabs(move)) {
      current_[b] = target_[b];
      step_[b] = 0.0f;
    } else {
      current_[b] += move;
    }
  }
  // Bin j (0..127) follows band 2j, bin 255 - j band 2j + 1.
  for (int j = 0; j < kBands / 2; ++j) {
    binGains_[j] = current_[2 * j];
    binGains_[kFftPoints - 1 - j] = current_[2 * j + 1];
  }
}

void TEqualizer::FilterBlock(int16_t* samples, size_t bytes) {
  const int64_t frames = static_cast<int64_t>(bytes / 4);
  float* re = fft_.Re.data();
  float* im = fft_.Im.data();
  int64_t position = 0;
  while (position < frames) {
    const int32_t m = static_cast<int32_t>(std::min<int64_t>(frames - position, kStepFrames));
    // A full step writes 128 frames; the fade follows the frames written, so
    // that it takes the time it was given.
    const int32_t written = m == kStepFrames ? kOutputFrames : m;
    MoveBands(written);

    int16_t* in = samples + position * 2;
    for (int i = 0; i < kHistory; ++i) {
      re[i] = historyLeft_[i];
      im[i] = historyRight_[i];
    }
    for (int i = 0; i < m; ++i) {
      re[kHistory + i] = in[2 * i];
      im[kHistory + i] = in[2 * i + 1];
    }
    for (int i = kHistory + m; i < kFftPoints; ++i) {
      re[i] = re[kHistory + m - 1];
      im[i] = im[kHistory + m - 1];
    }
    const int from = m < kStepFrames ? m : kOutputFrames;
    for (int i = 0; i < kHistory; ++i) {
      historyLeft_[i] = re[from + i];
      historyRight_[i] = im[from + i];
    }

    fft_.ApplyWindow();
    fft_.Inverse();
    for (int j = 0; j < kFftPoints; ++j) {
      re[j] *= binGains_[j];
      im[j] *= binGains_[j];
    }
    fft_.Forward();
    fft_.ApplyInverseWindow();
    fft_.Clamp();

    for (int i = 0; i < written; ++i) {
      in[2 * i] = RoundSample(re[kHistory + i]);
      in[2 * i + 1] = RoundSample(im[kHistory + i]);
    }
    position += written;
    if (m < kStepFrames) break;
  }
}

// ---------------------------------------------------------------- TAGC

void TAGC::Reset() {
  ReloadGain();
  Peak = 0;
  Counter = 0;
  QuietRun = 0;
}

void TAGC::ReloadGain() {
  Gain = ResetGain;
  Hold = kHold;
}

void TAGC::Set(int32_t ceiling, int32_t threshold, float resetGain, float rate) {
  Ceiling = std::clamp(ceiling, 0, kMaxSample);
  Threshold = std::clamp(threshold, 0, 32767);
  ResetGain = std::isfinite(resetGain) ? std::clamp(resetGain, 0.0f, kMaxGain) : 1.0f;
  Rate = std::isfinite(rate) ? std::clamp(rate, 0.0f, 1.0f) : 0.0f;
}

void TAGC::Process(int16_t* samples, size_t bytes) {
  if (!IsActive()) return;
  const size_t count = bytes / 2;
  const float ceiling = static_cast<float>(Ceiling);
  // The drift toward 1.0 in silence goes at ten times the rate, but never
  // past 1.0 (a larger step would swing ever wider around it).
  const float drift = std::min(Rate * 10.0f, 1.0f);
  for (size_t i = 0; i < count; ++i) {
    const int32_t x = samples[i];
    int32_t v = static_cast<int32_t>(static_cast<float>(x) * Gain);
    const int32_t a = std::abs(v);
    if (std::abs(x) < Threshold) {
      if (QuietRun < INT32_MAX) ++QuietRun;
    } else {
      QuietRun = 0;
    }
    if (a < Ceiling) {
      Peak = std::max(Peak, a);
      if (Counter < INT32_MAX) ++Counter;
      if (Counter > Hold) {
        if (QuietRun > Hold) {
          Gain += (1.0f - Gain) * drift;
        } else {
          // A peak of 0 (a gain of 0, or a threshold of 0) counts as 1.
          Gain += ceiling / static_cast<float>(std::max(Peak, 1)) * Rate;
          Gain = std::min(Gain, kMaxGain);
          Peak = 0;
          Counter = 0;
        }
      }
    } else {
      v = std::clamp(v, -kMaxSample, kMaxSample);
      // One sample at most halves the gain, so that it never turns negative.
      Gain = std::max(Gain - static_cast<float>(a) / ceiling * Rate, Gain * 0.5f);
      Peak = 0;
      Counter = 0;
    }
    samples[i] = static_cast<int16_t>(v);
  }
}

}  // namespace kiv
