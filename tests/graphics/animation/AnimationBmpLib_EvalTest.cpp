/*
 * Tests how animation-bitmap layers are evaluated: finding the key for a clock, interpolating each
 * group of key fields by its curve mode, rounding colours and bytes, the reduced hit-area pass,
 * the group transform stack, shifting key times, the key-time search, special layer names and
 * image effect strings. SetTimes and At build a layer with keys at chosen times and evaluate it at
 * a clock in milliseconds, and Fields flattens a state so that two states compare whole. Tests
 * that may shake values reset the shared random index with SetRandomIndex before evaluating, so
 * their results can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/uMisc_Color.h"
#include "foundation/uMisc_Curves.h"
#include "foundation/uMisc_Math.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

// A layer of keys at the given times, every field at its default.
void SetTimes(TABMPLayer10& Layer, std::initializer_list<int32_t> Times) {
  // Clearing first matters because a default layer already holds keys of its own, at 0, 1000, 2000
  // and 3000 as the shift tests show.
  Layer.Keys.clear();
  for (int32_t time : Times) {
    TABMPKey key;
    key.Time = time;
    // Kind 2 makes sizes read as pixels, as SizesAnglesAndIntegers shows, so tests that do not set
    // a kind get pixel widths rather than percentages.
    key.Kind = 2;
    Layer.Keys.push_back(key);
  }
}

// Evaluates into a freshly built state with no key hint and returns it by value, so each call
// starts from the state's defaults.
TABMPLayerState At(const TABMPLayer10& Layer, float Clock) {
  TABMPLayerState state;
  TAnimationBMP::EvaluateLayer(Layer, state, Clock);
  return state;
}

TEST(LayerEvaluation, ClockIsQuantisedToWholeMicroseconds) {
  TABMPLayer10 layer;
  SetTimes(layer, {0, 1000});
  // Mode 1 is the straight line, and the span from key 0 to key 1 is driven by key 0's mode.
  layer.Keys[0].GeometryMode = 1;
  layer.Keys[1].X = 50;
  // The lookup rounds 999.9996 to 1000 itself, so key 1 is reached even without the evaluation's
  // quantising.
  EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, 999.9996f), 1);
  // 999.9996 ms is 1000 ms: the second key holds.
  EXPECT_EQ(At(layer, 999.9996f).X, 50.0f);
  // 999.4996 ms becomes 999.5 ms, which reaches the key at 1000 ms, while
  // 999.4994 ms becomes 999.499 ms and stays with the first key.
  EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, 999.4996f), 0);
  // FindKeyAt on the raw clock still gives key 0 here, so only the evaluation's quantising to
  // 999.5 moves it onto key 1.
  EXPECT_EQ(At(layer, 999.4996f).X, 50.0f);
  // Key 0 is still in force, so the straight line towards key 1 stays just short of 50.
  EXPECT_LT(At(layer, 999.4994f).X, 50.0f);
}

TEST(LayerEvaluation, KeyLookup) {
  // Each case gives key times, a clock in milliseconds and the expected index, where -1 means no
  // key lies at or below the clock. The rows fit the clock being rounded half away from zero: -0.5
  // becomes -1 and finds nothing, -0.4 becomes 0 and finds key 0, and 999.5 becomes 1000. NaN
  // falls on key 0, and infinite or out-of-range clocks give the last key or -1.
  struct TCase {
    std::initializer_list<int32_t> Times;
    float Clock;
    int32_t Key;
  } cases[] = {
      {{0, 1000, 2000}, 0, 0},
      {{0, 1000, 2000}, 999.4f, 0},
      {{0, 1000, 2000}, 999.5f, 1},
      {{0, 1000, 2000}, 5000, 2},
      {{100, 200}, 99, -1},
      {{}, 0, -1},
      {{0, 1000}, -0.5f, -1},
      {{0, 1000}, -0.4f, 0},
      // Decreasing times from a damaged file: still the last key at or below.
      {{500, 100, 300}, 200, 1},
      {{500, 100, 300}, 600, 2},
      {{0}, std::numeric_limits<float>::quiet_NaN(), 0},
      {{0}, std::numeric_limits<float>::infinity(), 0},
      {{0}, -std::numeric_limits<float>::infinity(), -1},
      // Clocks at and beyond the ends of the 32-bit key times.
      {{500, INT32_MAX, 100}, 3e9f, 2},
      {{INT32_MIN, 100}, -2147483648.0f, 0},
      {{INT32_MIN, 100}, -3e9f, -1},
  };
  for (const auto& c : cases) {
    TABMPLayer10 layer;
    SetTimes(layer, c.Times);
    EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, c.Clock), c.Key) << c.Clock;
  }
}

// Every field of a state, arrays as vectors, so that two states compare
// whole.
auto Fields(const TABMPLayerState& S) {
  // A C array placed in a tuple would decay to a pointer, so each array is copied into a vector,
  // and tuple equality then compares its contents.
  auto v = [](const auto& Array) { return std::vector(std::begin(Array), std::end(Array)); };
  return std::make_tuple(S.Kind, S.BlendMode, S.Blend, S.Image1, S.Image2, v(S.Source1), v(S.Source2),
                         S.FrameTime, S.Value2, S.X, S.Y, S.Width, S.Height, v(S.Unused), S.Depth, S.Angle,
                         S.AddColor, S.MulColor, S.Opacity, S.Action, S.SourceAnchor, S.QuadAnchor, S.Mix,
                         S.RuleParameter, v(S.Arguments));
}

// A state handed in with other values leaves with exactly the values of a
// fresh one, before the first key and after it.
TEST(LayerEvaluation, EveryFieldIsSetWhateverTheStateHeld) {
  TABMPLayer10 layer;
  SetTimes(layer, {100, 1000});
  layer.Keys[0].GeometryMode = 1;
  layer.Keys[1].X = 40;
  // 50 lies before the first key at 100, and 400 lies inside the first span, so both the empty
  // path and the interpolating path are checked.
  for (const float clock : {50.0f, 400.0f}) {
    TABMPLayerState fresh;
    TAnimationBMP::EvaluateLayer(layer, fresh, clock);
    TABMPLayerState used;
    // Filling every byte with a non-zero pattern means that any field the evaluation does not
    // write keeps the pattern and makes the tuples differ.
    std::memset(static_cast<void*>(&used), 0x5A, sizeof used);
    TAnimationBMP::EvaluateLayer(layer, used, clock);
    EXPECT_TRUE(Fields(used) == Fields(fresh)) << clock;
  }
}

TEST(LayerEvaluation, BeforeTheFirstKeyEverythingIsZero) {
  TABMPLayer10 layer;
  SetTimes(layer, {100, 200});
  layer.Keys[0].X = 7;
  // Clock 50 finds no key, so even key 0's X of 7 is not used and every field reads zero.
  const TABMPLayerState state = At(layer, 50);
  EXPECT_EQ(state.Kind, 0);
  EXPECT_EQ(state.Opacity, 0);
  EXPECT_EQ(state.X, 0.0f);
  EXPECT_EQ(state.MulColor, 0u);
}

TEST(LayerEvaluation, ProgressBetweenKeys) {
  struct TCase {
    std::initializer_list<int32_t> Times;
    float Clock;
    float X;
  } cases[] = {
      {{0, 1000}, 250, 25},
      {{0, 1000}, 0, 0},
      {{0, 1000}, 1000, 100},
      // Equal times give no progress; after the last key it holds.
      {{0, 0, 1000}, 0, 100},
      {{0, 1000}, 9000, 100},
      {{0, 1000}, std::numeric_limits<float>::max(), 100},
  };
  for (const auto& c : cases) {
    TABMPLayer10 layer;
    SetTimes(layer, c.Times);
    for (size_t i = 0; i < layer.Keys.size(); ++i) {
      layer.Keys[i].GeometryMode = 1;
      // The first key is at X 0 and every later key at 100, so at clock 250 the default curve
      // gives 0 + 100 × 0.25 = 25. With times {0, 0, 1000} the search picks key 1, the last of the
      // equal times, which already sits at 100.
      layer.Keys[i].X = static_cast<int16_t>(i == 0 ? 0 : 100);
    }
    EXPECT_FLOAT_EQ(At(layer, c.Clock).X, c.X) << c.Clock;
  }
}

TEST(LayerEvaluation, EachEasingCurve) {
  // Keys at 0, 1000, 2000, 3000 with X 10, 20, 60, 80; evaluated at 1250,
  // so that P, A, B, N are 10, 20, 60, 80 and T 0.25.
  struct TCase {
    uint8_t Mode;
    uint8_t Curve;
    float Want;
  } cases[] = {
      {1, 100, CurveLinearStep(20, 60, 0.25f, 1.0f)},
      {1, 50, 20},  // steps of 50 from 20: 30 is not reached
      {2, 100, CurveBSpline(10, 20, 60, 80, 0.25f, 1.0f)},
      {3, 100, CurveEaseOut(20, 60, 0.25f, 1.0f)},
      {4, 30, CurveEaseIn(20, 60, 0.25f, 0.3f)},
      {5, 100, CurveHermite(10, 20, 60, 80, 0.25f, 1, 1, 1.0f)},
      {0x83, 100, CurveEaseOut(20, 60, 0.25f, 1.0f)},  // bit 7 ignored
      {0, 100, 20},
      {7, 100, 20},
  };
  // Mode 0x83 gives the same result as mode 3 because bit 7 is dropped. Modes 0 and 7 hold key 1's
  // value of 20. The curve byte is a percentage, so 100 gives 1.0 and 30 gives 0.3.
  for (const auto& c : cases) {
    TABMPLayer10 layer;
    SetTimes(layer, {0, 1000, 2000, 3000});
    const int16_t xs[] = {10, 20, 60, 80};
    for (int i = 0; i < 4; ++i) {
      layer.Keys[i].X = xs[i];
      layer.Keys[i].GeometryMode = c.Mode;
      layer.Keys[i].GeometryCurve = c.Curve;
    }
    // Clock 1250 falls between keys 1 and 2, so T = (1250 - 1000) / 1000 = 0.25, with keys 0 and 3
    // serving as the outer points.
    EXPECT_FLOAT_EQ(At(layer, 1250).X, c.Want) << int(c.Mode) << " " << int(c.Curve);
  }
}

TEST(LayerEvaluation, SplineCurvesReadTheKeysAroundTheSpanInEveryGroup) {
  // Keys at 0, 1000, 2000, 3000 evaluated at 1250 (T 0.25): the splines
  // read the key before and the key after the two the clock lies between,
  // in every group of fields, and the other curves read neither.
  const float p = 10, a = 20, b = 60, n = 80;
  for (const uint8_t mode : {1, 2, 3, 5}) {
    TABMPLayer10 layer;
    SetTimes(layer, {0, 1000, 2000, 3000});
    const float values[] = {p, a, b, n};
    for (int i = 0; i < 4; ++i) {
      TABMPKey& key = layer.Keys[size_t(i)];
      // Each key sets every field of every group to the same small value (10, 20, 60 or 80), so
      // one expected value covers all the fields of one mode.
      const auto v = static_cast<uint8_t>(values[i]);
      key.ImageMode = key.ColorMode = key.SourceMode = key.FrameMode = mode;
      key.Image1 = key.Image2 = key.Opacity = key.Mix = v;
      key.MulColor = key.AddColor = uint32_t(v) << 16 | uint32_t(v) << 8 | v;
      std::fill(std::begin(key.Source1), std::end(key.Source1), int16_t{v});
      std::fill(std::begin(key.Source2), std::end(key.Source2), int16_t{v});
      key.FrameTime = key.Value2 = v;
    }
    float want = 0;
    switch (mode) {
      case 1:
        want = CurveLinearStep(a, b, 0.25f, 1.0f);
        break;
      case 2:
        want = CurveBSpline(p, a, b, n, 0.25f, 1.0f);
        break;
      case 3:
        want = CurveEaseOut(a, b, 0.25f, 1.0f);
        break;
      default:
        want = CurveHermite(p, a, b, n, 0.25f, 1, 1, 1.0f);
        break;
    }
    // Integer and byte fields take the curve value rounded half away from zero, while the float
    // source rectangles take it unrounded.
    const auto whole = static_cast<int32_t>(RoundHalfAway(want));
    const TABMPLayerState s = At(layer, 1250);
    SCOPED_TRACE(int(mode));
    EXPECT_EQ(s.Image1, whole);
    EXPECT_EQ(s.Image2, whole);
    EXPECT_EQ(s.Opacity, whole);
    EXPECT_EQ(s.Mix, whole);
    EXPECT_EQ(s.FrameTime, whole);
    EXPECT_EQ(s.Value2, whole);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(s.Source1[i], want);
      EXPECT_FLOAT_EQ(s.Source2[i], want);
    }
    // The colours: channel by channel along the splines, by one weight on
    // the straight line and the eased curves.
    const uint32_t grey = uint32_t(whole) << 16 | uint32_t(whole) << 8 | uint32_t(whole);
    // Under modes 2 and 5 each channel follows its own spline and gives a grey of the rounded
    // value. Mode 1 blends the two greys (20 and 60) with weight round(0.25 × 255) = round(63.75)
    // = 64. Mode 3 blends them with the ease-out value from 0 to 255 at T 0.25, rounded.
    const uint32_t colour =
        mode == 2 || mode == 5 ? grey
        : mode == 1 ? LerpArgb(0x141414, 0x3C3C3C, static_cast<int32_t>(std::nearbyint(0.25f * 255.0f)))
                    : LerpArgb(0x141414, 0x3C3C3C,
                               static_cast<int32_t>(RoundHalfAway(CurveEaseOut(0, 255, 0.25f, 1.0f))));
    EXPECT_EQ(s.MulColor, colour);
    EXPECT_EQ(s.AddColor, colour);
  }
}

TEST(LayerEvaluation, ShakeMovesPositionButNeverDepthAngleOrColour) {
  TABMPLayer10 layer;
  SetTimes(layer, {0, 1000});
  layer.Keys[0].GeometryMode = 6;
  layer.Keys[0].ColorMode = 6;
  layer.Keys[1].X = 100;
  layer.Keys[1].Depth = 100;
  layer.Keys[1].Angle = 90;
  layer.Keys[0].AddColor = 0x102030;
  layer.Keys[1].AddColor = 0x405060;
  // Depth is not shaken under mode 6; it follows the ease-out curve, here from 0 to 100 at T 0.5.
  const float ease = CurveEaseOut(0, 100, 0.5f, 1.0f);
  bool shaken = false;
  for (int round = 0; round < 4; ++round) {
    // Each round starts the random table at a different index, so at least one round should draw a
    // non-zero shake.
    SetRandomIndex(round * 7);
    const TABMPLayerState state = At(layer, 500);
    EXPECT_FLOAT_EQ(state.Depth, ease);
    // An angle of 90 is stored as a quarter turn, so depth and angle ease from 0 towards 0.25
    // without any shake.
    EXPECT_FLOAT_EQ(state.Angle, CurveEaseOut(0, 0.25f, 0.5f, 1.0f));
    EXPECT_EQ(state.AddColor, 0x102030u);
    // Shake: at most 20 x curve x (1 - T) away from the eased value.
    EXPECT_LE(std::fabs(state.X - ease), 10.0f);
    shaken = shaken || state.X != ease;
  }
  EXPECT_TRUE(shaken);
}

// The hit pass's evaluation gives a hit area the same kind, images,
// geometry, anchors and first source rectangle as the full one, and draws
// the same random numbers, whatever curve each group of fields takes; any
// other layer (another kind, a group start or end) gets the full state.
TEST(LayerEvaluation, HitAreaEvaluationKeepsWhatAHitAreaUses) {
  // Lists the fields a hit area keeps. It leaves out Source2, FrameTime, Value2, the two colours,
  // Opacity and Mix, which the hit pass may leave unset on a kind-6 layer.
  auto hitFields = [](const TABMPLayerState& S) {
    auto v = [](const auto& Array) { return std::vector(std::begin(Array), std::end(Array)); };
    return std::make_tuple(S.Kind, S.BlendMode, S.Blend, S.Image1, S.Image2, v(S.Source1), S.X, S.Y, S.Width,
                           S.Height, v(S.Unused), S.Depth, S.Angle, S.Action, S.SourceAnchor, S.QuadAnchor,
                           S.RuleParameter, v(S.Arguments));
  };
  // A small generator local to the test, with a fixed seed, builds the same keys on every run and
  // does not touch the shared random table that the evaluation draws from.
  uint32_t random = 7;
  auto next = [&random](uint32_t Range) {
    random = random * 1103515245u + 12345u;
    return (random >> 16) % Range;
  };
  for (const uint8_t kind : {6, 1, 8}) {
    for (const uint8_t group : {0, 1, 2}) {
      for (const uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 0x86}) {
        TABMPLayer10 layer;
        SetTimes(layer, {0, 400, 1000, 1600});
        layer.GroupMode = group;
        for (TABMPKey& key : layer.Keys) {
          key.Kind = kind;
          key.ImageMode = key.ColorMode = key.GeometryMode = key.SourceMode = key.FrameMode = mode;
          // Each group's curve in turn draws random numbers.
          const uint8_t shaken = static_cast<uint8_t>(next(5));
          if (shaken == 0) key.ColorMode = 6;
          if (shaken == 1) key.SourceMode = 6;
          if (shaken == 2) key.FrameMode = 6;
          if (shaken == 3) key.ImageMode = 6;
          key.Image1 = static_cast<uint8_t>(next(4));
          key.X = static_cast<int16_t>(next(200));
          key.Width = static_cast<int16_t>(next(200));
          key.AddColor = next(0x1000000);
          key.MulColor = next(0x1000000);
          key.Opacity = static_cast<uint8_t>(next(256));
          key.Mix = static_cast<uint8_t>(next(256));
          for (int c = 0; c < 4; ++c) {
            key.Source1[c] = static_cast<int16_t>(next(100));
            key.Source2[c] = static_cast<int16_t>(next(100));
          }
          key.FrameTime = static_cast<int32_t>(next(5000));
          key.Value2 = static_cast<int32_t>(next(5000));
        }
        for (const float clock : {-10.0f, 0.0f, 250.5f, 700.0f, 1300.0f, 2000.0f}) {
          // The key index is found once and handed to both passes, so both evaluate the same span.
          const int32_t k = TAnimationBMP::FindKeyAt(layer, clock);
          // Both passes start from the same random index. The draw after each pass then matches
          // only if both consumed the same number of random values.
          SetRandomIndex(11);
          TABMPLayerState full;
          TAnimationBMP::EvaluateLayer(layer, full, clock, k);
          const int32_t drawAfterFull = TableRandom(1 << 30);
          SetRandomIndex(11);
          TABMPLayerState hit;
          // The hit state starts filled with a byte pattern, so any field the hit pass must set
          // but leaves alone shows up in the comparison.
          std::memset(static_cast<void*>(&hit), 0x5A, sizeof hit);
          TAnimationBMP::EvaluateHitArea(layer, hit, clock, k);
          const int32_t drawAfterHit = TableRandom(1 << 30);
          const std::string where = "kind " + std::to_string(kind) + " group " + std::to_string(group) +
                                    " mode " + std::to_string(mode) + " clock " + std::to_string(clock);
          EXPECT_EQ(drawAfterHit, drawAfterFull) << where;
          // Only kind 6 with GroupMode 0 takes the reduced comparison; every other combination
          // must match the full evaluation field for field.
          if (kind == 6 && group == 0)
            EXPECT_TRUE(hitFields(hit) == hitFields(full)) << where;
          else
            EXPECT_TRUE(Fields(hit) == Fields(full)) << where;
        }
      }
    }
  }
}

TEST(LayerEvaluation, BlendByte) {
  const struct {
    uint8_t Byte;
    uint8_t Mode;
  } cases[] = {{0, 2}, {1, 2}, {2, 3}, {3, 4}, {8, 9}, {9, 2}, {127, 2}, {0x83, 4}, {0x80, 2}};
  // The table fits this rule: the low seven bits of the byte, when from 2 to 8, give a mode one
  // higher, and any other value gives mode 2. Blend keeps the raw byte.
  for (const auto& c : cases) {
    TABMPLayer10 layer;
    SetTimes(layer, {0});
    layer.Keys[0].Blend = c.Byte;
    const TABMPLayerState state = At(layer, 0);
    EXPECT_EQ(state.BlendMode, c.Mode) << int(c.Byte);
    EXPECT_EQ(state.Blend, c.Byte);
  }
}

// The straight line of every group follows CurveLinearStep to the bit,
// each group with its own curve amount, for every curve byte.
TEST(LayerEvaluation, StraightLinesTakeTheirGroupsCurve) {
  // The curve byte is read as a percentage, so byte 255 gives an amount of 2.55, beyond a plain
  // straight line.
  auto curve = [](int Percent) { return static_cast<float>(Percent) * 0.01f; };
  // Byte fields are expected to be rounded half away from zero and clamped to 0..255 before they
  // are stored.
  auto byte = [](float V) { return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfAway(V), 0, 255)); };
  for (int c = 0; c < 256; ++c) {
    TABMPLayer10 layer;
    SetTimes(layer, {0, 1000});
    for (auto& key : layer.Keys) {
      key.GeometryMode = key.ColorMode = key.SourceMode = key.FrameMode = key.ImageMode = 1;
      key.GeometryCurve = static_cast<uint8_t>(c);
      key.ColorCurve = static_cast<uint8_t>(255 - c);
      // c × 7 wraps modulo 256 in the cast, so the source curve covers all byte values in a
      // different order.
      key.SourceCurve = static_cast<uint8_t>(c * 7);
      key.FrameCurve = static_cast<uint8_t>(c + 50);
      key.ImageCurve = static_cast<uint8_t>(c + 100);
    }
    TABMPKey& a = layer.Keys[0];
    TABMPKey& b = layer.Keys[1];
    a.X = -300, b.X = 1234;
    a.Opacity = 10, b.Opacity = 250;
    a.Source1[0] = 5, b.Source1[0] = 905;
    a.FrameTime = -40, b.FrameTime = 100000;
    a.Image1 = 3, b.Image1 = 200;
    for (const float clock : {1.0f, 250.0f, 333.0f, 500.0f, 999.0f}) {
      // T is computed in double and narrowed to float so that it matches the evaluation's T bit
      // for bit, because EXPECT_EQ below compares exactly.
      const float t = static_cast<float>(clock / 1000.0);
      const TABMPLayerState state = At(layer, clock);
      EXPECT_EQ(state.X, CurveLinearStep(-300, 1234, t, curve(a.GeometryCurve))) << c << " " << clock;
      EXPECT_EQ(state.Opacity, byte(CurveLinearStep(10, 250, t, curve(a.ColorCurve)))) << c << " " << clock;
      EXPECT_EQ(state.Source1[0], CurveLinearStep(5, 905, t, curve(a.SourceCurve))) << c << " " << clock;
      EXPECT_EQ(state.FrameTime, RoundHalfAway(CurveLinearStep(-40, 100000, t, curve(a.FrameCurve))))
          << c << " " << clock;
      EXPECT_EQ(state.Image1, byte(CurveLinearStep(3, 200, t, curve(a.ImageCurve)))) << c << " " << clock;
    }
  }
}

TEST(LayerEvaluation, ColourAndByteRules) {
  struct TCase {
    uint8_t Mode;
    // With weight 128, the multiply colour 0xFF80FF blends from zero to 0xFF × 128 / 255 = 128 and
    // 0x80 × 128 / 255 = 64, that is 0x804080.
    uint32_t Mul;     // multiply colour at T = 0.5 between 0x000000 and 0xFF80FF
    int32_t Opacity;  // between 0 and 255
  } cases[] = {
      {1, 0x804080, 128},                                 // LerpArgb at weight 128; opacity 127.5 rounds up
      {2, 0x804080, 128}, {5, 0x804080, 128}, {3, 0, 0},  // eased weight: checked below
      {0, 0, 0},          {6, 0, -1},                     // colours hold; opacity shakes
      {7, 0, 0},
  };
  for (const auto& c : cases) {
    TABMPLayer10 layer;
    SetTimes(layer, {0, 1000});
    for (auto& key : layer.Keys) {
      key.ColorMode = c.Mode;
      key.MulColor = 0;
      key.Opacity = 0;
    }
    layer.Keys[1].MulColor = 0xFF80FF;
    layer.Keys[1].Opacity = 255;
    const TABMPLayerState state = At(layer, 500);
    if (c.Mode == 3) {
      // The eased weight is the ease-out value at T 0.5 scaled to 0..255 and rounded. Each channel
      // is then scaled by w / 255 and truncated, starting from zero.
      const int32_t w = static_cast<int32_t>(RoundHalfAway(CurveEaseOut(0, 255, 0.5f, 1.0f)));
      EXPECT_EQ(state.Opacity, w);
      EXPECT_EQ(state.MulColor, (0xFFu * w / 255) << 16 | (0x80u * w / 255) << 8 | (0xFFu * w / 255));
      continue;
    }
    EXPECT_EQ(state.MulColor, c.Mul) << int(c.Mode);
    // Mode 6 shakes the opacity, so only its range is checked; the multiply colour holds key 0's
    // zero.
    if (c.Opacity >= 0) {
      EXPECT_EQ(state.Opacity, c.Opacity) << int(c.Mode);
    }
    EXPECT_GE(state.Opacity, 0);
    EXPECT_LE(state.Opacity, 255);
  }
}

TEST(LayerEvaluation, SizesAnglesAndIntegers) {
  TABMPLayer10 layer;
  SetTimes(layer, {0, 1000});
  for (auto& key : layer.Keys) {
    key.GeometryMode = 1;
    key.FrameMode = 1;
  }
  // The kind comes from key 0. Under this scaled kind the default widths and heights read as 100
  // %, so Width goes from 1.0 to 3.0 and is 2.0 at T 0.5.
  layer.Keys[0].Kind = 4;  // a scaled kind
  layer.Keys[1].Width = 300;
  layer.Keys[1].Angle = 180;
  layer.Keys[1].FrameTime = 3;
  layer.Keys[0].Value2 = INT32_MAX;
  layer.Keys[1].Value2 = INT32_MAX;
  // FrameTime goes from 0 to 3, giving 1.5 at the midpoint. Value2 stays at INT32_MAX at both keys
  // and must not overflow on the way.
  TABMPLayerState state = At(layer, 500);
  EXPECT_FLOAT_EQ(state.Width, 2.0f);  // 100 % to 300 %
  EXPECT_FLOAT_EQ(state.Height, 1.0f);
  EXPECT_FLOAT_EQ(state.Angle, 0.25f);  // half of half a turn
  EXPECT_EQ(state.FrameTime, 2);        // 1.5 rounds away from zero
  EXPECT_EQ(state.Value2, INT32_MAX);   // no wrap at the 32-bit limit
  layer.Keys[0].Kind = 2;               // sizes in pixels
  state = At(layer, 500);
  EXPECT_FLOAT_EQ(state.Width, 200.0f);
}

TEST(LayerEvaluation, SourceRectanglesFillInFromTheirImages) {
  TAnimationBMP animation;
  TARGB8888 picture;
  picture.SetSize(30, 20);
  // Image entry 0 is given a 30 × 20 picture, which provides the size that empty source rectangles
  // are filled with.
  animation.Images().Entries[0]->AssignImage(&picture);
  struct TCase {
    uint8_t Kind;
    float Rect[4];
    float Want[4];
  } cases[] = {
      {2, {0, 0, 0, 0}, {0, 0, 30, 20}}, {4, {0, 0, 0, 0}, {0, 0, 30, 20}}, {2, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {1, {0, 0, 0, 0}, {0, 0, 0, 0}},   {7, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  // For kinds 2 and 4, an all-zero Source1 is filled with the whole picture of image 0, while a
  // rectangle with any non-zero value is kept. Kinds 1 and 7 are never filled. Image2 points past
  // the list, so Source2 stays zero.
  for (const auto& c : cases) {
    TABMPLayerState state;
    state.Kind = c.Kind;
    std::copy(std::begin(c.Rect), std::end(c.Rect), state.Source1);
    state.Image2 = 5;  // beyond the list: left as it is
    animation.FillSourceRectangles(state);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(state.Source1[i], c.Want[i]) << int(c.Kind);
    EXPECT_EQ(state.Source2[2], 0.0f);
  }
}

TEST(KeyStack, GroupsPassTheirTransformOn) {
  TABMPLayerState group;
  group.X = 10;
  group.Y = 20;
  group.Depth = 1;
  group.Angle = 0.25f;
  group.Opacity = 128;
  group.AddColor = 0x00F00000;
  group.MulColor = 0x00FF8000;
  group.Width = 5;
  TKeyStack stack;
  // Pushing stores this group's state as the transform that later ApplyTop calls add to a child.
  stack.Push(group);
  // A group start is combined with itself once more.
  TABMPLayerState start = group;
  // Applying the group to its own start adds everything once more: X goes from 10 to 20, Angle
  // from 0.25 to 0.5, and opacity becomes 128 × 128 / 255 = 64.
  stack.ApplyTop(start);
  EXPECT_EQ(start.X, 20.0f);
  EXPECT_EQ(start.Angle, 0.5f);
  EXPECT_EQ(start.Opacity, 128 * 128 / 255);
  EXPECT_EQ(start.Width, 5.0f);  // sizes are not inherited

  TABMPLayerState child;
  child.X = 1;
  child.Opacity = 255;
  child.AddColor = 0x00200000;
  child.MulColor = 0x00FFFFFF;
  child.Source1[0] = 2;
  // Position and angle add, opacity multiplies by top / 255, the add colour adds per channel and
  // saturates (0xF0 + 0x20 clips to 0xFF), and the multiply colour multiplies per channel by top /
  // 255.
  stack.ApplyTop(child);
  EXPECT_EQ(child.X, 11.0f);
  EXPECT_EQ(child.Y, 20.0f);
  EXPECT_EQ(child.Opacity, 128);
  EXPECT_EQ(child.AddColor, 0x00FF0000u);  // saturated
  EXPECT_EQ(child.MulColor, 0x00FF8000u);
  EXPECT_EQ(child.Source1[0], 2.0f);

  // A nested group adds its parent; popping returns to the parent.
  TABMPLayerState inner;
  inner.X = 3;
  inner.Opacity = 255;
  inner.MulColor = 0xFFFFFFFF;
  // The inner group is combined with the group below it, so the new top carries X 10 + 3 and a
  // child gets 13.
  stack.Push(inner);
  TABMPLayerState deep;
  deep.Opacity = 255;
  stack.ApplyTop(deep);
  EXPECT_EQ(deep.X, 13.0f);
  stack.Pop();
  TABMPLayerState back;
  stack.ApplyTop(back);
  EXPECT_EQ(back.X, 10.0f);
  stack.Pop();
  // A Pop on an empty stack leaves the count at zero instead of going negative.
  stack.Pop();  // not below 0
  EXPECT_EQ(stack.Count(), 0);
  TABMPLayerState none;
  none.X = 4;
  // With nothing pushed, ApplyTop leaves the state as it was.
  stack.ApplyTop(none);
  EXPECT_EQ(none.X, 4.0f);
}

TEST(KeyStack, The32ndPushIsIgnored) {
  TKeyStack stack;
  TABMPLayerState step;
  step.X = 1;
  // Forty pushes leave 31 entries, and only the stored pushes add to the top, which gives X 31.
  for (int i = 0; i < 40; ++i) stack.Push(step);
  EXPECT_EQ(stack.Count(), 31);
  TABMPLayerState leaf;
  stack.ApplyTop(leaf);
  EXPECT_EQ(leaf.X, 31.0f);
}

TEST(LayerKeys, ShiftKeyTime) {
  struct TCase {
    // Following also moves every later key. The requested delta is clamped so that key 0 stays at
    // or above 0, each key stays at least 1 ms after the one before, and times stay within 32
    // bits.
    int32_t Index, Delta;
    bool Following;
    std::vector<int32_t> Want;
  } cases[] = {
      {1, 100, false, {0, 1100, 2000, 3000}},      {1, 100, true, {0, 1100, 2100, 3100}},
      {1, 1500, false, {0, 2500, 2501, 3000}},  // later keys stay after it
      {1, -5000, false, {0, 1, 2000, 3000}},    // not before its predecessor
      {0, -10, true, {0, 1000, 2000, 3000}},    // key 0 not below 0
      {0, 500, false, {500, 1000, 2000, 3000}},    {4, 100, true, {0, 1000, 2000, 3000}},  // outside: nothing
      {-1, 100, true, {0, 1000, 2000, 3000}},      {3, INT32_MAX, false, {0, 1000, 2000, INT32_MAX}},
      {2, INT32_MIN, true, {0, 1000, 1001, 2001}},
  };
  for (const auto& c : cases) {
    TABMPLayer10 layer;  // keys at 0, 1000, 2000, 3000
    layer.ShiftKeyTime(c.Index, c.Delta, c.Following);
    std::vector<int32_t> times;
    for (const auto& key : layer.Keys) times.push_back(key.Time);
    EXPECT_EQ(times, c.Want) << c.Index << " " << c.Delta;
  }
}

TEST(LayerKeys, ShiftRepairsDecreasingTimes) {
  TABMPLayer10 layer;
  SetTimes(layer, {0, 500, 400, 400});
  // A zero shift still walks the later keys: 400 after 500 becomes 501, and the next 400 becomes
  // 502.
  layer.ShiftKeyTime(0, 0, false);
  EXPECT_EQ(layer.Keys[2].Time, 501);
  EXPECT_EQ(layer.Keys[3].Time, 502);
}

// The key search keeps its own copy of the key times: after each way of
// editing the keys, it finds what a search of the keys themselves finds.
TEST(LayerKeys, SearchFollowsEveryKindOfKeyEdit) {
  // Builds a key with only its time set. Every other field stays at its default.
  auto key = [](int32_t Time) {
    TABMPKey k;
    k.Time = Time;
    return k;
  };
  struct TCase {
    const char* Edit;
    void (*Apply)(TABMPLayer10&);
  } cases[] = {
      {"element", [](TABMPLayer10& L) { L.Keys[1].Time = 2500; }},
      {"front", [](TABMPLayer10& L) { L.Keys.front().Time = 1500; }},
      {"back", [](TABMPLayer10& L) { L.Keys.back().Time = 500; }},
      {"range", [](TABMPLayer10& L) { for (TABMPKey& k : L.Keys) k.Time += 250; }},
      {"data", [](TABMPLayer10& L) { L.Keys.data()[2].Time = -100; }},
      {"grow", [](TABMPLayer10& L) { L.Keys.resize(6); }},
      {"shrink", [](TABMPLayer10& L) { L.Keys.resize(2); }},
      {"clear", [](TABMPLayer10& L) { L.Keys.clear(); }},
      {"push", [](TABMPLayer10& L) { L.Keys.push_back(TABMPKey()); }},
      {"insert", [](TABMPLayer10& L) { L.Keys.insert(L.Keys.begin() + 1, TABMPKey()); }},
      {"erase", [](TABMPLayer10& L) { L.Keys.erase(L.Keys.begin()); }},
      {"list", [](TABMPLayer10& L) { L.Keys = {TABMPKey(), TABMPKey()}; }},
      {"vector", [](TABMPLayer10& L) { L.Keys = std::vector<TABMPKey>(3); }},
      {"count", [](TABMPLayer10& L) { L.SetKeyCount(7); }},
      {"init", [](TABMPLayer10& L) { L.InitKey(2); }},
      {"shift", [](TABMPLayer10& L) { L.ShiftKeyTime(1, 1700, true); }},
      {"assign", [](TABMPLayer10& L) {
         TABMPLayer10 other;
         other.SetKeyCount(2);
         other.Keys[1].Time = 100;
         L.Assign(other);
       }},
  };
  for (const auto& c : cases) {
    TABMPLayer10 layer;
    layer.Keys = {key(0), key(1000), key(2000), key(3000), key(4000)};
    // A search first, so that an edit finds the times already copied.
    ASSERT_EQ(TAnimationBMP::FindKeyAt(layer, 2500), 2);
    c.Apply(layer);
    // The brute-force reference takes the last index whose time is at or below the clock, the rule
    // KeyLookup shows, so it also holds when an edit leaves times out of order.
    for (int32_t clock = -500; clock <= 8000; clock += 250) {
      int32_t want = -1;
      for (int32_t i = 0; i < layer.KeyCount(); ++i)
        if (layer.Keys[size_t(i)].Time <= clock) want = i;
      EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, static_cast<float>(clock)), want) << c.Edit << " " << clock;
    }
  }
}

// A search started at a hint finds the last key at or below the clock,
// whatever the hint: inside, at and outside the keys, with equal times,
// with times out of order, and after an edit puts times out of order or
// back in order.
TEST(LayerKeys, HintedSearchFindsTheSameKeyForAnyHint) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Times;
  } cases[] = {
      {"ascending", {0, 100, 200, 300, 400}},
      {"equal times", {0, 100, 100, 100, 300}},
      {"decreasing", {0, 300, 100, 200, 50}},
      {"one key", {100}},
      {"none", {}},
  };
  // Hints run from -2 to one past the count, so hints below, inside and beyond the keys must all
  // give the same answer as the scan.
  auto check = [](const TABMPLayer10& Layer, const char* Name) {
    for (int32_t clock = -100; clock <= 500; clock += 25) {
      int32_t want = -1;
      for (int32_t i = 0; i < Layer.KeyCount(); ++i)
        if (Layer.Keys[size_t(i)].Time <= clock) want = i;
      for (int32_t hint = -2; hint <= Layer.KeyCount() + 1; ++hint)
        EXPECT_EQ(TAnimationBMP::FindKeyAt(Layer, float(clock), hint), want)
            << Name << " clock " << clock << " hint " << hint;
    }
  };
  for (const auto& c : cases) {
    TABMPLayer10 layer;
    layer.Keys.clear();
    for (int32_t t : c.Times) {
      TABMPKey k;
      k.Time = t;
      layer.Keys.push_back(k);
    }
    check(layer, c.Name);
    if (layer.KeyCount() < 3) continue;
    // Moving key 1 to 450 puts the times out of order. The loop below then puts them back in
    // order, so the search has to notice both changes.
    layer.Keys[1].Time = 450;  // out of order
    check(layer, c.Name);
    for (int32_t i = 0; i < layer.KeyCount(); ++i) layer.Keys[size_t(i)].Time = i * 100;  // in order again
    check(layer, c.Name);
  }
  // Clocks beyond the 32-bit key times.
  TABMPLayer10 layer;  // keys at 0, 1000, 2000, 3000
  // Clocks far beyond 32-bit times still give the last key or -1 when a hint is given.
  EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, 1e12f, 1), 3);
  EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, -1e12f, 1), -1);
}

// A copied key list is searched by its own times, before and after either
// copy is edited.
TEST(LayerKeys, CopiesSearchTheirOwnTimes) {
  TABMPLayer10 layer;  // keys at 0, 1000, 2000, 3000
  ASSERT_EQ(TAnimationBMP::FindKeyAt(layer, 1500), 1);
  TABMPLayer10 copy;
  copy.Assign(layer);
  // Editing the copy moves its key 1 past 1500, so the copy answers key 0 while the original still
  // answers key 1. The edit to the original below does not reach the copy either.
  copy.Keys[1].Time = 1800;
  EXPECT_EQ(TAnimationBMP::FindKeyAt(copy, 1500), 0);
  EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, 1500), 1);
  layer.Keys[2].Time = 1200;
  EXPECT_EQ(TAnimationBMP::FindKeyAt(layer, 1500), 2);
  EXPECT_EQ(TAnimationBMP::FindKeyAt(copy, 1500), 0);
}

TEST(SpecialNames, MessageTestsLookForTheNameInsideTheKeyword) {
  struct TCase {
    const char* Name;
    // The rows fit a rule where the text after the star must be a case-insensitive prefix of the
    // keyword: "*mes" matches all three message names, "*MESS" matches message and messurface, and
    // "*message1" matches none. Names without a leading star match none of the message names.
    bool Message, MesAlpha, MesSurface, Rep, Link, LinkTarget;
  } cases[] = {
      {"*message", true, false, false, false, false, false},
      {"*MESS", true, false, true, false, false, false},
      {"*message1", false, false, false, false, false, false},
      {"*mes", true, true, true, false, false, false},
      {"*mesalpha", false, true, false, false, false, false},
      {"*messurface", false, false, true, false, false, false},
      {"message", false, false, false, false, false, false},
      {"*rep,0,1", false, false, false, true, false, false},
      {"*x*REP", false, false, false, true, false, false},
      {"rep*rep", false, false, false, false, false, false},
      {"*Link,@a", false, false, false, false, true, false},
      {"@a", false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsMessageName(c.Name), c.Message) << c.Name;
    EXPECT_EQ(IsMesAlphaName(c.Name), c.MesAlpha) << c.Name;
    EXPECT_EQ(IsMesSurfaceName(c.Name), c.MesSurface) << c.Name;
    EXPECT_EQ(IsReplacementName(c.Name), c.Rep) << c.Name;
    EXPECT_EQ(IsLinkName(c.Name), c.Link) << c.Name;
    EXPECT_EQ(IsLinkTargetName(c.Name), c.LinkTarget) << c.Name;
  }
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(ImageEffects, EffectStringsCallTheirFilters) {
  TARGB8888 picture;
  picture.SetSize(16, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x)
      picture.ScanLine(y)[x] =
          0xFF000000u | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 32) << 8;
  struct TCase {
    const char* Effect;
    void (*Expected)(TARGB8888&);  // null: the picture as it is
  } cases[] = {
      {"blur,6", [](TARGB8888& I) { I.BlurFilter(6, 6); }},
      {"Zoom,0,0,150", [](TARGB8888& I) { I.ZoomFilter(0, 0, 1.5f, 1.5f); }},
      {"zoom2,3,2,50,200", [](TARGB8888& I) { I.Zoom2Filter(3, 2, 0.5f, 2.0f); }},
      {"gamma,50\\mirror,1",
       [](TARGB8888& I) {
         I.GammaFilter(0.5f);
         I.MirrorFilter(true, false);
       }},
      {"color,4278190335,1", [](TARGB8888& I) { I.ColorFilter(0xFF0000FF, 3); }},
      {"color,$FF00FF00,0", [](TARGB8888& I) { I.ColorFilter(0xFF00FF00, 2); }},
      {"range,x,200", [](TARGB8888& I) { I.RangeFilter(0, 200); }},
      {"blur,3px", [](TARGB8888& I) { I.BlurFilter(4, 4); }},  // not a number: the default
      {"color,255,6", nullptr},
      {"sparkle,1,2", nullptr},
  };
  for (const auto& c : cases) {
    TABMPImageData10 entry("ImgDat0", nullptr, 0);
    entry.AssignImage(&picture);
    entry.SetEffect(c.Effect);
    TARGB8888 want;
    want.Assign(&picture);
    if (c.Expected) c.Expected(want);
    // Even an effect that applies no filter gives a Filtered picture, and GetImage returns it.
    const TARGB8888* got = entry.GetImage();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, entry.Filtered.get()) << c.Effect;
    ASSERT_EQ(got->Width(), want.Width()) << c.Effect;
    bool same = true;
    for (int32_t y = 0; y < want.Height(); ++y)
      same = same && std::equal(want.ScanLine(y), want.ScanLine(y) + want.Width(), got->ScanLine(y));
    EXPECT_TRUE(same) << c.Effect;
    // Filtering works on a copy: the source picture held by the entry keeps its pixels.
    EXPECT_EQ(entry.Picture()->ScanLine(0)[1], picture.ScanLine(0)[1]);  // the picture is untouched
  }
}

TEST(ImageEffects, HostileValuesAreBounded) {
  TARGB8888 picture;
  picture.SetSize(4, 4);
  // Extreme numbers, NaN, infinities and empty effect parts must all still yield an image; only
  // the presence of a picture is checked.
  for (const char* effect :
       {"blur,1e300,-1e300", "zoom,0,0,nan,inf", "zoom,2147483647,-2147483648,1e30",
        "stretch,-99999999999,0,99999999999,5", "bright,1e40,-1e40", "gamma,-1e39",
        "toneline,1e10,-1e10,nan,5", "chroma,1e300", "color,99999999999999999999,-1e300", "\\\\,,,\\", ""}) {
    TABMPImageData10 entry("ImgDat0", nullptr, 0);
    entry.AssignImage(&picture);
    entry.SetEffect(effect);
    EXPECT_NE(entry.GetImage(), nullptr) << effect;
  }
}

TEST(ImageEffects, SameTextInOtherCaseKeepsTheFilteredPicture) {
  TARGB8888 picture;
  picture.SetSize(4, 4);
  TABMPImageData10 entry("ImgDat0", nullptr, 0);
  entry.AssignImage(&picture);
  entry.SetEffect("blur,2");
  const TARGB8888* filtered = entry.Filtered.get();
  ASSERT_NE(filtered, nullptr);
  // Effect text is compared without regard to case, so the same text in capitals keeps the same
  // Filtered object instead of filtering again.
  entry.SetEffect("BLUR,2");
  EXPECT_EQ(entry.Filtered.get(), filtered);
  // An empty effect drops the filtered copy, and GetImage falls back to the unfiltered picture.
  entry.SetEffect("");
  EXPECT_EQ(entry.Filtered, nullptr);
  EXPECT_EQ(entry.GetImage(), entry.Picture());
}

}  // namespace
}  // namespace kiv
