// Mode selection and hand-computed results of the colour and blend stages,
// drawn through the pixel loops with every kernel set.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/drawing/ARGB8888Draw.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/support/KernelIsas.h"

namespace kiv {
namespace {

using test::AllIsas;
using test::IsaName;
using test::TUseKernels;

// The cases show the mode's top bit dropped before the choice: 130 picks the same kind as 2 and
// 137 the same as 9, while 0, 10 through 127 and 138 upward all fall back to Copy.
TEST(BlendModes, KernelChoice) {
  struct Case {
    uint8_t Mode;
    TBlendKind Kind;
  };
  const Case cases[] = {
      {0, TBlendKind::Copy},       {1, TBlendKind::Copy},     {2, TBlendKind::Alpha},
      {3, TBlendKind::Screen},     {4, TBlendKind::Multiply}, {5, TBlendKind::Difference},
      {6, TBlendKind::Lighten},    {7, TBlendKind::Darken},   {8, TBlendKind::Add},
      {9, TBlendKind::Subtract},   {10, TBlendKind::Copy},    {127, TBlendKind::Copy},
      {128, TBlendKind::Copy},     {129, TBlendKind::Copy},   {130, TBlendKind::Alpha},
      {137, TBlendKind::Subtract}, {138, TBlendKind::Copy},   {255, TBlendKind::Copy},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectBlendKernel(c.Mode), c.Kind) << int(c.Mode);

  // NoMultiply with a zero add turns the colour stage off; the other four show that any other
  // multiply, even one whose colour bytes are all 0xFF, or any nonzero add, even one step in one
  // channel, switches it on, and that both together give MultiplyAdd.
  EXPECT_EQ(SelectTintKernel(NoMultiply, 0), TTintKind::None);
  EXPECT_EQ(SelectTintKernel(0xFFFFFFFE, 0), TTintKind::Multiply);
  EXPECT_EQ(SelectTintKernel(0x80FFFFFF, 0), TTintKind::Multiply);
  EXPECT_EQ(SelectTintKernel(NoMultiply, 0x000001), TTintKind::Add);
  EXPECT_EQ(SelectTintKernel(0, 0x100000), TTintKind::MultiplyAdd);
}

// Alpha mode 2 becomes plain copy 1 only when the flag is false and the last value is 255 (for
// fills, when the colour's alpha byte is 0xFF); 130 stays 130 in both, since the raw mode byte is
// compared and not the kind it selects.
TEST(BlendModes, Substitutions) {
  EXPECT_EQ(SubstituteImageMode(2, false, 255), 1);
  EXPECT_EQ(SubstituteImageMode(2, true, 255), 2);
  EXPECT_EQ(SubstituteImageMode(2, false, 254), 2);
  EXPECT_EQ(SubstituteImageMode(130, false, 255), 130);  // the unmasked byte is compared
  EXPECT_EQ(SubstituteImageMode(3, false, 255), 3);
  EXPECT_EQ(SubstituteFillMode(2, 0xFF123456), 1);
  EXPECT_EQ(SubstituteFillMode(2, 0xFE123456), 2);
  EXPECT_EQ(SubstituteFillMode(130, 0xFF123456), 130);
}

// One source pixel drawn over one destination pixel. The source row is the
// pixel followed by an opaque partner, so the pair is always drawn.
struct PixelCase {
  const char* Name;
  uint8_t Mode;
  uint32_t Src;
  uint32_t Dst;
  // Mul and Add feed the colour stage that tints the source before it is blended; None keeps the
  // multiply off.
  uint32_t Mul;
  uint32_t Add;
  uint32_t Expected;
};

std::ostream& operator<<(std::ostream& Out, const PixelCase& Case) {
  return Out << Case.Name;
}

// Short name for NoMultiply in the case tables.
constexpr uint32_t None = NoMultiply;

// Copy: modes 0, 10 and 129 copy through the kernels; the colour stage.
const PixelCase CopyCases[] = {
    {"plain", 1, 0x80FF0000, 0xFF0000FF, None, 0, 0x80FF0000},
    {"mode0", 0, 0x80FF0000, 0xFF0000FF, None, 0, 0x80FF0000},
    {"mode10", 10, 0x80FF0000, 0xFF0000FF, None, 0, 0x80FF0000},
    {"mode129", 129, 0x80FF0000, 0xFF0000FF, None, 0, 0x80FF0000},
    // Opacity 128, white tint: 255 x 128 / 256 = 127, 255 x 255 / 256 = 254.
    {"opacity128", 1, 0xFFFFFFFF, 0, 0x80FFFFFF, 0, 0x7FFEFEFE},
    // Opacity 255 with any tint switches the multiply on: alpha 254.
    {"opacity255tint", 1, 0xFFFFFFFF, 0, 0xFFFFFFFE, 0, 0xFEFEFEFD},
    // The add colour's alpha byte is dropped; channels saturate.
    {"add", 1, 0x80406080, 0, None, 0xFF102030, 0x805080B0},
    {"addSaturates", 1, 0x80F0F0F0, 0, None, 0x203040, 0x80FFFFFF},
    {"mulThenAdd", 1, 0xFFFFFFFF, 0, 0x80808080, 0x010101, 0x7F808080},
};

// The zero-alpha case is blended rather than skipped, since its partner is opaque, and at k = 127
// each white byte becomes floor(255 x 127 / 128) = 253.
const PixelCase AlphaCases[] = {
    // k = 63: red 255 - 126 = 129, blue 125, alpha 128 + 62 = 190.
    {"redOverBlue", 2, 0x80FF0000, 0xFF0000FF, None, 0, 0xBE81007D},
    {"mode130", 130, 0x80FF0000, 0xFF0000FF, None, 0, 0xBE81007D},
    {"transparentOverWhite", 2, 0x00000000, 0xFFFFFFFF, None, 0, 0xFDFDFDFD},
    {"opaque", 2, 0xFF123456, 0x80808080, None, 0, 0xFF123456},
    {"alpha1", 2, 0x01FFFFFF, 0xFF000000, None, 0, 0xFD010101},
    // Opacity 128 makes white 0x7FFEFEFE, k = 64, over opaque black.
    {"opacity128", 2, 0xFFFFFFFF, 0xFF000000, 0x80FFFFFF, 0, 0xBF7F7F7F},
};

const PixelCase ScreenCases[] = {
    {"whiteOverWhite", 3, 0xFFFFFFFF, 0xFFFFFFFF, None, 0, 0xFFFFFFFF},
    // t = (127, 0, 0, alpha 64); alpha 64 + 255 - 63 saturates.
    {"halfRed", 3, 0x80FF0000, 0xFF000080, None, 0, 0xFF7F0080},
};

// Opaque bytes multiply over 256 and truncate: 0x80 x 0x40 / 256 = 0x20, 0x80 x 0xFF / 256 = 0x7F,
// and the alphas give 255 x 255 / 256 = 254.
const PixelCase MultiplyCases[] = {
    {"opaque", 4, 0xFF808080, 0xFF8040FF, None, 0, 0xFE40207F},
    {"halfRedOverWhite", 4, 0x80FF0000, 0xFFFFFFFF, None, 0, 0xBEFE7D7D},
};

// Each colour byte is the absolute difference, 0xFF - 0x20 = 0xDF and 0x80 - 0x50 = 0x30, and an
// opaque source gives alpha 255 over the destination's 0x10.
const PixelCase DifferenceCases[] = {
    {"opaqueAnyDestAlpha", 5, 0xFF204080, 0x10FF0050, None, 0, 0xFFDF4030},
    {"half", 5, 0x80FF0000, 0xFF0000FF, None, 0, 0x418100FF},
};

// Opaque lighten keeps the larger byte of each channel, 0x80 of red and 0xFF of blue; opaque
// darken below keeps the smaller.
const PixelCase LightenCases[] = {
    {"half", 6, 0x80FF0000, 0xFF0000FF, None, 0, 0xFF8100FF},
    {"opaque", 6, 0xFF204080, 0xFF8040FF, None, 0, 0xFF8040FF},
};

const PixelCase DarkenCases[] = {
    {"half", 7, 0x80FF0000, 0xFF0000FF, None, 0, 0xBE00007D},
    {"opaque", 7, 0xFF204080, 0xFF8040FF, None, 0, 0xFF204080},
};

// Colour bytes saturate: 0x80 + 0xC0 would be 0x140, so each is held at 0xFF.
const PixelCase AddCases[] = {
    {"halfWhiteOverBlack", 8, 0x80FFFFFF, 0xFF000000, None, 0, 0xFF7F7F7F},
    {"saturates", 8, 0xFF808080, 0x00C0C0C0, None, 0, 0xFEFFFFFF},
};

const PixelCase SubtractCases[] = {
    {"opaqueFromDarker", 9, 0xFFFFFFFF, 0xFF404040, None, 0, 0x01000000},
    {"halfWhiteFromWhite", 9, 0x80FFFFFF, 0xFFFFFFFF, None, 0, 0xBF808080},
};

class PixelTable : public testing::TestWithParam<std::tuple<PixelCase, TKernelIsa>> {};

TEST_P(PixelTable, Result) {
  const auto& [c, isa] = GetParam();
  // Held through the draw so that the pixel loops run with the kernel set of isa; each case is
  // instantiated once per set.
  TUseKernels use(isa);
  TARGB8888 src, dst;
  src.SetSize(2, 1);
  dst.SetSize(2, 1);
  src.ScanLine(0)[0] = c.Src;
  src.ScanLine(0)[1] = 0xFF000000;
  dst.ScanLine(0)[0] = c.Dst;
  // Draws the whole two-pixel row; only pixel 0 is compared.
  BlendImageRect(dst, src, 0, 0, 0, 0, 2, 1, c.Mul, c.Add, c.Mode);
  EXPECT_EQ(dst.ScanLine(0)[0], c.Expected) << std::hex << dst.ScanLine(0)[0];
}

// Test names join the case and the set, as "plain_" followed by IsaName of the set.
std::string PixelCaseName(const testing::TestParamInfo<std::tuple<PixelCase, TKernelIsa>>& Info) {
  return std::string(std::get<0>(Info.param).Name) + "_" + IsaName(std::get<1>(Info.param));
}

// Instantiates PixelTable for one case table crossed with every ISA, the table's name becoming the
// instance prefix.
#define KIV_PIXEL_TABLE(Name, Cases)                                                                 \
  INSTANTIATE_TEST_SUITE_P(Name, PixelTable,                                                         \
                           testing::Combine(testing::ValuesIn(Cases), testing::ValuesIn(AllIsas())), \
                           PixelCaseName)

KIV_PIXEL_TABLE(Copy, CopyCases);
KIV_PIXEL_TABLE(Alpha, AlphaCases);
KIV_PIXEL_TABLE(Screen, ScreenCases);
KIV_PIXEL_TABLE(Multiply, MultiplyCases);
KIV_PIXEL_TABLE(Difference, DifferenceCases);
KIV_PIXEL_TABLE(Lighten, LightenCases);
KIV_PIXEL_TABLE(Darken, DarkenCases);
KIV_PIXEL_TABLE(Add, AddCases);
KIV_PIXEL_TABLE(Subtract, SubtractCases);

// The pair loop: an odd first pixel alone, then pairs skipped only when both
// raw source alphas are 0.
struct RowCase {
  const char* Name;
  uint8_t Mode;
  uint32_t Mul;
  std::vector<uint32_t> Src;
  std::vector<uint32_t> Expected;  // over a row of opaque white
};

std::ostream& operator<<(std::ostream& Out, const RowCase& Case) {
  return Out << Case.Name;
}

constexpr uint32_t W = 0xFFFFFFFF;
constexpr uint32_t G = 0xFF00FF00;
constexpr uint32_t B = 0xFF0000FF;
constexpr uint32_t Faded = 0xFDFDFDFD;  // transparent black blended over white

// With an odd length the first pixel stands alone, so in loneTransparentSkipped the lone 0 is
// skipped while the last 0, paired with G, is faded; with an even length, as in secondPairDrawn,
// pairing starts at pixel 0. Mode 1 without tint writes every pixel, zeros included, while modes 0
// and 129 and a tinted copy skip zero pairs.
const RowCase RowCases[] = {
    {"middleTransparent", 2, None, {G, 0, B}, {G, Faded, B}},
    {"loneTransparentSkipped", 2, None, {0, G, 0}, {W, G, Faded}},
    {"transparentPairSkipped", 2, None, {0, 0}, {W, W}},
    {"secondPairDrawn", 2, None, {0, 0, B, 0}, {W, W, B, Faded}},
    {"plainCopyOverwrites", 1, None, {0, 0, G}, {0, 0, G}},
    {"tintedCopySkips", 1, 0xFFFFFFFE, {0, 0, 0}, {W, W, W}},
    {"mode0Skips", 0, None, {0, 0, G, G}, {W, W, G, G}},
    {"mode129Skips", 129, None, {0, 0, 0x00123456, G}, {W, W, 0x00123456, G}},
};

class RowTable : public testing::TestWithParam<std::tuple<RowCase, TKernelIsa>> {};

TEST_P(RowTable, Result) {
  const auto& [c, isa] = GetParam();
  TUseKernels use(isa);
  const int32_t n = int32_t(c.Src.size());
  TARGB8888 src, dst;
  src.SetSize(n, 1);
  dst.SetSize(n, 1);
  for (int32_t x = 0; x < n; ++x) {
    src.ScanLine(0)[x] = c.Src[x];
    // The destination is opaque white, the W and Faded of the expected rows.
    dst.ScanLine(0)[x] = W;
  }
  // The add colour is 0, so only Mul can switch the colour stage on.
  BlendImageRect(dst, src, 0, 0, 0, 0, n, 1, c.Mul, 0, c.Mode);
  for (int32_t x = 0; x < n; ++x) EXPECT_EQ(dst.ScanLine(0)[x], c.Expected[x]) << "pixel " << x;
}

INSTANTIATE_TEST_SUITE_P(Pairs, RowTable,
                         testing::Combine(testing::ValuesIn(RowCases), testing::ValuesIn(AllIsas())),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) + "_" +
                                  IsaName(std::get<1>(Info.param));
                         });

// Solid colours go through the blend stage for every pixel, never skipped.
TEST(BlendColors, NoSkipAndNoColourStage) {
  for (TKernelIsa isa : AllIsas()) {
    TUseKernels use(isa);
    TARGB8888 dst;
    dst.SetSize(3, 1);
    for (int32_t x = 0; x < 3; ++x) dst.ScanLine(0)[x] = W;
    // Transparent black in mode 2 over white fades all three pixels, the lone first one included,
    // where an image row of three zeros would leave them white.
    BlendColorRect(dst, 0x00000000, 2, 0, 0, 3, 1);
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.ScanLine(0)[x], Faded) << IsaName(isa);
    BlendColorRect(dst, 0x80FF0000, 130, 0, 0, 3, 1);
    // Faded (253 everywhere) under red at k = 63:
    // red 255 + floor(-2 x 63 / 128) = 254, others 0 + floor(253 x 63 / 128) = 124,
    // alpha 128 + floor(125 x 63 / 128) = 189.
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.ScanLine(0)[x], 0xBDFE7C7Cu) << IsaName(isa);
    // A copy of a zero-alpha colour over the first two pixels only: it is written as given, and
    // pixel 2, outside the rectangle, keeps the previous blend.
    BlendColorRect(dst, 0x00ABCDEF, 1, 0, 0, 2, 1);
    EXPECT_EQ(dst.ScanLine(0)[0], 0x00ABCDEFu);
    EXPECT_EQ(dst.ScanLine(0)[2], 0xBDFE7C7Cu);
  }
}

}  // namespace
}  // namespace kiv
