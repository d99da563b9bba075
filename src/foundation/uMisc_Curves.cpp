/*
 * Computes eased values between keys. The linear, ease-out and ease-in curves blend Start and End
 * by a weight. CurveHermite interpolates from K1 to K2 with tangents taken from the outer keys.
 * CurveBSpline mixes its spline value with CurveHermite or CurveLinearStep according to Amount.
 */
#include "foundation/uMisc_Curves.h"

#include <cmath>

namespace kiv {

// Parameters and results are single-precision; the arithmetic in between is
// done in double, so that the only rounding to single is the final one.

float CurveLinearStep(float start, float end, float t, float curve) {
  if (start == end) return start;
  const double s = start, v = s * (1 - double(t)) + double(end) * t;
  // Example: Start 0, End 100, T 0.37 and Curve 0.9 give v 37 and q 10, so the answer is
  // trunc(3.7) x 10 = 30.
  const double q = 100 - std::trunc(double(curve) * 100);
  if (q > 1) return static_cast<float>(s + std::trunc((v - s) / q) * q);
  return static_cast<float>(v);
}

namespace {
float Blend(float start, float end, double w) {
  return static_cast<float>(double(start) * (1 - w) + double(end) * w);
}
}  // namespace

float CurveEaseOut(float start, float end, float t, float strength) {
  if (start == end) return start;
  // Strength 0 makes the exponent 1 and the curve linear; Strength 1 makes it 2.4.
  return Blend(start, end, 1 - std::pow(1 - double(t), 1.4 * strength + 1));
}

float CurveEaseIn(float start, float end, float t, float strength) {
  if (start == end) return start;
  return Blend(start, end, std::pow(double(t), 1.4 * strength + 1));
}

float CurveHermite(float k0, float k1, float k2, float k3, float t, float f0, float f1, float f2) {
  double m0 = (double(k2) - k0) * f0 * f2;
  double m1 = (double(k3) - k1) * f1 * f2;
  if (k1 == k2) {
    if (k0 == k3) return k1;
    m0 *= 0.25;
    m1 *= 0.25;
  }
  const double T = t, u = 1 - T;
  return static_cast<float>((1 + 2 * T) * u * u * k1 + T * T * (3 - 2 * T) * k2 + T * u * u * m0 +
                            T * T * (T - 1) * m1);
}

float CurveBSpline(float k0, float k1, float k2, float k3, float t, float amount) {
  if (k0 == k1 && k0 == k2 && k0 == k3) return k0;
  const double T = t, T2 = T * T, T3 = T2 * T, u = 1 - T;
  const double s =
      (u * u * u * k0 + (3 * T3 - 6 * T2 + 4) * k1 + (-3 * T3 + 3 * T2 + 3 * T + 1) * k2 + T3 * k3) / 6;
  const double a = amount;
  // Compared after rounding Amount x 100, so an Amount that is 1 up to rounding still answers the
  // pure spline.
  if (std::nearbyint(a * 100) == 100) return static_cast<float>(s);
  // Example: Amount 1.5 weighs the spline and the Hermite value by half each; Amount 2 gives the
  // Hermite value alone.
  if (a >= 1) return static_cast<float>(s * (2 - a) + CurveHermite(k0, k1, k2, k3, t, 1, 1, 1) * (a - 1));
  // Curve 1 makes q zero in CurveLinearStep, so this is the plain linear value between K1 and K2.
  return static_cast<float>(s * a + CurveLinearStep(k1, k2, t, 1) * (1 - a));
}

}  // namespace kiv
