// The whole-rectangle transitions (cross-fade, rule fade, rule blit, average)
// and their kernels: every vector kernel against the reference over all byte
// combinations, the hand-computed cases, and the faults the rules must not
// have (wrapping softness, writing past a smaller destination).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/drawing/ARGB8888DrawKernels.h"
#include "graphics/image/ARGB8888Lib.h"
#include "graphics/support/KernelIsas.h"

namespace kiv::ARGB8888TransitionTest {
namespace {

using test::IsaName;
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

}  // namespace
}  // namespace kiv::ARGB8888TransitionTest
