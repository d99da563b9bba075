// The whole-rectangle transitions (cross-fade, rule fade, rule blit, average)
// and their kernels: every vector kernel against the reference over all byte
// combinations, the hand-computed cases, and the faults the rules must not
// have (wrapping softness, writing past a smaller destination).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/drawing/ARGB8888Draw.h"
#include "graphics/drawing/ARGB8888DrawKernels.h"
#include "graphics/image/ARGB8888Clip.h"
#include "graphics/image/ARGB8888Lib.h"
#include "graphics/support/KernelIsas.h"

namespace kiv::ARGB8888TransitionTest {
namespace {

using test::AllSets;
using test::IsaName;
using test::TUseKernels;
using test::VectorIsas;

const TDrawKernelSet& Kernels(TKernelIsa Isa) {
  return *BlendKernels(Isa).Draw;
}

void Fill(TARGB8888& Image, uint32_t Color) {
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) Image.ScanLine(y)[x] = Color;
}

// Rows of every A byte against every B byte (each channel its own
// arrangement), for every weight: mix and rule kernels give the reference's
// bytes, on runs whose length leaves every tail length.
TEST(TransitionKernels, MixAndRuleMatchReferenceOnAllBytes) {
  const TDrawKernelSet& reference = Kernels(TKernelIsa::Scalar);
  std::vector<uint32_t> a(256), b(256), got(256), want(256);
  for (TKernelIsa isa : VectorIsas()) {
    const TDrawKernelSet& kernels = Kernels(isa);
    for (int bv = 0; bv < 256; ++bv) {
      for (int i = 0; i < 256; ++i) {
        a[i] = uint32_t(i) << 24 | uint32_t(i ^ 0x55) << 16 | uint32_t(255 - i) << 8 | uint32_t(i);
        b[i] = uint32_t(bv) << 24 | uint32_t(255 - bv) << 16 | uint32_t(bv ^ 0xAA) << 8 | uint32_t(bv);
      }
      const int count = 256 - bv % 8;
      for (int k : {0, 1, 63, 64, 126, 127}) {
        kernels.Mix(got.data(), a.data(), b.data(), count, k);
        reference.Mix(want.data(), a.data(), b.data(), count, k);
        ASSERT_EQ(got, want) << IsaName(isa) << " mix b=" << bv << " k=" << k;
      }
      for (int exponent : {0, 1, 3, 7, 8, 9, 16, 31}) {
        for (int offset : {-256, -255, -2, -1, 0, 1, 127, 200, 255}) {
          const TRuleWeight weight{offset, exponent};
          kernels.Rule(got.data(), a.data(), b.data(), count, weight);
          reference.Rule(want.data(), a.data(), b.data(), count, weight);
          ASSERT_EQ(got, want) << IsaName(isa) << " rule b=" << bv << " o=" << offset << " e=" << exponent;
        }
      }
    }
  }
}

TEST(TransitionKernels, RuleWeightSaturatesInsteadOfWrapping) {
  struct Case {
    int32_t Value, Offset, Exponent, Want;
  };
  const Case cases[] = {
      {255, -1, 7, 255},   // 256 x 128 would read as -32768 in a 16-bit lane
      {255, 127, 8, 255},  // 128 x 256 likewise
      {200, 127, 8, 255},  {127, 127, 8, 0},  {128, 127, 16, 255},  // a 16-bit 2^16 would be 0
      {128, 127, 31, 255}, {100, 101, 31, 0}, {10, 5, 2, 20},      {0, -256, 0, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RuleWeightOf(c.Value, {c.Offset, c.Exponent}), c.Want)
        << c.Value << " " << c.Offset << " " << c.Exponent;
}

TEST(Transitions, CrossFadeEnds) {
  TARGB8888 a, b, dst;
  a.SetSize(4, 2);
  b.SetSize(4, 2);
  dst.SetSize(4, 2);
  Fill(a, 0xFF0000FF);
  Fill(b, 0x00FF0000);
  a.CrossFadeTo(&dst, &b, 0, 0, 0, 0, 4, 2, 255);
  EXPECT_EQ(dst.ScanLine(1)[3], 0xFF0000FFu);
  a.CrossFadeTo(&dst, &b, 0, 0, 0, 0, 4, 2, 0);
  // A + floor((B - A) x 127 / 128) per channel.
  EXPECT_EQ(dst.ScanLine(0)[0], 0x01FD0001u);
  // An odd last column is left alone.
  Fill(dst, 0);
  a.CrossFadeTo(&dst, &b, 0, 0, 0, 0, 3, 1, 255);
  EXPECT_EQ(dst.ScanLine(0)[1], 0xFF0000FFu);
  EXPECT_EQ(dst.ScanLine(0)[2], 0u);
  // A target smaller than the source rectangle draws nothing.
  TARGB8888 small;
  small.SetSize(2, 2);
  Fill(dst, 0);
  a.CrossFadeTo(&dst, &small, 0, 0, 0, 0, 4, 2, 255);
  a.CrossFadeTo(&dst, nullptr, 0, 0, 0, 0, 4, 2, 255);
  EXPECT_EQ(dst.ScanLine(0)[0], 0u);
}

// A destination smaller than the receiver: the transitions write only
// inside it, from the matching source pixels.
TEST(Transitions, SmallerDestinationIsClipped) {
  TARGB8888 a, b, dst;
  a.SetSize(16, 16);
  b.SetSize(16, 16);
  Fill(a, 0xFF102030);
  Fill(b, 0xFF405060);
  dst.SetSize(5, 3);
  a.CrossFadeTo(&dst, &b, 2, 1, 0, 0, 16, 16, 255);
  EXPECT_EQ(dst.ScanLine(0)[2], 0u);
  EXPECT_EQ(dst.ScanLine(1)[2], 0xFF102030u);
  EXPECT_EQ(dst.ScanLine(2)[3], 0xFF102030u);
  EXPECT_EQ(dst.ScanLine(2)[4], 0u);  // an odd last column
  Fill(dst, 0);
  a.RuleFadeTo(&dst, &b, -3, -3, 0, 0, 16, 16, 255, 0);
  EXPECT_EQ(dst.ScanLine(2)[3], 0xFF102030u);
  a.AverageRectTo(&dst, 0, 0, 0, 0, 16, 16);
  a.RuleBlitTo(&dst, 0, 0, 0, 0, 16, 16, 0, 0xFFFFFFFF, 255, 0, 1, 0, 1024);
}

TEST(Transitions, RuleFadeOrderAndSoftness) {
  TARGB8888 rule, target, dst;
  rule.SetSize(4, 1);
  target.SetSize(4, 1);
  dst.SetSize(4, 1);
  const uint32_t rules[4] = {0x00000000, 0x40000000, 0xC0000000, 0xFF000000};
  for (int i = 0; i < 4; ++i) rule.ScanLine(0)[i] = rules[i];
  Fill(target, 0xFFFFFFFF);
  // Progress 0 draws nothing.
  rule.RuleFadeTo(&dst, &target, 0, 0, 0, 0, 4, 1, 0, 0);
  EXPECT_EQ(dst.ScanLine(0)[3], 0u);
  // Progress 255, softness 0: the receiver everywhere.
  rule.RuleFadeTo(&dst, &target, 0, 0, 0, 0, 4, 1, 255, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.ScanLine(0)[i], rules[i]);
  // Midway with a sharp edge: the high rule values have turned to the target.
  struct Case {
    uint8_t Progress, Softness;
    uint32_t Want[4];
  };
  const Case cases[] = {
      // o = (257 x 128) / 255 - 2 = 127 at softness 7: 0xC0 and 0xFF are past it.
      {128, 7, {0x00000000, 0x40000000, 0xFEFDFDFD, 0xFFFDFDFD}},
      // Softness 8: o = 127 again; (0xFF - 127) x 256 saturates instead of
      // wrapping to a negative 16-bit value, which would keep the receiver.
      {128, 8, {0x00000000, 0x40000000, 0xFEFDFDFD, 0xFFFDFDFD}},
      // Softness 16: 2^16 is no 16-bit value; the whole product still counts.
      {128, 16, {0x00000000, 0x40000000, 0xFEFDFDFD, 0xFFFDFDFD}},
      // Softness 0: o = 0 and w = a, the mix follows the rule value.
      {128, 0, {0x00000000, 0x6F3F3F3F, 0xEFBFBFBF, 0xFFFDFDFD}},
  };
  for (const Case& c : cases) {
    rule.RuleFadeTo(&dst, &target, 0, 0, 0, 0, 4, 1, c.Progress, c.Softness);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(dst.ScanLine(0)[i], c.Want[i]) << std::hex << int(c.Softness) << " pixel " << i;
  }
}

TEST(Transitions, RuleBlitAndAverage) {
  TARGB8888 src, dst;
  src.SetSize(2, 3);
  dst.SetSize(2, 3);
  Fill(src, 0x80FF0000);
  Fill(dst, 0xFF0000FF);
  // At full opacity and no softness the receiver replaces the destination;
  // the band limits the rows.
  src.RuleBlitTo(&dst, 0, 0, 0, 0, 2, 3, 0, 0xFFFFFFFF, 255, 0, 2, 1, 2);
  EXPECT_EQ(dst.ScanLine(0)[0], 0xFF0000FFu);
  EXPECT_EQ(dst.ScanLine(1)[1], 0x80FF0000u);
  EXPECT_EQ(dst.ScanLine(2)[0], 0xFF0000FFu);
  src.RuleBlitTo(&dst, 0, 0, 0, 0, 2, 3, 0, 0xFFFFFFFF, 0, 0, 2, 0, 3);
  EXPECT_EQ(dst.ScanLine(0)[0], 0xFF0000FFu);
  src.AverageRectTo(&dst, 0, 0, 0, 0, 2, 3);
  EXPECT_EQ(dst.ScanLine(0)[1], 0xBF7F007Fu);
}

// One call of a whole-rectangle routine, drawn at random.
struct TRectCall {
  int Op;  // 0 cross-fade, 1 rule fade, 2 rule blit, 3 average, 4 alpha
  int32_t X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom;
  uint8_t Amount, Softness;
  bool Interlace;
  int32_t Parity;
};

void RandomPixels(TARGB8888& Image, std::mt19937& Random) {
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) Image.ScanLine(y)[x] = Random();
}

void RunRectCall(const TRectCall& C, const TARGB8888& Source, const TARGB8888& Target, TARGB8888& Dest) {
  InterlaceDrawing = C.Interlace ? 1 : 0;
  FrameParity = C.Parity;
  switch (C.Op) {
    case 0:
      Source.CrossFadeTo(&Dest, &Target, C.X, C.Y, C.SrcLeft, C.SrcTop, C.SrcRight, C.SrcBottom, C.Amount);
      break;
    case 1:
      Source.RuleFadeTo(&Dest, &Target, C.X, C.Y, C.SrcLeft, C.SrcTop, C.SrcRight, C.SrcBottom, C.Amount,
                        C.Softness);
      break;
    case 2:
      Source.RuleBlitTo(&Dest, C.X, C.Y, C.SrcLeft, C.SrcTop, C.SrcRight, C.SrcBottom, 0, NoMultiply, C.Amount,
                        C.Softness, 1, DefaultClipTop, DefaultClipBottom);
      break;
    case 3:
      Source.AverageRectTo(&Dest, C.X, C.Y, C.SrcLeft, C.SrcTop, C.SrcRight, C.SrcBottom);
      break;
    default:
      Dest.SetAlphaRect(C.X, C.Y, C.X + C.SrcRight, C.Y + C.SrcBottom, C.Amount);
  }
  InterlaceDrawing = 0;
  FrameParity = 0;
}

// The pixels a call may write: whole pairs from the left edge of its
// clipped rectangle (an odd last column is not among them).
bool MayWrite(const TRectCall& C, const TARGB8888& Source, const TARGB8888& Dest, int32_t X, int32_t Y) {
  if (C.Op == 4) {
    TClipRect r{C.X, C.Y, C.X + C.SrcRight, C.Y + C.SrcBottom};
    if (!ClipRectToImage(r, Dest.Width(), Dest.Height())) return false;
    return Y >= r.Top && Y < r.Bottom && X >= r.Left && X < r.Left + ((r.Right - r.Left) & ~1);
  }
  TBlitRect r{C.X, C.Y, C.SrcLeft, C.SrcTop, C.SrcRight, C.SrcBottom};
  if (!ClipBlitRect(r, Source.Width(), Source.Height(), Dest.Width(), Dest.Height())) return false;
  return Y >= r.Y && Y < r.Y + r.Height() && X >= r.X && X < r.X + (r.Width() & ~1);
}

// Odd and even widths, rectangles clipped on every side, every amount and
// interlace: each kernel set writes exactly the reference's pixels, and
// none of them writes outside the pairs of the clipped rectangle.
TEST(Transitions, AnyWidthAndClippingMatchReference) {
  std::mt19937 random(80);
  auto between = [&random](int32_t Low, int32_t High) { return Low + int32_t(random() % uint32_t(High - Low + 1)); };
  for (int round = 0; round < 600; ++round) {
    TARGB8888 source, target, before;
    const int32_t w = between(1, 41), h = between(1, 9);
    source.SetSize(w, h);
    target.SetSize(w, h);
    before.SetSize(between(1, 45), between(1, 11));
    RandomPixels(source, random);
    RandomPixels(target, random);
    RandomPixels(before, random);
    TRectCall c{int(round % 5), between(-6, before.Width()), between(-3, before.Height()), between(-4, w),
                between(-2, h), between(0, w + 4), between(0, h + 2), uint8_t(random()), uint8_t(random() % 40),
                random() % 3 == 0, int32_t(random() % 2)};
    if (c.Op == 4) {
      c.SrcRight = between(0, before.Width() + 6);
      c.SrcBottom = between(0, before.Height() + 3);
    }
    TARGB8888 want;
    want.Assign(&before);
    {
      TUseKernels use(TKernelIsa::Scalar);
      RunRectCall(c, source, target, want);
    }
    for (int32_t y = 0; y < want.Height(); ++y)
      for (int32_t x = 0; x < want.Width(); ++x)
        if (want.ScanLine(y)[x] != before.ScanLine(y)[x]) {
          ASSERT_TRUE(MayWrite(c, source, want, x, y)) << "round " << round << " op " << c.Op << " wrote " << x
                                                      << "," << y << " of a " << want.Width() << " wide image";
        }
    for (const TBlendKernelSet* set : AllSets()) {
      TARGB8888 got;
      got.Assign(&before);
      TUseKernels use(*set);
      RunRectCall(c, source, target, got);
      for (int32_t y = 0; y < want.Height(); ++y)
        for (int32_t x = 0; x < want.Width(); ++x)
          ASSERT_EQ(got.ScanLine(y)[x], want.ScanLine(y)[x])
              << set->Name << " round " << round << " op " << c.Op << " pixel " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace kiv::ARGB8888TransitionTest
