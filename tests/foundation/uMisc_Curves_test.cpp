/*
 * Checks curve helpers that move a value from Start to End as t runs from 0 to 1: a stepped linear
 * curve, ease-out and ease-in with a strength, a Hermite curve through K1 and K2 shaped by three
 * factors, and a B-spline blended by an amount. Each table prints its case on failure.
 */
#include "foundation/uMisc_Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kiv {
namespace {

TEST(Curves, LinearStepMovesInWholeSteps) {
  std::set<float> seen;
  // With curve 0.5, all 101 samples land on whole steps of 50 from Start.
  for (int i = 0; i <= 100; ++i) seen.insert(CurveLinearStep(0, 100, i / 100.0f, 0.5f));
  EXPECT_EQ(seen, (std::set<float>{0, 50, 100}));

  struct Case {
    float start, end, t, curve, expected;
  };
  // The cases fit steps of 100 x (1 - curve) units taken whole from Start. For 100 to 0 at t 0.6,
  // linear gives 40, which is 60 from Start, one step of 50, so 50. At t 0.4 it is only 40 from
  // Start, no whole step, so 100.
  const Case cases[] = {
      {0, 100, 0.37f, 1, 37},                                   // Curve 1: plain linear
      {0, 100, 0.37f, 0.995f, 37},                              // q = 1: plain linear
      {0, 100, 0.37f, 0.98f, 36},                               // q = 2
      {100, 0, 0.6f, 0.5f, 50},                                 // steps away from Start toward End
      {100, 0, 0.4f, 0.5f, 100},   {-20, 20, 0.75f, 0.91f, 7},  // q = 9: 10 is 30 from Start, 3 whole steps
      {7, 7, 0.5f, 0.5f, 7},                                    // Start equals End
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CurveLinearStep(c.start, c.end, c.t, c.curve), c.expected, 1e-4)
        << c.start << ".." << c.end << " t " << c.t << " curve " << c.curve;
}

TEST(Curves, EaseOutAndEaseIn) {
  for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
    // Strength 0 is the linear curve.
    EXPECT_NEAR(CurveEaseOut(10, 30, t, 0), 10 + 20 * t, 1e-5) << t;
    EXPECT_NEAR(CurveEaseIn(10, 30, t, 0), 10 + 20 * t, 1e-5) << t;
  }
  struct Case {
    float start, end, t, strength, easeOut, easeIn;
  };
  // In every case the two expected values sum to Start + End, so ease-in mirrors ease-out;
  // strength 1 uses exponent 2.4.
  const Case cases[] = {
      {0, 100, 0, 1, 0, 0},
      {0, 100, 1, 1, 100, 100},
      {0, 100, 0.5f, 1, 100 * (1 - std::pow(0.5f, 2.4f)), 100 * std::pow(0.5f, 2.4f)},  // 81.05, 18.95
      {100, 0, 0.5f, 1, 100 * std::pow(0.5f, 2.4f), 100 * (1 - std::pow(0.5f, 2.4f))},
      {5, 5, 0.5f, 3, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CurveEaseOut(c.start, c.end, c.t, c.strength), c.easeOut, 1e-4) << c.t;
    EXPECT_NEAR(CurveEaseIn(c.start, c.end, c.t, c.strength), c.easeIn, 1e-4) << c.t;
  }
}

TEST(Curves, Hermite) {
  struct Case {
    const char* what;
    float k0, k1, k2, k3, t, f0, f1, f2, expected;
  };
  // With the third factor 0 the result is smoothstep: 3t² - 2t³ at t 0.25 is 0.15625, times 10
  // gives 1.5625. With K1 = K2 and K0 = K3 the value stays at K1.
  const Case cases[] = {
      {"starts at K1", 0, 3, 10, 10, 0, 1, 1, 1, 3},
      {"ends at K2", 0, 3, 10, 10, 1, 1, 1, 1, 10},
      {"steeper end tangent", 0, 0, 10, 20, 0.25f, 1, 1, 1, 2.03125f},
      {"tension 0 is smoothstep", 0, 0, 10, 10, 0.25f, 1, 1, 0, 1.5625f},
      {"equal ends quarter the tangents", 0, 5, 5, 10, 0.25f, 1, 1, 1, 5.1171875f},
      {"all of K1 = K2, K0 = K3", 4, 5, 5, 4, 0.3f, 1, 1, 1, 5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CurveHermite(c.k0, c.k1, c.k2, c.k3, c.t, c.f0, c.f1, c.f2), c.expected, 1e-5) << c.what;
}

TEST(Curves, BSpline) {
  // Keys 0, 0, 10, 20 at T = 0.25: B-spline 3.203125, Hermite 2.03125,
  // linear between K1 and K2 2.5.
  struct Case {
    const char* what;
    float k0, k1, k2, k3, t, amount, expected;
  };
  // At T 0 the uniform cubic B-spline gives (K0 + 4 K1 + K2) / 6 = 10/6. An amount whose
  // hundredfold rounds to 100 gives the pure B-spline. Amounts from 1 to 2 blend toward Hermite,
  // and from 0 to 1 toward linear. So 0.994 (99.4 rounds to 99) keeps its exact weight.
  const Case cases[] = {
      {"pure", 0, 0, 10, 20, 0.25f, 1, 3.203125f},
      {"pure at T 0", 0, 0, 10, 10, 0, 1, 10.0f / 6},
      {"rounds to 100", 0, 0, 10, 20, 0.25f, 1.004f, 3.203125f},
      {"rounds to 100 below", 0, 0, 10, 20, 0.25f, 0.996f, 3.203125f},
      {"all Hermite", 0, 0, 10, 20, 0.25f, 2, 2.03125f},
      {"half Hermite", 0, 0, 10, 20, 0.25f, 1.5f, (3.203125f + 2.03125f) / 2},
      {"all linear", 0, 0, 10, 20, 0.25f, 0, 2.5f},
      {"mostly B-spline", 0, 0, 10, 20, 0.25f, 0.994f, 3.203125f * 0.994f + 2.5f * 0.006f},
      {"equal keys", 6, 6, 6, 6, 0.7f, 0.5f, 6},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CurveBSpline(c.k0, c.k1, c.k2, c.k3, c.t, c.amount), c.expected, 1e-5) << c.what;
}

}  // namespace
}  // namespace kiv
