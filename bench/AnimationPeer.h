// The animation benchmarks' peer: a layer's keys evaluated and drawn the way
// a plain program would do the same work. The key by binary search; every
// field the player evaluates interpolated with the same easing curves
// (foundation's) as its key's mode asks, bytes and colour channels rounded;
// a solid quad placed with its anchor, turned and scaled as the player
// places it. None of the player's shortcuts (held fields, straight lines
// decided in line, the keys of the last step kept).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/uMisc_Curves.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"

namespace kiv::bench {

struct TPeerLayerState {
  uint8_t Kind;
  float X, Y, Width, Height, Depth, Angle;
  float Source1[4], Source2[4];
  int32_t Opacity, Mix, Image1, Image2, FrameTime, Value2;
  uint32_t MulColor, AddColor;
};

inline float PeerCurve(uint32_t Mode, float P, float A, float B, float N, float T, float C) {
  switch (Mode) {
    case 1:
      return CurveLinearStep(A, B, T, C);
    case 2:
      return CurveBSpline(P, A, B, N, T, C);
    case 3:
    case 6:
      return CurveEaseOut(A, B, T, C);
    case 4:
      return CurveEaseIn(A, B, T, C);
    case 5:
      return CurveHermite(P, A, B, N, T, 1.0f, 1.0f, C);
    default:
      return A;
  }
}

inline int32_t PeerByte(float V) {
  return static_cast<int32_t>(std::clamp(std::round(V), 0.0f, 255.0f));
}

inline void PeerEvaluate(const TABMPLayer10& Layer, float Clock, TPeerLayerState& S) {
  const auto& keys = Layer.Keys;
  const auto it = std::upper_bound(keys.begin(), keys.end(), Clock,
                                   [](float C, const TABMPKey& K) { return C < static_cast<float>(K.Time); });
  const size_t k = it == keys.begin() ? 0 : static_cast<size_t>(it - keys.begin()) - 1;
  const size_t last = keys.size() - 1;
  const TABMPKey& p = keys[k > 0 ? k - 1 : 0];
  const TABMPKey& a = keys[k];
  const TABMPKey& b = keys[std::min(k + 1, last)];
  const TABMPKey& n = keys[std::min(k + 2, last)];
  const float t = b.Time != a.Time ? std::clamp((Clock - a.Time) / float(b.Time - a.Time), 0.0f, 1.0f) : 0.0f;
  auto curve = [t](uint8_t Mode, uint8_t Percent) {
    const float c = Percent * 0.01f;
    return [Mode = Mode & 127u, t, c](float P, float A, float B, float N) { return PeerCurve(Mode, P, A, B, N, t, c); };
  };
  S.Kind = a.Kind;

  const auto geometry = curve(a.GeometryMode, a.GeometryCurve);
  S.X = geometry(p.X, a.X, b.X, n.X);
  S.Y = geometry(p.Y, a.Y, b.Y, n.Y);
  S.Width = geometry(p.Width, a.Width, b.Width, n.Width);
  S.Height = geometry(p.Height, a.Height, b.Height, n.Height);
  S.Depth = geometry(p.Depth, a.Depth, b.Depth, n.Depth);
  S.Angle = geometry(p.Angle / 360.0f, a.Angle / 360.0f, b.Angle / 360.0f, n.Angle / 360.0f);

  const auto colour = curve(a.ColorMode, a.ColorCurve);
  S.Opacity = PeerByte(colour(p.Opacity, a.Opacity, b.Opacity, n.Opacity));
  S.Mix = PeerByte(colour(p.Mix, a.Mix, b.Mix, n.Mix));
  auto argb = [&colour](uint32_t P, uint32_t A, uint32_t B, uint32_t N) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      auto at = [shift](uint32_t V) { return static_cast<float>((V >> shift) & 0xFF); };
      out |= uint32_t(PeerByte(colour(at(P), at(A), at(B), at(N)))) << shift;
    }
    return out;
  };
  S.MulColor = argb(p.MulColor, a.MulColor, b.MulColor, n.MulColor);
  S.AddColor = argb(p.AddColor, a.AddColor, b.AddColor, n.AddColor);

  const auto image = curve(a.ImageMode, a.ImageCurve);
  S.Image1 = PeerByte(image(p.Image1, a.Image1, b.Image1, n.Image1));
  S.Image2 = PeerByte(image(p.Image2, a.Image2, b.Image2, n.Image2));

  const auto source = curve(a.SourceMode, a.SourceCurve);
  for (int i = 0; i < 4; ++i) {
    S.Source1[i] = source(p.Source1[i], a.Source1[i], b.Source1[i], n.Source1[i]);
    S.Source2[i] = source(p.Source2[i], a.Source2[i], b.Source2[i], n.Source2[i]);
  }

  const auto frame = curve(a.FrameMode, a.FrameCurve);
  S.FrameTime = static_cast<int32_t>(std::lround(frame(float(p.FrameTime), float(a.FrameTime),
                                                       float(b.FrameTime), float(n.FrameTime))));
  S.Value2 = static_cast<int32_t>(
      std::lround(frame(float(p.Value2), float(a.Value2), float(b.Value2), float(n.Value2))));
}

// A solid quad of the state's size, anchored at its top-left corner, turned
// by its angle about that corner and placed at X, Y plus the state's
// position, queued as the player queues a solid layer.
inline void PeerDrawSolid(TARGB8888CellDraw& Out, const TPeerLayerState& S, float X, float Y, float Z) {
  if (S.Kind != 1) return;
  const float turn = S.Angle * 6.2831853f;
  const float c = std::cos(turn), s = std::sin(turn);
  const float xs[4] = {0, S.Width, S.Width, 0}, ys[4] = {0, 0, S.Height, S.Height};
  TQuad quad{};
  for (int i = 0; i < 4; ++i) {
    quad.X[i] = X + S.X + xs[i] * c - ys[i] * s;
    quad.Y[i] = Y + S.Y + xs[i] * s + ys[i] * c;
  }
  Out.AddQuad(quad, nullptr, Z + S.Depth, S.FrameTime, S.Opacity, S.AddColor & 0xFFFFFF, S.MulColor & 0xFFFFFF, 2);
}

}  // namespace kiv::bench
