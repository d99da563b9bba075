// The easing curves behind every animated value (positions, zooms,
// rotations, alpha, scroll values). All values are single-precision; Start
// and End are the values at T = 0 and T = 1, and a curve whose Start equals
// its End answers Start. The widgets and the animation player map their
// easing modes onto these curves.
#pragma once

namespace kiv {

// Linear from Start to End; when Curve x 100 is below 99 the value moves in whole
// steps of q = 100 - Trunc(Curve x 100) away from Start. Curve 1 is plain
// linear.
float CurveLinearStep(float start, float end, float t, float curve);
// Fast start, slow end: w = 1 - (1 - T)^(1.4 x Strength + 1).
float CurveEaseOut(float start, float end, float t, float strength);
// Slow start, fast end: w = T^(1.4 x Strength + 1).
float CurveEaseIn(float start, float end, float t, float strength);
// Cubic Hermite from K1 (T = 0) to K2 (T = 1) with the tangents
// (K2 - K0) x F0 x F2 and (K3 - K1) x F1 x F2; when K1 equals K2 the tangents
// are quartered, and when moreover K0 equals K3 the answer is K1.
float CurveHermite(float k0, float k1, float k2, float k3, float t, float f0, float f1, float f2);
// The uniform cubic B-spline over four keys, blended with the Hermite curve
// (Amount above 1) or with the linear value between K1 and K2 (Amount below
// 1). Amount 1 is the pure B-spline; four equal keys answer K0.
float CurveBSpline(float k0, float k1, float k2, float k3, float t, float amount);

}  // namespace kiv
