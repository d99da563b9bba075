#include "sound/OggEffects.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

}  // namespace

// Eight floats, one from each of eight transforms running side by side.
// Every operation on them is the same operation on each lane, so a lane
// computes exactly what one transform at a time computes.
typedef float TLanes __attribute__((vector_size(32)));
// Every function that takes or gives lane vectors is inlined into its
// caller, so none passes them by value across a call: the warning that the
// baseline and AVX calling conventions differ for them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
constexpr int kLanes = 8;

typedef int32_t TLaneInts __attribute__((vector_size(32)));
typedef int32_t THalfInts __attribute__((vector_size(16)));
typedef int16_t TLaneShorts __attribute__((vector_size(16)));
typedef int16_t TFrameShorts __attribute__((vector_size(32)));

struct TEqualizerLanes {
  TLanes re[kFftPoints];  // analysis in place, input bit-reversed
  TLanes im[kFftPoints];
  TLanes re2[kFftPoints];  // synthesis in place, input bit-reversed
  TLanes im2[kFftPoints];
  TLanes gains[kFftPoints];  // each step's bin gains
  // Each step's input (history, frames, look-ahead) and bin gains, a row a
  // lane, before they are turned into lanes.
  alignas(32) float inLeft[kLanes][kFftPoints];
  alignas(32) float inRight[kLanes][kFftPoints];
  alignas(32) float binGains[kLanes][kFftPoints];
  // Each step's output frames, a row a lane: 128 of a full step, up to 191
  // of a last, shorter one.
  alignas(32) int16_t out[kLanes][kStepFrames * 2];
};

namespace {

#define KIV_LANES_INLINE inline __attribute__((always_inline))

// One butterfly of TFFT::Transform on every lane, its operations in the
// same order.
KIV_LANES_INLINE void Butterfly(TLanes& re1, TLanes& im1, TLanes& re2, TLanes& im2, float c, float s) {
  const TLanes dx = s * im2 + c * re2;
  const TLanes dy = c * im2 - s * re2;
  re2 = re1 - dx;
  re1 = re1 + dx;
  im2 = im1 - dy;
  im1 = im1 + dy;
}

// The butterflies of TFFT::Transform on every lane, bit reversal left to
// the caller: the same operations on the same values. Two stages at a time
// in registers: the four points that two stages combine are loaded once.
KIV_LANES_INLINE void TransformLanes(TLanes* re, TLanes* im, const TFFT& fft, bool analysis) {
  const int n = fft.Size();
  const float sign = analysis ? -1.0f : 1.0f;
  const float* cosines = fft.StageCosines().data();
  const float* sines = fft.StageSines().data();
  // The first stage's one twiddle is cos 1, sin 0: each butterfly adds and
  // subtracts its pair. The second stage follows in registers.
  {
    const float c0 = cosines[1], s0 = sign * sines[1];
    const float c1 = cosines[2], s1 = sign * sines[2];
    for (int i = 0; i < n; i += 4) {
      TLanes r0 = re[i], r1 = re[i + 1], r2 = re[i + 2], r3 = re[i + 3];
      TLanes i0 = im[i], i1 = im[i + 1], i2 = im[i + 2], i3 = im[i + 3];
      TLanes dx = r1, dy = i1;
      r1 = r0 - dx;
      r0 = r0 + dx;
      i1 = i0 - dy;
      i0 = i0 + dy;
      dx = r3;
      dy = i3;
      r3 = r2 - dx;
      r2 = r2 + dx;
      i3 = i2 - dy;
      i2 = i2 + dy;
      Butterfly(r0, i0, r2, i2, c0, s0);
      Butterfly(r1, i1, r3, i3, c1, s1);
      re[i] = r0, re[i + 1] = r1, re[i + 2] = r2, re[i + 3] = r3;
      im[i] = i0, im[i + 1] = i1, im[i + 2] = i2, im[i + 3] = i3;
    }
  }
  int k = 4;
  for (; 2 * k < n; k *= 4) {
    // Stage k, then stage 2k, on the points a, a + k, a + 2k, a + 3k.
    const float* cos1 = cosines + (k - 1);
    const float* sin1 = sines + (k - 1);
    const float* cos2 = cosines + (2 * k - 1);
    const float* sin2 = sines + (2 * k - 1);
    for (int start = 0; start < n; start += 4 * k) {
      for (int j = 0; j < k; ++j) {
        const int a = start + j;
        TLanes r0 = re[a], r1 = re[a + k], r2 = re[a + 2 * k], r3 = re[a + 3 * k];
        TLanes i0 = im[a], i1 = im[a + k], i2 = im[a + 2 * k], i3 = im[a + 3 * k];
        const float c = cos1[j], s = sign * sin1[j];
        Butterfly(r0, i0, r1, i1, c, s);
        Butterfly(r2, i2, r3, i3, c, s);
        Butterfly(r0, i0, r2, i2, cos2[j], sign * sin2[j]);
        Butterfly(r1, i1, r3, i3, cos2[j + k], sign * sin2[j + k]);
        re[a] = r0, re[a + k] = r1, re[a + 2 * k] = r2, re[a + 3 * k] = r3;
        im[a] = i0, im[a + k] = i1, im[a + 2 * k] = i2, im[a + 3 * k] = i3;
      }
    }
  }
  if (k < n) {
    // An odd stage left over.
    for (int j = 0; j < k; ++j) {
      const float c = cosines[k - 1 + j], s = sign * sines[k - 1 + j];
      for (int start = 0; start < n; start += 2 * k)
        Butterfly(re[start + j], im[start + j], re[start + j + k], im[start + j + k], c, s);
    }
  }
}

// Rows 0..7 of eight values become columns.
template <typename V>
KIV_LANES_INLINE void Transpose(V* r) {
  V t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    r[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

KIV_LANES_INLINE TLanes LoadRow(const float* p) {
  TLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The rows of input, windowed, into lanes in bit-reversed order; the rows
// of gains into lanes.
KIV_LANES_INLINE void LoadLanes(TEqualizerLanes& w, const TFFT& fft) {
  const int32_t* reverse = fft.BitReverse().data();
  const float* window = fft.Window().data();
  for (int p = 0; p < kFftPoints; p += kLanes) {
    const TLanes win = LoadRow(window + p);
    TLanes left[kLanes], right[kLanes], gains[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      left[lane] = LoadRow(w.inLeft[lane] + p) * win;
      right[lane] = LoadRow(w.inRight[lane] + p) * win;
      gains[lane] = LoadRow(w.binGains[lane] + p);
    }
    Transpose(left);
    Transpose(right);
    Transpose(gains);
    for (int i = 0; i < kLanes; ++i) {
      w.re[reverse[p + i]] = left[i];
      w.im[reverse[p + i]] = right[i];
      w.gains[p + i] = gains[i];
    }
  }
}

// Limited to -32767..32767 as std::min(std::max(X, -32767), 32767).
KIV_LANES_INLINE TLanes Clamped(const TLanes& x) {
  const TLanes low = TLanes{} - 32767.0f;
  const TLanes high = TLanes{} + 32767.0f;
  const TLanes raised = x < low ? low : x;
  return high < raised ? high : raised;
}

// Half away from zero, as a double: the whole part of the magnitude, one
// more where its fraction is a half or more (both exact in float), with the
// sign put back.
KIV_LANES_INLINE TLaneInts Rounded(const TLanes& x) {
  const TLanes magnitude = x < 0 ? -x : x;
  const TLaneInts whole = __builtin_convertvector(magnitude, TLaneInts);
  const TLanes fraction = magnitude - __builtin_convertvector(whole, TLanes);
  const TLaneInts rounded = whole - (fraction >= 0.5f);  // a true lane is -1
  return x < 0 ? -rounded : rounded;
}

// The first Frames output frames of every lane (a multiple of 8, at most
// 192), inverse windowed, limited and rounded, into rows of interleaved
// 16-bit frames.
KIV_LANES_INLINE void StoreLanes(TEqualizerLanes& w, const TFFT& fft, int frames) {
  const float* inverseWindow = fft.InverseWindow().data();
  for (int i = 0; i < frames; i += kLanes) {
    TLaneInts left[kLanes], right[kLanes];
    for (int k = 0; k < kLanes; ++k) {
      const int p = TEqualizer::kHistory + i + k;
      left[k] = Rounded(Clamped(w.re2[p] * inverseWindow[p]));
      right[k] = Rounded(Clamped(w.im2[p] * inverseWindow[p]));
    }
    Transpose(left);
    Transpose(right);
    for (int lane = 0; lane < kLanes; ++lane) {
      const TLaneShorts l = __builtin_convertvector(left[lane], TLaneShorts);
      const TLaneShorts r = __builtin_convertvector(right[lane], TLaneShorts);
      const TFrameShorts frames =
          __builtin_shufflevector(l, r, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
      std::memcpy(w.out[lane] + 2 * i, &frames, sizeof frames);
    }
  }
}

// Analysis, the 1/N scale and the bin gains, bit reversal into the second
// pair of arrays, synthesis: the equaliser's filter on every lane.
KIV_LANES_INLINE void FilterLanes(TEqualizerLanes& w, const TFFT& fft, int frames) {
  const int n = fft.Size();
  LoadLanes(w, fft);
  TransformLanes(w.re, w.im, fft, true);
  // A power of two: multiplying by its inverse is exactly dividing by it.
  const float scale = 1.0f / static_cast<float>(n);
  const int32_t* reverse = fft.BitReverse().data();
  for (int j = 0; j < n; ++j) {
    const int r = reverse[j];
    w.re2[r] = w.re[j] * scale * w.gains[j];
    w.im2[r] = w.im[j] * scale * w.gains[j];
  }
  TransformLanes(w.re2, w.im2, fft, false);
  StoreLanes(w, fft, frames);
}

// The same code with the processor's AVX2 instructions, reached only
// where it has them.
#if defined(__x86_64__)
#define KIV_WIDE __attribute__((target("avx2")))
#else
#define KIV_WIDE
#endif

KIV_WIDE void FilterLanesWide(TEqualizerLanes& w, const TFFT& fft, int frames) {
  FilterLanes(w, fft, frames);
}

void FilterLanesBaseline(TEqualizerLanes& w, const TFFT& fft, int frames) {
  FilterLanes(w, fft, frames);
}

bool HaveAVX2() {
#if defined(__x86_64__)
  // The feature data may be asked for before static constructors ran.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

std::atomic<bool> wideEffects{HaveAVX2()};

}  // namespace

TEqualizer::TEqualizer() : fft_(kFftPoints) {
  current_.fill(1.0f);
  target_.fill(1.0f);
  step_.fill(0.0f);
  binGains_.fill(1.0f);
  ClearHistory();
}

TEqualizer::~TEqualizer() = default;

void TEqualizer::ClearHistory() {
  historyLeft_.fill(0.0f);
  historyRight_.fill(0.0f);
}

void TEqualizer::SetBandLocked(int32_t band, float gain, float fadeSeconds) {
  bandsMoved_ = true;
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

void TEqualizer::GetBandGains(std::array<float, kBands>& gains) const {
  std::lock_guard guard(lock_);
  gains = current_;
}

void TEqualizer::SetBandGainsNow(const std::array<float, kBands>& gains) {
  std::lock_guard guard(lock_);
  for (int32_t band = 0; band < kBands; ++band) SetBandLocked(band, gains[size_t(band)], 0.0f);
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
  // The gains depend on the points alone; the same points again (compared
  // bit for bit) give the gains kept from the last time.
  const size_t bytes = sizeof(float) * size_t(count);
  const bool same = count == curveCount_ && std::memcmp(points, curvePoints_.data(), bytes) == 0;
  if (!same) {
    for (int b = 0; b < kBands; ++b) {
      const float x = static_cast<float>(b * (count - 1)) / 255.0f;
      curveGains_[b] = std::max(0.0f, CurveValue(points, count, x));
    }
    curveCount_ = count <= int32_t(curvePoints_.size()) ? count : 0;
    if (curveCount_ > 0) std::memcpy(curvePoints_.data(), points, bytes);
  }
  std::lock_guard guard(lock_);
  for (int b = 0; b < kBands; ++b) SetBandLocked(b, curveGains_[b], fadeSeconds);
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
  if (!bandsMoved_) return;
  const float n = static_cast<float>(frames);
  bool moving = false;
  for (int b = 0; b < kBands; ++b) {
    if (step_[b] == 0.0f) continue;
    const float move = n * step_[b];
    if (std::fabs(current_[b] - target_[b]) < std::fabs(move)) {
      current_[b] = target_[b];
      step_[b] = 0.0f;
    } else {
      current_[b] += move;
      moving = true;
    }
  }
  bandsMoved_ = moving;
  // Bin j (0..127) follows band 2j, bin 255 - j band 2j + 1.
  for (int j = 0; j < kBands / 2; ++j) {
    binGains_[j] = current_[2 * j];
    binGains_[kFftPoints - 1 - j] = current_[2 * j + 1];
  }
}

void TEqualizer::LoadLane(const int16_t* in, int32_t m, int lane) {
  TEqualizerLanes& w = *lanes_;
  float* re = w.inLeft[lane];
  float* im = w.inRight[lane];
  std::memcpy(re, historyLeft_.data(), sizeof historyLeft_);
  std::memcpy(im, historyRight_.data(), sizeof historyRight_);
  int i = 0;
  for (; i + kLanes <= m; i += kLanes) {
    // Eight frames split into their channels.
    TFrameShorts frames;
    std::memcpy(&frames, in + 2 * i, sizeof frames);
    const TLanes left =
        __builtin_convertvector(__builtin_shufflevector(frames, frames, 0, 2, 4, 6, 8, 10, 12, 14), TLanes);
    const TLanes right =
        __builtin_convertvector(__builtin_shufflevector(frames, frames, 1, 3, 5, 7, 9, 11, 13, 15), TLanes);
    std::memcpy(re + kHistory + i, &left, sizeof left);
    std::memcpy(im + kHistory + i, &right, sizeof right);
  }
  for (; i < m; ++i) {
    re[kHistory + i] = in[2 * i];
    im[kHistory + i] = in[2 * i + 1];
  }
  for (i = kHistory + m; i < kFftPoints; ++i) {
    re[i] = re[kHistory + m - 1];
    im[i] = im[kHistory + m - 1];
  }
  const int from = m < kStepFrames ? m : kOutputFrames;
  std::memcpy(historyLeft_.data(), re + from, sizeof historyLeft_);
  std::memcpy(historyRight_.data(), im + from, sizeof historyRight_);
  std::memcpy(w.binGains[lane], binGains_.data(), sizeof w.binGains[lane]);
}

void TEqualizer::FilterBlock(int16_t* samples, size_t bytes) {
  const int64_t frames = static_cast<int64_t>(bytes / 4);
  // Made on first use: most channels never filter.
  if (!lanes_) lanes_ = std::make_unique<TEqualizerLanes>();
  TEqualizerLanes& w = *lanes_;
  int64_t position = 0;
  bool last = false;
  while (!last && position < frames) {
    // Up to eight steps, each read before any is written: a step's
    // look-ahead is the next step's input.
    int64_t at[kLanes];
    int32_t written[kLanes];
    int lanes = 0;
    while (lanes < kLanes && position < frames) {
      const int32_t m = static_cast<int32_t>(std::min<int64_t>(frames - position, kStepFrames));
      // A full step writes 128 frames; the fade follows the frames written,
      // so that it takes the time it was given.
      written[lanes] = m == kStepFrames ? kOutputFrames : m;
      MoveBands(written[lanes]);
      LoadLane(samples + position * 2, m, lanes);
      at[lanes] = position;
      position += written[lanes];
      ++lanes;
      if (m < kStepFrames) {
        last = true;
        break;
      }
    }
    // Lanes left over carry silence.
    for (int lane = lanes; lane < kLanes; ++lane) {
      std::fill(std::begin(w.inLeft[lane]), std::end(w.inLeft[lane]), 0.0f);
      std::fill(std::begin(w.inRight[lane]), std::end(w.inRight[lane]), 0.0f);
      std::fill(std::begin(w.binGains[lane]), std::end(w.binGains[lane]), 0.0f);
    }
    const int outFrames = (*std::max_element(written, written + lanes) + kLanes - 1) / kLanes * kLanes;
    if (wideEffects.load(std::memory_order_relaxed))
      FilterLanesWide(w, fft_, outFrames);
    else
      FilterLanesBaseline(w, fft_, outFrames);
    for (int lane = 0; lane < lanes; ++lane)
      std::memcpy(samples + at[lane] * 2, w.out[lane], static_cast<size_t>(written[lane]) * 4);
  }
}

void UseBaselineEffects(bool baseline) {
  wideEffects.store(!baseline && HaveAVX2(), std::memory_order_relaxed);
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

namespace {

// One sample through the gain control.
KIV_LANES_INLINE void LevelSample(TAGC& agc, int16_t& sample, float ceiling, float drift) {
  const int32_t x = sample;
  int32_t v = static_cast<int32_t>(static_cast<float>(x) * agc.Gain);
  const int32_t a = std::abs(v);
  if (std::abs(x) < agc.Threshold) {
    if (agc.QuietRun < INT32_MAX) ++agc.QuietRun;
  } else {
    agc.QuietRun = 0;
  }
  if (a < agc.Ceiling) {
    agc.Peak = std::max(agc.Peak, a);
    if (agc.Counter < INT32_MAX) ++agc.Counter;
    if (agc.Counter > agc.Hold) {
      if (agc.QuietRun > agc.Hold) {
        agc.Gain += (1.0f - agc.Gain) * drift;
      } else {
        // A peak of 0 (a gain of 0, or a threshold of 0) counts as 1.
        agc.Gain += ceiling / static_cast<float>(std::max(agc.Peak, 1)) * agc.Rate;
        agc.Gain = std::min(agc.Gain, TAGC::kMaxGain);
        agc.Peak = 0;
        agc.Counter = 0;
      }
    }
  } else {
    v = std::clamp(v, -TAGC::kMaxSample, TAGC::kMaxSample);
    // One sample at most halves the gain, so that it never turns negative.
    agc.Gain = std::max(agc.Gain - static_cast<float>(a) / ceiling * agc.Rate, agc.Gain * 0.5f);
    agc.Peak = 0;
    agc.Counter = 0;
  }
  sample = static_cast<int16_t>(v);
}

// The largest of eight lanes.
KIV_LANES_INLINE int32_t MaxLane(const TLaneInts& v) {
  const THalfInts h = __builtin_shufflevector(v, v, 0, 1, 2, 3);
  const THalfInts g = __builtin_shufflevector(v, v, 4, 5, 6, 7);
  const THalfInts m = h > g ? h : g;
  return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// Eight samples at a time while the gain cannot change: no sample reaches
// the ceiling and the measuring interval does not end within them. Then
// the gain, the peak and the counters come out as one sample at a time
// leaves them; any other eight go one at a time.
KIV_LANES_INLINE void LevelSamples(TAGC& agc, int16_t* samples, size_t count) {
  const float ceiling = static_cast<float>(agc.Ceiling);
  // The drift toward 1.0 in silence goes at ten times the rate, but never
  // past 1.0 (a larger step would swing ever wider around it).
  const float drift = std::min(agc.Rate * 10.0f, 1.0f);
  const TLaneInts lanes = {0, 1, 2, 3, 4, 5, 6, 7};
  size_t i = 0;
  while (i < count) {
    const size_t n = std::min<size_t>(count - i, kLanes);
    if (n == kLanes && static_cast<int64_t>(agc.Counter) + kLanes <= agc.Hold) {
      TLaneShorts raw;
      std::memcpy(&raw, samples + i, sizeof raw);
      const TLaneInts x = __builtin_convertvector(raw, TLaneInts);
      const TLaneInts v = __builtin_convertvector(__builtin_convertvector(x, TLanes) * agc.Gain, TLaneInts);
      const TLaneInts a = v < 0 ? -v : v;
      if (MaxLane(a >= agc.Ceiling ? 1 : 0) == 0) {
        agc.Peak = std::max(agc.Peak, MaxLane(a));
        agc.Counter += kLanes;
        const TLaneInts magnitude = x < 0 ? -x : x;
        const int32_t lastLoud = MaxLane(magnitude >= agc.Threshold ? lanes : -1);
        agc.QuietRun = lastLoud < 0 ? static_cast<int32_t>(std::min<int64_t>(
                                          static_cast<int64_t>(agc.QuietRun) + kLanes, INT32_MAX))
                                    : kLanes - 1 - lastLoud;
        const TLaneShorts out = __builtin_convertvector(v, TLaneShorts);
        std::memcpy(samples + i, &out, sizeof out);
        i += kLanes;
        continue;
      }
    }
    for (size_t end = i + n; i < end; ++i) LevelSample(agc, samples[i], ceiling, drift);
  }
}

KIV_WIDE void LevelSamplesWide(TAGC& agc, int16_t* samples, size_t count) {
  LevelSamples(agc, samples, count);
}

void LevelSamplesBaseline(TAGC& agc, int16_t* samples, size_t count) {
  LevelSamples(agc, samples, count);
}

}  // namespace

void TAGC::Process(int16_t* samples, size_t bytes) {
  if (!IsActive()) return;
  if (wideEffects.load(std::memory_order_relaxed))
    LevelSamplesWide(*this, samples, bytes / 2);
  else
    LevelSamplesBaseline(*this, samples, bytes / 2);
}

}  // namespace kiv
