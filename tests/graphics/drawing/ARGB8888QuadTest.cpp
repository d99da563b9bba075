// Images on quads and stretched blits: the geometry of the fill (identity,
// stretch, mirror, rotation, shear, degenerate and unusable corners, bands),
// the two-image combinations, every vector path against the reference on
// random draws of all drawing routines, and a picture to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "graphics/drawing/ARGB8888DrawKernels.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/image/ARGB8888Lib.h"
#include "graphics/support/KernelIsas.h"
#include "support/writers/PngWriter.h"

namespace kiv::ARGB8888QuadTest {
namespace {

using test::AllIsas;
using test::IsaName;
using test::TUseKernels;
using test::VectorIsas;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// A W x H source whose every pixel is opaque and tells its own position.
void Numbered(TARGB8888& Image, int32_t W, int32_t H) {
  Image.SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) Image.ScanLine(y)[x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
}

uint32_t At(int32_t X, int32_t Y) {
  return 0xFF000000u | uint32_t(Y) << 8 | uint32_t(X);
}

// A quad from its corners, with the given source positions (first image;
// the second gets the same).
TQuad MakeQuad(std::initializer_list<float> X, std::initializer_list<float> Y, std::initializer_list<float> U,
               std::initializer_list<float> V) {
  TQuad q{};
  std::copy(X.begin(), X.end(), q.X);
  std::copy(Y.begin(), Y.end(), q.Y);
  std::copy(U.begin(), U.end(), q.U1);
  std::copy(V.begin(), V.end(), q.V1);
  std::copy(U.begin(), U.end(), q.U2);
  std::copy(V.begin(), V.end(), q.V2);
  return q;
}

// The quad of a W x H image turned by Degrees about its centre, scaled and
// placed with its centre at (Cx, Cy).
TQuad TurnedQuad(int32_t W, int32_t H, double Degrees, double Scale, double Cx, double Cy) {
  TQuad q{};
  const double a = Degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  const double px[4] = {-W / 2.0, W / 2.0, W / 2.0, -W / 2.0}, py[4] = {-H / 2.0, -H / 2.0, H / 2.0, H / 2.0};
  const float u[4] = {0, float(W), float(W), 0}, v[4] = {0, 0, float(H), float(H)};
  for (int i = 0; i < 4; ++i) {
    q.X[i] = float(Cx + Scale * (px[i] * c - py[i] * s));
    q.Y[i] = float(Cy + Scale * (px[i] * s + py[i] * c));
    q.U1[i] = q.U2[i] = u[i];
    q.V1[i] = q.V2[i] = v[i];
  }
  return q;
}

int CountNot(const TARGB8888& Image, uint32_t Color) {
  int n = 0;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) n += Image.ScanLine(y)[x] != Color;
  return n;
}

void Draw(const TARGB8888& Src, TARGB8888& Dst, const TQuad& Q, int32_t ClipTop = 0,
          int32_t ClipBottom = 1024) {
  Src.DrawQuadTo(&Dst, Q, 0, 0xFFFFFF, 255, bmCopy, ClipTop, ClipBottom);
}

TEST(Quads, IdentityTakesTheBlitMirroredIsExactToo) {
  TARGB8888 src, dst, blit;
  Numbered(src, 5, 4);
  dst.SetSize(9, 9);
  Draw(src, dst, MakeQuad({2, 7, 7, 2}, {3, 3, 7, 7}, {0, 5, 5, 0}, {0, 0, 4, 4}));
  blit.SetSize(9, 9);
  src.DrawRectTo(&blit, 2, 3, 0, 0, 5, 4);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(dst.ScanLine(y)[x], blit.ScanLine(y)[x]) << x << "," << y;

  // Mirrored left to right: the general path, still one source pixel per
  // destination pixel.
  dst.SetSize(9, 9);
  Draw(src, dst, MakeQuad({2, 7, 7, 2}, {3, 3, 7, 7}, {5, 0, 0, 5}, {0, 0, 4, 4}));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.ScanLine(3 + y)[2 + x], At(4 - x, y)) << x << "," << y;
  EXPECT_EQ(CountNot(dst, 0), 20);
}

TEST(Quads, StretchTwoByTwoToFourByFour) {
  TARGB8888 src, dst;
  Numbered(src, 2, 2);
  dst.SetSize(6, 6);
  Draw(src, dst, MakeQuad({1, 5, 5, 1}, {1, 1, 5, 5}, {0, 2, 2, 0}, {0, 0, 2, 2}));
  // Positions 0.2 .. 1.3 over four pixels: columns 0, 1, 2 show source
  // column 0 and column 3 source column 1; rows likewise.
  const int32_t from[4] = {0, 0, 0, 1};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(dst.ScanLine(1 + y)[1 + x], At(from[x], from[y])) << x << "," << y;
  EXPECT_EQ(CountNot(dst, 0), 16);

  // The same through StretchRectTo, with a band: only its rows.
  dst.SetSize(6, 6);
  src.StretchRectTo(&dst, 0, 1, 1, 5, 5, 0, 0, 2, 2, 0xFFFFFF, 255, bmCopy, 3, 4);
  EXPECT_EQ(CountNot(dst, 0), 4);
  EXPECT_EQ(dst.ScanLine(3)[4], At(1, 0));
  // Opacity 0 or unusable edges draw nothing.
  src.StretchRectTo(&dst, 0, 0, 0, 6, 6, 0, 0, 2, 2, 0xFFFFFF, 0, bmCopy, 0, 6);
  src.StretchRectTo(&dst, 0, 0, 0, NaN, 6, 0, 0, 2, 2, 0xFFFFFF, 255, bmCopy, 0, 6);
  EXPECT_EQ(CountNot(dst, 0), 4);
}

TEST(Quads, StretchClipsBothRectanglesLinearly) {
  TARGB8888 src, dst;
  Numbered(src, 4, 1);
  dst.SetSize(4, 1);
  // Twice the size, half of it left of the destination: the right half of
  // the source lands in it.
  src.StretchRectTo(&dst, 0, -4, 0, 4, 1, 0, 0, 4, 1, 0xFFFFFF, 255, bmCopy, 0, 1);
  EXPECT_EQ(dst.ScanLine(0)[0], At(2, 0));
  EXPECT_EQ(dst.ScanLine(0)[3], At(3, 0));
  // Huge but finite edges clip like any others: what falls on the
  // destination is a sliver of the source narrower than 0.1, drawn as nothing.
  dst.SetSize(4, 1);
  src.StretchRectTo(&dst, 0, -3e38f, 0, 3e38f, 1, 0, 0, 4, 1, 0xFFFFFF, 255, bmCopy, 0, 1);
  EXPECT_EQ(CountNot(dst, 0), 0);
}

TEST(Quads, RotatedByNinetyDegrees) {
  TARGB8888 src, dst;
  Numbered(src, 4, 4);
  dst.SetSize(6, 6);
  // Corner 0 (the source's top-left) at the top right: source columns run
  // down the destination and source rows right to left.
  Draw(src, dst, MakeQuad({4, 4, 0, 0}, {0, 4, 4, 0}, {0, 4, 4, 0}, {0, 0, 4, 4}));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 1; x <= 4; ++x) EXPECT_EQ(dst.ScanLine(y)[x], At(y, 4 - x)) << x << "," << y;
  EXPECT_EQ(CountNot(dst, 0), 16);
}

// A texture turned within an upright quad is drawn turned: the fast paths
// are only for textures that are upright too.
TEST(Quads, TurnedTextureOnUprightQuad) {
  TARGB8888 src, dst;
  Numbered(src, 4, 4);
  dst.SetSize(4, 4);
  // Transposed: corner 1 shows the source's bottom-left.
  Draw(src, dst, MakeQuad({0, 4, 4, 0}, {0, 0, 4, 4}, {0, 0, 4, 4}, {0, 4, 4, 0}));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.ScanLine(y)[x], At(y, x)) << x << "," << y;
  // Stretched to twice the size, likewise.
  dst.SetSize(8, 8);
  Draw(src, dst, MakeQuad({0, 8, 8, 0}, {0, 0, 8, 8}, {0, 0, 4, 4}, {0, 4, 4, 0}));
  EXPECT_EQ(dst.ScanLine(7)[0], At(3, 0));
  EXPECT_EQ(dst.ScanLine(0)[7], At(0, 3));
}

// Turned by 30 degrees and sheared: every pixel drawn is a source pixel,
// the area is about the quad's, and nothing lies outside its bounds.
TEST(Quads, TurnedAndShearedCoverTheirArea) {
  TARGB8888 src;
  Numbered(src, 20, 20);
  struct Case {
    const char* Name;
    TQuad Quad;
    int Area;
  };
  const Case cases[] = {
      {"turned30", TurnedQuad(20, 20, 30, 1.0, 20, 20), 400},
      {"turned30scaled", TurnedQuad(20, 20, 30, 1.5, 20, 20), 900},
      {"sheared", MakeQuad({5, 25, 35, 15}, {5, 5, 25, 25}, {0, 20, 20, 0}, {0, 0, 20, 20}), 400},
  };
  for (const Case& c : cases) {
    TARGB8888 dst;
    dst.SetSize(40, 40);
    Draw(src, dst, c.Quad);
    const int drawn = CountNot(dst, 0);
    // The corners are pulled in by a pixel: the area shrinks a little.
    EXPECT_GT(drawn, c.Area * 80 / 100) << c.Name;
    EXPECT_LT(drawn, c.Area * 110 / 100) << c.Name;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 4; ++i) {
      minX = std::min(minX, c.Quad.X[i]);
      maxX = std::max(maxX, c.Quad.X[i]);
      minY = std::min(minY, c.Quad.Y[i]);
      maxY = std::max(maxY, c.Quad.Y[i]);
    }
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        const uint32_t p = dst.ScanLine(y)[x];
        if (p == 0) continue;
        ASSERT_LT(p & 0xFF, 20u) << c.Name;
        ASSERT_LT((p >> 8) & 0xFF, 20u) << c.Name;
        ASSERT_TRUE(x >= std::floor(minX) - 1 && x <= maxX + 1 && y >= std::floor(minY) - 1 && y <= maxY + 1)
            << c.Name << " " << x << "," << y;
      }
    }
  }
}

TEST(Quads, DegenerateOutsideAndUnusableCornersDrawNothing) {
  TARGB8888 src;
  Numbered(src, 8, 8);
  const TQuad cases[] = {
      MakeQuad({0, 4, 8, 12}, {0, 4, 8, 12}, {0, 8, 8, 0}, {0, 0, 8, 8}),            // all on a diagonal
      MakeQuad({5, 5, 5, 5}, {0, 3, 9, 12}, {0, 8, 8, 0}, {0, 0, 8, 8}),             // all on a vertical
      MakeQuad({20, 30, 30, 20}, {-30, -30, -20, -20}, {0, 8, 8, 0}, {0, 8, 8, 0}),  // wholly outside
      MakeQuad({1, NaN, 9, 1}, {1, 1, 9, 9}, {0, 8, 8, 0}, {0, 0, 8, 8}),
      MakeQuad({1, 9, 9, 1}, {1, 1, Inf, 9}, {0, 8, 8, 0}, {0, 0, 8, 8}),
      MakeQuad({1, 9e9f, 9, 1}, {1, 1, 9, 9}, {0, 8, 8, 0}, {0, 0, 8, 8}),
      MakeQuad({-3e38f, 3e38f, 3e38f, -3e38f}, {-3e38f, -3e38f, 3e38f, 3e38f}, {0, 8, 8, 0}, {0, 0, 8, 8}),
      MakeQuad({1, 9, 8, 1}, {1, 2, 9, 9}, {0, NaN, 8, 0}, {0, 0, 8, 8}),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TARGB8888 dst;
    dst.SetSize(12, 12);
    Draw(src, dst, cases[i]);
    EXPECT_EQ(CountNot(dst, 0), 0) << i;
    TARGB8888 second;
    second.Assign(&src);
    src.DrawCrossFadeQuadTo(&dst, &second, cases[i], 0, 0xFFFFFF, 255, 100, bmCopy, 0, 1024);
    EXPECT_EQ(CountNot(dst, 0), 0) << i;
  }
}

TEST(Quads, PartlyOutsideAndBand) {
  TARGB8888 src;
  Numbered(src, 16, 16);
  TARGB8888 dst;
  dst.SetSize(10, 10);
  // Turned and hanging over every edge: what lands inside is drawn.
  Draw(src, dst, TurnedQuad(16, 16, 30, 1.0, 5, 5));
  EXPECT_GT(CountNot(dst, 0), 70);
  // A band: only its rows.
  dst.SetSize(10, 10);
  Draw(src, dst, TurnedQuad(16, 16, 30, 1.0, 5, 5), 3, 6);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(dst.ScanLine(y)[x] != 0, y >= 3 && y < 6) << x << "," << y;
  // A quad wholly above or below the band draws nothing.
  dst.SetSize(10, 10);
  Draw(src, dst, MakeQuad({0, 9, 9, 0}, {0, 1, 3, 2}, {0, 16, 16, 0}, {0, 0, 16, 16}), 5, 10);
  Draw(src, dst, MakeQuad({0, 9, 9, 0}, {6, 7, 9, 8}, {0, 16, 16, 0}, {0, 0, 16, 16}), 0, 5);
  EXPECT_EQ(CountNot(dst, 0), 0);
}

TEST(Quads, TwoImageCombinations) {
  TARGB8888 red, blue, dst;
  red.SetSize(4, 4);
  blue.SetSize(4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      red.ScanLine(y)[x] = 0xFFFF0000;
      blue.ScanLine(y)[x] = 0xFF0000FF;
    }
  const TQuad turned = TurnedQuad(4, 4, 20, 2.0, 6, 6);
  dst.SetSize(12, 12);
  red.DrawCrossFadeQuadTo(&dst, &blue, turned, 0, 0xFFFFFF, 255, 128, bmCopy, 0, 1024);
  EXPECT_EQ(dst.ScanLine(6)[6], 0xFF7D0081u);  // red 125, blue 129

  // Progress 255: the receiver exactly as DrawQuadTo draws it.
  TARGB8888 want;
  want.SetSize(12, 12);
  red.DrawQuadTo(&want, turned, 0, 0xFFFFFF, 255, bmAlpha, 0, 1024);
  dst.SetSize(12, 12);
  red.DrawRuleQuadTo(&dst, &blue, turned, 0, 0xFFFFFF, 255, 255, 3, bmAlpha, 0, 1024);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(dst.ScanLine(y)[x], want.ScanLine(y)[x]);
  // Progress 0 draws nothing; a black mask at Factor 255 neither.
  dst.SetSize(12, 12);
  red.DrawRuleQuadTo(&dst, &blue, turned, 0, 0xFFFFFF, 255, 0, 3, bmAlpha, 0, 1024);
  TARGB8888 black;
  black.SetSize(4, 4);
  red.DrawMaskQuadTo(&dst, &black, turned, 0, 0xFFFFFF, 255, 255, bmAlpha, 0, 1024);
  EXPECT_EQ(CountNot(dst, 0), 0);
  // The mask's blue scales the alpha: blue 255 at Factor 255 gives 255 x 255 / 256.
  red.DrawMaskQuadTo(&dst, &blue, turned, 0, 0xFFFFFF, 255, 255, bmCopy, 0, 1024);
  EXPECT_EQ(dst.ScanLine(6)[6], 0xFEFF0000u);
  // A bright rule shows first: at Progress 128 and softness 0, o = 127 x 511 /
  // 255 - 256 = -2, so blue 255 weighs 255 and the alpha is 255 x 127 / 128;
  // a dark rule (blue 0) weighs 2 and gives alpha 255 x 1 / 128.
  dst.SetSize(12, 12);
  red.DrawRuleQuadTo(&dst, &blue, turned, 0, 0xFFFFFF, 255, 128, 0, bmCopy, 0, 1024);
  EXPECT_EQ(dst.ScanLine(6)[6], 0xFDFF0000u);
  red.DrawRuleQuadTo(&dst, &black, turned, 0, 0xFFFFFF, 255, 128, 0, bmCopy, 0, 1024);
  EXPECT_EQ(dst.ScanLine(6)[6], 0x01FF0000u);
}

// Random draws of every routine, on images of odd and even widths, with
// random rectangles, quads, bands, modes, opacities and interlace: every
// vector kernel set leaves exactly the reference's pixels.
class DrawRoutines : public testing::Test {
 protected:
  void SetUp() override {
    savedInterlace_ = InterlaceDrawing;
    savedParity_ = FrameParity;
  }
  void TearDown() override {
    InterlaceDrawing = savedInterlace_;
    FrameParity = savedParity_;
  }

 private:
  uint8_t savedInterlace_ = 0;
  int32_t savedParity_ = 0;
};

void RandomPixels(TARGB8888& Image, std::mt19937& Random) {
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      uint32_t p = Random();
      if ((x / 5 + y) % 4 == 0) p &= 0x00FFFFFF;
      if ((x / 7 + y) % 4 == 1) p |= 0xFF000000;
      Image.ScanLine(y)[x] = p;
    }
}

using TRoutine = std::function<void(TARGB8888& Dest)>;

TRoutine RandomRoutine(std::mt19937& R, const TARGB8888& A, const TARGB8888& B) {
  auto f = [&](float lo, float hi) { return lo + float(R() % 10000) / 10000.0f * (hi - lo); };
  auto i = [&](int32_t lo, int32_t hi) { return int32_t(lo + int64_t(R() % uint32_t(hi - lo + 1))); };
  const uint32_t add = R() % 2 ? 0 : uint32_t(R()), mul = R() % 3 ? 0xFFFFFF : uint32_t(R());
  const uint8_t opacity = uint8_t(R() % 3 ? 255 : R()), mode = uint8_t(R() % 4 ? R() % 10 : R());
  const uint8_t factor = uint8_t(R()), softness = uint8_t(R() % 3 ? R() % 8 : R());
  const int32_t clipTop = i(-5, 30), clipBottom = i(clipTop - 3, 70);
  const int32_t x = i(-20, 60), y = i(-20, 50), l = i(-10, 50), t = i(-10, 40), r = i(-10, 50),
                b = i(-10, 40);
  TQuad q = R() % 2 ? TurnedQuad(A.Width(), A.Height(), f(-180, 180), f(0.3f, 3.0f), f(-10, 70), f(-10, 60))
                    : MakeQuad({f(-20, 70), f(-20, 70), f(-20, 70), f(-20, 70)},
                               {f(-20, 60), f(-20, 60), f(-20, 60), f(-20, 60)},
                               {f(-5, 40), f(-5, 40), f(-5, 40), f(-5, 40)},
                               {f(-5, 40), f(-5, 40), f(-5, 40), f(-5, 40)});
  const float sx[4] = {f(-20, 70), f(-20, 70), f(-20, 40), f(-20, 40)};
  const TARGB8888* a = &A;
  const TARGB8888* b2 = &B;
  switch (R() % 11) {
    case 0:
      return [=](TARGB8888& D) { a->DrawQuadTo(&D, q, add, mul, opacity, mode, clipTop, clipBottom); };
    case 1:
      return [=](TARGB8888& D) {
        a->StretchRectTo(&D, add, sx[0], sx[2], sx[1], sx[3], float(l), float(t), float(r), float(b), mul,
                         opacity, mode, clipTop, clipBottom);
      };
    case 2:
      return [=](TARGB8888& D) {
        a->DrawCrossFadeQuadTo(&D, b2, q, add, mul, opacity, factor, mode, clipTop, clipBottom);
      };
    case 3:
      return [=](TARGB8888& D) {
        a->DrawRuleQuadTo(&D, b2, q, add, mul, opacity, factor, softness, mode, clipTop, clipBottom);
      };
    case 4:
      return [=](TARGB8888& D) {
        a->DrawMaskQuadTo(&D, b2, q, add, mul, opacity, factor, mode, clipTop, clipBottom);
      };
    case 5:
      return [=](TARGB8888& D) { a->CrossFadeTo(&D, b2, x, y, l, t, r, b, factor); };
    case 6:
      return [=](TARGB8888& D) { a->RuleFadeTo(&D, b2, x, y, l, t, r, b, factor, softness); };
    case 7:
      return [=](TARGB8888& D) {
        a->RuleBlitTo(&D, x, y, l, t, r, b, add, mul, opacity, softness, mode, clipTop, clipBottom);
      };
    case 8:
      return
          [=](TARGB8888& D) { D.FillQuad(q, add, uint32_t(x * 7919), opacity, mode, clipTop, clipBottom); };
    case 9:
      return [=](TARGB8888& D) {
        D.FillRectColor(add, uint32_t(y * 104729), float(l), float(t), float(r), float(b), opacity, mode,
                        clipTop, clipBottom);
      };
    default:
      return [=](TARGB8888& D) {
        a->BlendRectTo(&D, add, float(x), float(y), float(l), float(t), float(r), float(b), mul, opacity,
                       mode, clipTop, clipBottom);
      };
  }
}

TEST_F(DrawRoutines, RandomDrawsMatchReference) {
  std::mt19937 random(7411);
  for (int round = 0; round < 300; ++round) {
    TARGB8888 a, b, want;
    a.SetSize(int32_t(1 + random() % 41), int32_t(1 + random() % 33));
    b.SetSize(int32_t(1 + random() % 45), int32_t(1 + random() % 37));
    want.SetSize(int32_t(1 + random() % 64), int32_t(1 + random() % 48));
    RandomPixels(a, random);
    RandomPixels(b, random);
    RandomPixels(want, random);
    std::vector<TRoutine> calls;
    std::vector<std::pair<uint8_t, int32_t>> interlace;
    for (int k = 0; k < 5; ++k) {
      calls.push_back(RandomRoutine(random, a, b));
      interlace.emplace_back(uint8_t(random() % 3 == 0), int32_t(random() & 1));
    }
    auto run = [&](TARGB8888& Dest) {
      for (size_t k = 0; k < calls.size(); ++k) {
        InterlaceDrawing = interlace[k].first;
        FrameParity = interlace[k].second;
        calls[k](Dest);
      }
      InterlaceDrawing = 0;
    };
    std::vector<std::unique_ptr<TARGB8888>> got;
    for (TKernelIsa isa : VectorIsas()) {
      got.push_back(std::make_unique<TARGB8888>());
      got.back()->Assign(&want);
      TUseKernels use(isa);
      run(*got.back());
    }
    {
      TUseKernels use(TKernelIsa::Scalar);
      run(want);
    }
    for (size_t k = 0; k < got.size(); ++k)
      for (int32_t y = 0; y < want.Height(); ++y)
        for (int32_t x = 0; x < want.Width(); ++x)
          ASSERT_EQ(got[k]->ScanLine(y)[x], want.ScanLine(y)[x])
              << "round " << round << " " << IsaName(VectorIsas()[k]) << " pixel " << x << "," << y;
  }
}

// The sampling kernels against the reference on long rows in every
// direction, tails included.
TEST(SampleKernels, MatchReference) {
  TARGB8888 src;
  std::mt19937 random(99);
  src.SetSize(97, 61);
  RandomPixels(src, random);
  const TDrawKernelSet& reference = *BlendKernels(TKernelIsa::Scalar).Draw;
  for (TKernelIsa isa : VectorIsas()) {
    const TDrawKernelSet& kernels = *BlendKernels(isa).Draw;
    for (int round = 0; round < 500; ++round) {
      const int count = int(1 + random() % 60);
      // Start anywhere, step so that the last sample stays inside.
      const int32_t u = int32_t(random() % (97 * 4096)), v = int32_t(random() % (61 * 4096));
      const int32_t du = count > 1 ? int32_t(int64_t(random() % (97 * 4096)) - u) / (count - 1) : 0;
      const int32_t dv = round % 3 == 0 ? 0
                         : count > 1    ? int32_t(int64_t(random() % (61 * 4096)) - v) / (count - 1)
                                        : 0;
      std::vector<uint32_t> got(count), want(count);
      kernels.Sample(got.data(), src.ScanLine(0), 97, count, u, v, du, dv);
      reference.Sample(want.data(), src.ScanLine(0), 97, count, u, v, du, dv);
      ASSERT_EQ(got, want) << IsaName(isa) << " round " << round;
      std::vector<int32_t> columns(count);
      for (int j = 0; j < count; ++j) columns[j] = int32_t(random() % 97);
      kernels.Gather(got.data(), src.ScanLine(5), 97, columns.data(), count);
      reference.Gather(want.data(), src.ScanLine(5), 97, columns.data(), count);
      ASSERT_EQ(got, want) << IsaName(isa) << " gather " << round;
    }
  }
}

// The gather of the stretched blits on rows of their own size (a read past
// either end shows under the sanitizers): columns a fixed step apart, from
// four per pixel to one in four, starting anywhere and running up to the
// row's end, so that the near-column path meets its window at both ends.
TEST(SampleKernels, GatherOfSteppedColumnsMatchesReference) {
  const TDrawKernelSet& reference = *BlendKernels(TKernelIsa::Scalar).Draw;
  std::mt19937 random(5);
  for (int32_t width : {1, 8, 15, 16, 17, 31, 40, 97}) {
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (uint32_t& p : row) p = random();
    for (int32_t step : {1024, 2048, 4095, 4096, 6000, 8192, 8195, 9000, 12000, 16384}) {
      for (int32_t start : {0, width / 3, width - 1}) {
        std::vector<int32_t> columns;
        for (int64_t u = int64_t(start) * 4096 + 819; (u >> 12) < width && columns.size() < 100; u += step)
          columns.push_back(int32_t(u >> 12));
        for (TKernelIsa isa : VectorIsas()) {
          std::vector<uint32_t> got(columns.size()), want(columns.size());
          BlendKernels(isa).Draw->Gather(got.data(), row.data(), width, columns.data(), int(columns.size()));
          reference.Gather(want.data(), row.data(), width, columns.data(), int(columns.size()));
          ASSERT_EQ(got, want) << IsaName(isa) << " width " << width << " step " << step << " from " << start;
        }
      }
    }
  }
}

// Stretched blits by about a half and about two, onto odd sizes, partly off
// the destination and cut by a band: every set gives the reference's bytes.
TEST_F(DrawRoutines, HalvedAndDoubledStretchesMatchReference) {
  struct TCase {
    int32_t SrcW, SrcH;
    float L, T, R, B;  // destination rectangle
    int32_t ClipTop, ClipBottom;
  };
  const TCase cases[] = {
      {67, 23, 0, 0, 33, 11, 0, 100},  {66, 22, 5, 3, 38, 14, 0, 100}, {131, 9, -7, -2, 58, 3, 0, 100},
      {101, 41, 40, 6, 91, 27, 9, 20}, {16, 16, 0, 0, 8, 8, 0, 100},   {33, 17, 1, 1, 67, 35, 0, 100},
      {17, 5, -10, 0, 24, 10, 2, 7},   {40, 12, 30, 0, 50, 6, 0, 100}, {97, 13, 2, 2, 36, 9, 0, 100},
  };
  std::mt19937 random(21);
  for (const TCase& c : cases) {
    TARGB8888 src, start;
    src.SetSize(c.SrcW, c.SrcH);
    start.SetSize(61, 37);
    RandomPixels(src, random);
    RandomPixels(start, random);
    for (uint8_t mode : {uint8_t(bmCopy), uint8_t(bmAlpha)}) {
      auto draw = [&](TARGB8888& Dest) {
        Dest.Assign(&start);
        src.StretchRectTo(&Dest, 0, c.L, c.T, c.R, c.B, 0, 0, float(c.SrcW), float(c.SrcH), 0xFFFFFF, 255,
                          mode, c.ClipTop, c.ClipBottom);
      };
      TARGB8888 want;
      {
        TUseKernels use(TKernelIsa::Scalar);
        draw(want);
      }
      int changed = 0;
      for (int32_t y = 0; y < want.Height(); ++y)
        for (int32_t x = 0; x < want.Width(); ++x) changed += want.ScanLine(y)[x] != start.ScanLine(y)[x];
      ASSERT_GT(changed, 0) << c.SrcW << "x" << c.SrcH;
      for (TKernelIsa isa : VectorIsas()) {
        TARGB8888 got;
        TUseKernels use(isa);
        draw(got);
        for (int32_t y = 0; y < want.Height(); ++y)
          for (int32_t x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.ScanLine(y)[x], want.ScanLine(y)[x])
                << IsaName(isa) << " " << c.SrcW << "x" << c.SrcH << " pixel " << x << "," << y;
      }
    }
  }
}

// A scene to look at: a checker background, a picture turned and scaled on
// it, a mirrored copy, a cross-fade of two pictures on a turned quad, and a
// rule transition, all kernel sets alike.
TEST_F(DrawRoutines, ScenePicture) {
  TARGB8888 picture, other, rule;
  picture.SetSize(64, 48);
  other.SetSize(64, 48);
  rule.SetSize(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t dx = x - 32, dy = y - 24;
      const uint32_t a = dx * dx + dy * dy < 22 * 22 ? 255u : 96u;
      picture.ScanLine(y)[x] = a << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x40;
      other.ScanLine(y)[x] = 0xFF000000u | ((x / 8 + y / 8) % 2 ? 0xF0C020u : 0x2040F0u);
      rule.ScanLine(y)[x] = uint32_t(x * 4);
    }
  std::vector<std::unique_ptr<TARGB8888>> scenes;
  for (TKernelIsa isa : AllIsas()) {
    TUseKernels use(isa);
    auto scene = std::make_unique<TARGB8888>();
    scene->SetSize(320, 200);
    for (int32_t y = 0; y < 200; y += 10)
      for (int32_t x = 0; x < 320; x += 10)
        scene->FillRect(x, y, x + 10, y + 10, (x + y) / 10 % 2 ? 0xFFD0D0D0 : 0xFFA0A0A0);
    picture.DrawQuadTo(scene.get(), TurnedQuad(64, 48, 30, 1.6, 70, 60), 0, 0xFFFFFF, 255, bmAlpha, 0, 1024);
    TQuad mirrored = TurnedQuad(64, 48, -15, 1.0, 170, 50);
    std::swap(mirrored.U1[0], mirrored.U1[1]);
    std::swap(mirrored.U1[2], mirrored.U1[3]);
    picture.DrawQuadTo(scene.get(), mirrored, 0x202000, 0xFFC0C0, 200, bmAlpha, 0, 1024);
    picture.DrawCrossFadeQuadTo(scene.get(), &other, TurnedQuad(64, 48, 60, 1.3, 260, 60), 0, 0xFFFFFF, 255,
                                128, bmAlpha, 0, 1024);
    picture.DrawRuleQuadTo(scene.get(), &rule, TurnedQuad(64, 48, 10, 1.2, 80, 150), 0, 0xFFFFFF, 255, 128, 3,
                           bmAlpha, 0, 1024);
    picture.StretchRectTo(scene.get(), 0, 150, 120, 310, 190, 0, 0, 64, 48, 0xFFFFFF, 255, bmAlpha, 0, 1024);
    scenes.push_back(std::move(scene));
  }
  for (size_t k = 1; k < scenes.size(); ++k)
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(scenes[k]->ScanLine(y)[x], scenes[0]->ScanLine(y)[x]);
  EXPECT_TRUE(test::WritePng(*scenes.back(), test::PngOutputPath("quad_scene")));
}

}  // namespace
}  // namespace kiv::ARGB8888QuadTest
