// Evaluating a layer's keys at a clock: the key in force, the progress
// towards the next key, the interpolation of each group of fields with its
// easing curve, and the group transform stack that passes a group-start
// layer's transform on to the layers after it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/uMisc_Color.h"
#include "foundation/uMisc_Curves.h"
#include "foundation/uMisc_Math.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

namespace {

// The four neighbouring keys of one field and the progress between A and B.
struct TSpan {
  const TABMPKey* P;
  const TABMPKey* A;
  const TABMPKey* B;
  const TABMPKey* N;
  float T;
};

// Value rule for the curves, modes 2 to 6.
[[gnu::noinline]] float CurvedValue(uint32_t Mode, float P, float A, float B, float N, float T, float C,
                                    bool Shake) {
  switch (Mode) {
    case 2:
      return CurveBSpline(P, A, B, N, T, C);
    case 3:
      return CurveEaseOut(A, B, T, C);
    case 4:
      return CurveEaseIn(A, B, T, C);
    case 5:
      return CurveHermite(P, A, B, N, T, 1.0f, 1.0f, C);
    default:
      if (!Shake) return CurveEaseOut(A, B, T, C);
      return CurveEaseOut(A, B, T, C) + (TableRandomFloat(40 * C) - 20 * C) * (1 - T);
  }
}

constexpr float Curve(uint8_t Percent) {
  return static_cast<float>(Percent) * 0.01f;
}

// For each curve byte: the curve amount, and the step of CurveLinearStep's
// straight line at that amount (a step of 1 or less is no step). Amounts
// are not negative, so converting to an integer truncates as std::trunc.
struct TCurveTable {
  float Amount[256] = {};
  double Step[256] = {};
  constexpr TCurveTable() {
    for (int i = 0; i < 256; ++i) {
      Amount[i] = Curve(static_cast<uint8_t>(i));
      Step[i] = 100 - static_cast<double>(static_cast<int64_t>(double(Amount[i]) * 100));
    }
  }
};
constexpr TCurveTable kCurves;

// The progress and curve amount of a group of fields, with what the
// straight line of CurveLinearStep takes from them alone worked out once
// for the group; the line itself is the same arithmetic, value for value.
struct TGroup {
  float T, C;
  double Progress, Rest, Step;
  TGroup(float Progress_, uint8_t CurveByte)
      : T(Progress_),
        C(kCurves.Amount[CurveByte]),
        Progress(Progress_),
        Rest(1 - double(Progress_)),
        Step(kCurves.Step[CurveByte]) {}
  // CurveLinearStep(A, B, T, C): a straight line, stepped when C is below 1.
  float Line(float A, float B) const {
    if (A == B) return A;
    const double s = A, v = s * Rest + double(B) * Progress;
    if (Step > 1) return static_cast<float>(s + std::trunc((v - s) / Step) * Step);
    return static_cast<float>(v);
  }
};

// Value rule; Mode is taken and 127 by the callers that mask it. A layer
// evaluates some twenty values, nearly all of them held or on a straight
// line, so those two are decided here in line and only the curves are
// called.
[[gnu::always_inline]] inline float ValueRule(uint32_t Mode, float P, float A, float B, float N,
                                              const TGroup& G, bool Shake) {
  if (Mode == 1) return G.Line(A, B);
  if (Mode >= 2 && Mode <= 6) return CurvedValue(Mode, P, A, B, N, G.T, G.C, Shake);
  return A;
}

// Byte rule: the whole mode byte, modes 1..6 as the value rule with shake,
// rounded half away from zero into 0..255.
// The values handed in are bytes, so a held value or a line between equal
// ends is the result as it is.
[[gnu::always_inline]] inline int32_t ByteRule(uint8_t Mode, float P, float A, float B, float N,
                                               const TGroup& G) {
  if (Mode == 0 || Mode > 6 || (Mode == 1 && A == B)) return static_cast<int32_t>(A);
  const float v = ValueRule(Mode, P, A, B, N, G, true);
  return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfAway(v), 0, 255));
}

// The value and byte rules for one field of the keys of a span, At reading
// it from a key. The keys around the two a value lies between are read only
// by the curves that use them, so that a layer on straight lines leaves
// them unread (and out of the cache).
constexpr bool ReadsOuterKeys(uint32_t Mode) {
  return Mode >= 2 && Mode <= 6;
}
// Reads one whole-number field of a key as a value.
template <typename T>
struct TFieldOf {
  T TABMPKey::*Field;
  [[gnu::always_inline]] float operator()(const TABMPKey& K) const { return static_cast<float>(K.*Field); }
};
template <typename At>
[[gnu::always_inline]] inline float SpanValue(uint32_t Mode, const TSpan& S, const TGroup& G, bool Shake,
                                              At at) {
  const bool outer = ReadsOuterKeys(Mode);
  return ValueRule(Mode, outer ? at(*S.P) : 0.0f, at(*S.A), at(*S.B), outer ? at(*S.N) : 0.0f, G, Shake);
}
template <typename At>
[[gnu::always_inline]] inline int32_t SpanByte(uint8_t Mode, const TSpan& S, const TGroup& G, At at) {
  const bool outer = ReadsOuterKeys(Mode);
  return ByteRule(Mode, outer ? at(*S.P) : 0.0f, at(*S.A), at(*S.B), outer ? at(*S.N) : 0.0f, G);
}

[[gnu::noinline]] uint32_t ColourCurve(uint8_t Mode, uint32_t P, uint32_t A, uint32_t B, uint32_t N,
                                       const TGroup& G) {
  switch (Mode) {
    case 2:
    case 5: {
      uint32_t out = 0;
      for (int shift = 16; shift >= 0; shift -= 8) {
        auto at = [shift](uint32_t V) { return static_cast<float>((V >> shift) & 0xFF); };
        out |= static_cast<uint32_t>(ByteRule(Mode, at(P), at(A), at(B), at(N), G)) << shift;
      }
      return out;
    }
    default:  // 3 and 4 (ColourRule takes the straight line itself)
      return LerpArgb(A, B, ByteRule(Mode, 0, 0, 255, 255, G));
  }
}

[[gnu::always_inline]] inline uint32_t ColourRule(uint8_t Mode, const TSpan& S, const TGroup& G,
                                                  uint32_t TABMPKey::*Field) {
  const uint32_t a = S.A->*Field;
  if (Mode < 1 || Mode > 5) return a;
  const uint32_t b = S.B->*Field;
  // Every channel of equal colours stays as it is at any weight of the
  // straight line.
  if (Mode == 1) return a == b ? a : LerpArgb(a, b, static_cast<int32_t>(std::nearbyint(G.T * 255.0f)));
  // Only the spline curves read the outer keys.
  const bool outer = Mode == 2 || Mode == 5;
  return ColourCurve(Mode, outer ? S.P->*Field : 0, a, b, outer ? S.N->*Field : 0, G);
}

// A whole-number channel (frame time, second integer): the value rule with
// shake, rounded half away from zero and kept within 32 bits.
[[gnu::always_inline]] inline int32_t IntegerRule(const TSpan& S, const TGroup& G, int32_t TABMPKey::*Field) {
  const float v = SpanValue(S.A->FrameMode & 127, S, G, true, TFieldOf<int32_t>{Field});
  return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfAway(v), INT32_MIN, INT32_MAX));
}

bool KindHasScale(uint8_t Kind) {
  return Kind == 4 || (Kind >= 7 && Kind <= 11);
}

// Combines State with the entry E as the group step does.
void Combine(TABMPLayerState& State, const TABMPLayerState& E) {
  State.X += E.X;
  State.Y += E.Y;
  State.Depth += E.Depth;
  State.Angle += E.Angle;
  State.Source1[0] += E.Source1[0];
  State.Source1[1] += E.Source1[1];
  State.AddColor = AddArgbSaturated(State.AddColor, E.AddColor);
  State.MulColor = MultiplyArgb(State.MulColor, E.MulColor);
  State.Opacity =
      static_cast<int32_t>(static_cast<uint32_t>(State.Opacity) * static_cast<uint32_t>(E.Opacity) / 255);
}

}  // namespace

int32_t TAnimationBMP::FindKeyAt(const TABMPLayer10& Layer, float Clock) {
  return Layer.Keys.AtOrBelow(RoundHalfAway(Clock));
}

void TAnimationBMP::EvaluateLayer(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock) {
  EvaluateLayer(Layer, State, Clock, FindKeyAt(Layer, Clock));
}

namespace {

// The evaluation itself. HitArea: for a plain layer (no group) whose key
// in force is a hit area, the colours, opacity, mix, second source
// rectangle, frame time and second integer, which a hit area does not use,
// are held at that key instead of interpolated, except for a group whose
// curve draws random numbers (mode 6), which is evaluated as usual so that
// every later draw stays the same.
// The clock quantised to whole microseconds, so that 999.9996 ms reaches a
// key at 1000 ms.
float Quantised(float Clock) {
  return static_cast<float>(static_cast<double>(RoundHalfAway(Clock * 1000.0f)) / 1000.0);
}

// The key evaluated at the quantised clock T: the key found at Clock serves
// unless the quantising moved the clock into another whole ms.
int32_t KeyAtQuantised(const TABMPLayer10& Layer, float Clock, float T, int32_t KeyAtClock) {
  const int64_t ms = RoundHalfAway(T);
  return ms == RoundHalfAway(Clock) ? KeyAtClock : Layer.Keys.AtOrBelow(ms);
}

template <bool HitArea>
void Evaluate(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock, int32_t KeyAtClock) {
  const float t = Quantised(Clock);
  const int32_t k = KeyAtQuantised(Layer, Clock, t, KeyAtClock);
  if (k < 0) {
    State = TABMPLayerState();
    return;
  }
  // Below, every field of State is set, none cleared first: clearing the
  // whole record cost as much as a group of fields.
  std::fill(std::begin(State.Unused), std::end(State.Unused), 0.0f);
  const int32_t last = Layer.KeyCount() - 1;
  const auto& keys = Layer.Keys;
  TSpan s{&keys[std::max(k - 1, 0)], &keys[k], &keys[std::min(k + 1, last)], &keys[std::min(k + 2, last)], 0};
  const TABMPKey& a = *s.A;
  if (s.B->Time != a.Time) {
    const double progress = (static_cast<double>(t) - a.Time) / (static_cast<double>(s.B->Time) - a.Time);
    s.T = progress < 0 || std::isnan(progress) ? 0.0f : progress >= 1 ? 1.0f : static_cast<float>(progress);
  }
  const float T = s.T;
  const bool hitOnly = HitArea && a.Kind == 6 && Layer.GroupMode == 0;

  State.Kind = a.Kind;
  State.Blend = a.Blend;
  const uint8_t blend = a.Blend & 127;
  State.BlendMode = blend >= 2 && blend <= 8 ? static_cast<uint8_t>(blend + 1) : 2;
  State.SourceAnchor = a.SourceAnchor;
  State.QuadAnchor = a.QuadAnchor;
  State.Action = a.Action;
  std::copy(std::begin(a.Arguments), std::end(a.Arguments), State.Arguments);
  State.RuleParameter = a.RuleParameter;

  const TGroup image(T, a.ImageCurve);
  auto byteField = [&](uint8_t TABMPKey::*Field, uint8_t Mode, const TGroup& G)
      __attribute__((always_inline)) {
    return SpanByte(Mode, s, G, TFieldOf<uint8_t>{Field});
  };
  State.Image1 = byteField(&TABMPKey::Image1, a.ImageMode, image);
  State.Image2 = byteField(&TABMPKey::Image2, a.ImageMode, image);

  if (hitOnly && a.ColorMode != 6) {
    State.AddColor = a.AddColor;
    State.MulColor = a.MulColor;
    State.Opacity = a.Opacity;
    State.Mix = a.Mix;
  } else {
    const TGroup colour(T, a.ColorCurve);
    State.AddColor = ColourRule(a.ColorMode, s, colour, &TABMPKey::AddColor);
    State.MulColor = ColourRule(a.ColorMode, s, colour, &TABMPKey::MulColor);
    State.Opacity = byteField(&TABMPKey::Opacity, a.ColorMode, colour);
    State.Mix = byteField(&TABMPKey::Mix, a.ColorMode, colour);
  }

  const uint32_t geometryMode = a.GeometryMode & 127;
  const TGroup geometry(T, a.GeometryCurve);
  // Unit: 0 as stored, 1 percent to a factor, 2 degrees to turns.
  // The outer keys are converted only for the curves that read them.
  auto geometryField = [&](int16_t TABMPKey::*Field, int Unit, bool Shake) __attribute__((always_inline)) {
    auto value = [Unit](float V) { return Unit == 1 ? V * 0.01f : Unit == 2 ? V / 360.0f : V; };
    if (geometryMode == 1) return geometry.Line(value(a.*Field), value(s.B->*Field));
    if (geometryMode < 2 || geometryMode > 6) return value(a.*Field);
    return CurvedValue(geometryMode, value(s.P->*Field), value(a.*Field), value(s.B->*Field),
                       value(s.N->*Field), geometry.T, geometry.C, Shake);
  };
  State.X = geometryField(&TABMPKey::X, 0, true);
  State.Y = geometryField(&TABMPKey::Y, 0, true);
  if (KindHasScale(a.Kind)) {
    State.Width = geometryField(&TABMPKey::Width, 1, false);
    State.Height = geometryField(&TABMPKey::Height, 1, false);
  } else {
    State.Width = geometryField(&TABMPKey::Width, 0, true);
    State.Height = geometryField(&TABMPKey::Height, 0, true);
  }
  State.Depth = geometryField(&TABMPKey::Depth, 0, false);
  State.Angle = geometryField(&TABMPKey::Angle, 2, false);

  const uint32_t sourceMode = a.SourceMode & 127;
  const TGroup source(T, a.SourceCurve);
  const bool bothSources = !hitOnly || sourceMode == 6;
  for (int i = 0; i < 4; ++i) {
    State.Source1[i] = SpanValue(sourceMode, s, source, true,
                                 [i](const TABMPKey& K) { return static_cast<float>(K.Source1[i]); });
    State.Source2[i] = bothSources
                           ? SpanValue(sourceMode, s, source, true,
                                       [i](const TABMPKey& K) { return static_cast<float>(K.Source2[i]); })
                           : a.Source2[i];
  }

  if (hitOnly && (a.FrameMode & 127) != 6) {
    State.FrameTime = a.FrameTime;
    State.Value2 = a.Value2;
  } else {
    const TGroup frame(T, a.FrameCurve);
    State.FrameTime = IntegerRule(s, frame, &TABMPKey::FrameTime);
    State.Value2 = IntegerRule(s, frame, &TABMPKey::Value2);
  }
}

}  // namespace

int32_t TAnimationBMP::EvaluatedKey(const TABMPLayer10& Layer, float Clock, int32_t KeyAtClock) {
  return KeyAtQuantised(Layer, Clock, Quantised(Clock), KeyAtClock);
}

void TAnimationBMP::EvaluateLayer(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock,
                                  int32_t KeyAtClock) {
  Evaluate<false>(Layer, State, Clock, KeyAtClock);
}

void TAnimationBMP::EvaluateHitArea(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock,
                                    int32_t KeyAtClock) {
  Evaluate<true>(Layer, State, Clock, KeyAtClock);
}

void TAnimationBMP::FillSourceRectangles(TABMPLayerState& State) const {
  const uint8_t kind = State.Kind;
  if (kind == 0 || kind == 1 || kind == 5 || kind == 6 || kind == 7) return;
  auto fill = [this](float* Rect, int32_t Image) {
    if (Rect[0] != 0 || Rect[1] != 0 || Rect[2] != 0 || Rect[3] != 0) return;
    if (Image < 0 || Image >= images_->Count()) return;
    const TABMPImageData10& entry = *images_->Entries[Image];
    if (MessageSurfaceEnabled && MessageImage && IsMesSurfaceName(entry.RecordName)) {
      Rect[2] = static_cast<float>(MessageImage->Width());
      Rect[3] = static_cast<float>(MessageImage->Height());
      return;
    }
    Rect[2] = static_cast<float>(entry.Width());
    Rect[3] = static_cast<float>(entry.Height());
  };
  fill(State.Source1, State.Image1);
  fill(State.Source2, State.Image2);
}

void TKeyStack::Push(const TABMPLayerState& State) {
  if (count_ >= kMaxDepth) return;
  TABMPLayerState& entry = entries_[count_];
  entry = State;
  if (count_ > 0) {
    const TABMPLayerState& top = entries_[count_ - 1];
    Combine(entry, top);
    entry.Width += top.X;
    entry.Height += top.Y;
  }
  ++count_;
}

void TKeyStack::ApplyTop(TABMPLayerState& State) const {
  if (count_ > 0) Combine(State, entries_[count_ - 1]);
}

}  // namespace kiv
