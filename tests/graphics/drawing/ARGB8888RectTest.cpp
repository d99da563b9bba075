// Rectangle drawing, fills, alpha operations, scrolling and pixel reads of
// the image: the hand-computed cases, and the routines that must reach every
// row of images taller than 1024 and keep to a smaller destination.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "graphics/image/ARGB8888Blend.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

void Fill(TARGB8888& Image, uint32_t Color) {
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) Image.ScanLine(y)[x] = Color;
}

// The columns of row Y holding Color.
std::vector<int32_t> ColumnsHolding(const TARGB8888& Image, int32_t Y, uint32_t Color) {
  std::vector<int32_t> columns;
  for (int32_t x = 0; x < Image.Width(); ++x)
    if (Image.ScanLine(Y)[x] == Color) columns.push_back(x);
  return columns;
}

std::vector<int32_t> RowsHolding(const TARGB8888& Image, int32_t X, uint32_t Color) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < Image.Height(); ++y)
    if (Image.ScanLine(y)[X] == Color) rows.push_back(y);
  return rows;
}

std::vector<int32_t> Range(int32_t From, int32_t To) {
  std::vector<int32_t> values;
  for (int32_t v = From; v < To; ++v) values.push_back(v);
  return values;
}

TEST(RectDrawing, PlainCopyWritesTransparentPixelsTintedCopySkipsThem) {
  TARGB8888 src, dst;
  src.SetSize(4, 1);
  Fill(src, 0x00123456);
  dst.SetSize(4, 1);
  Fill(dst, 0xFFFFFFFF);
  src.DrawRectTo(&dst, 0, 0, 0, 0, 4, 1);
  EXPECT_EQ(dst.ScanLine(0)[3], 0x00123456u);

  Fill(dst, 0xFFFFFFFF);
  src.BlendRectTo(&dst, 0, 0, 0, 0, 0, 4, 1, 0xFFFFFE, 255, bmCopy, 0, 1024);
  EXPECT_EQ(dst.ScanLine(0)[0], 0xFFFFFFFFu);
  // Opacity 0 draws nothing at all, nor does a NaN position.
  src.BlendRectTo(&dst, 0, 0, 0, 0, 0, 4, 1, 0xFFFFFF, 0, bmCopy, 0, 1024);
  src.BlendRectTo(&dst, 0, NaN, 0, 0, 0, 4, 1, 0xFFFFFF, 255, bmCopy, 0, 1024);
  EXPECT_EQ(dst.ScanLine(0)[0], 0xFFFFFFFFu);
  // Float positions round half away from zero: -0.5 is -1.
  Fill(src, 0xFF00FF00);
  src.BlendRectTo(&dst, 0, -0.5f, 0, 0, 0, 4, 1, 0xFFFFFF, 255, bmCopy, 0, 1024);
  EXPECT_EQ(ColumnsHolding(dst, 0, 0xFF00FF00), Range(0, 3));
}

TEST(RectDrawing, FillRectExTransparentColour) {
  TARGB8888 image;
  image.SetSize(4, 4);
  Fill(image, 0xFF808080);
  image.FillRectEx(0x00FF0000, bmAlpha, 0, 0, 4, 4, 0, 1024);
  EXPECT_EQ(image.ScanLine(2)[2], 0xFF808080u);
  image.FillRectEx(0x00FF0000, bmCopy, 0, 0, 4, 4, 0, 1024);
  EXPECT_EQ(image.ScanLine(2)[2], 0x00FF0000u);
  // An opaque colour in the alpha mode is written as it is.
  image.FillRectEx(0xFF0000FF, bmAlpha, 1, 1, 3, 3, 0, 1024);
  EXPECT_EQ(ColumnsHolding(image, 1, 0xFF0000FF), Range(1, 3));
  // FillRectColor: add colour saturated into the colour, opacity as alpha.
  image.FillRectColor(0x00F00010, 0x00200020, 0, 0, 1, 1, 0x80, bmCopy, 0, 1024);
  EXPECT_EQ(image.ScanLine(0)[0], 0x80FF0030u);
  image.FillRectEx(0xFFFFFFFF, bmCopy, NaN, 0, 4, 4, 0, 1024);
  EXPECT_EQ(image.ScanLine(0)[0], 0x80FF0030u);
}

TEST(RectDrawing, FillRectClipsToTheImage) {
  TARGB8888 image;
  image.SetSize(2, 600);
  image.FillRect(0, -10, 2, 700, 0xFFABCDEF);
  EXPECT_EQ(RowsHolding(image, 1, 0xFFABCDEF), Range(0, 600));
}

// The routines that take no band reach every row of an image taller than
// 1024 rows, not only the first 1024.
TEST(RectDrawing, UnbandedRoutinesReachEveryRowOfTallImages) {
  TARGB8888 image, src;
  image.SetSize(4, 1100);
  image.FillRect(0, 1000, 4, 1100, 0xFF112233);
  EXPECT_EQ(RowsHolding(image, 0, 0xFF112233), Range(1000, 1100));

  src.SetSize(4, 1100);
  Fill(src, 0xFF445566);
  src.DrawRectTo(&image, 0, 0, 0, 0, 4, 1100);
  EXPECT_EQ(RowsHolding(image, 3, 0xFF445566), Range(0, 1100));

  image.ScanLine(0)[0] = 0xFF000001;
  image.ScanLine(1098)[0] = 0xFF000002;
  image.Scroll(1, 1, 0xFF000000);
  EXPECT_EQ(image.ScanLine(1)[1], 0xFF000001u);
  EXPECT_EQ(image.ScanLine(1099)[1], 0xFF000002u);
  EXPECT_EQ(RowsHolding(image, 0, 0xFF000000), Range(0, 1100));
  EXPECT_EQ(ColumnsHolding(image, 0, 0xFF000000), Range(0, 4));

  // The banded fill keeps to the band it is given.
  image.FillRectEx(0xFF777777, bmCopy, 0, 0, 4, 1100, 1090, 2000);
  EXPECT_EQ(RowsHolding(image, 2, 0xFF777777), Range(1090, 1100));
}

TEST(RectDrawing, ScrollMovesContentsAndFillsTheRest) {
  TARGB8888 image;
  image.SetSize(3, 2);
  const uint32_t pixels[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) image.ScanLine(y)[x] = pixels[y][x];
  image.Scroll(-1, 1, 9);
  const uint32_t want[2][3] = {{9, 9, 9}, {2, 3, 9}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(image.ScanLine(y)[x], want[y][x]) << x << "," << y;
}

TEST(RectDrawing, FillQuadRectangleRotatedAndWholeImage) {
  TARGB8888 image;
  image.SetSize(30, 30);
  TQuad quad{{10, 20, 20, 10}, {10, 10, 20, 20}, {}, {}, {}, {}};
  image.FillQuad(quad, 0, 0xFF0000FF, 255, bmAlpha, 0, 1024);
  EXPECT_EQ(ColumnsHolding(image, 10, 0xFF0000FF), Range(10, 20));
  EXPECT_EQ(RowsHolding(image, 15, 0xFF0000FF), Range(10, 20));

  // A square turned 45 degrees reaching past the right edge: each row it
  // crosses is filled up to the last column.
  Fill(image, 0);
  TQuad diamond{{25, 40, 25, 10}, {0, 15, 30, 15}, {}, {}, {}, {}};
  image.FillQuad(diamond, 0, 0x00FF0000, 255, bmCopy, 0, 1024);
  for (int32_t y = 5; y < 25; ++y) EXPECT_EQ(image.ScanLine(y)[29], 0xFFFF0000u) << y;
  EXPECT_EQ(image.ScanLine(15)[9], 0u);
  EXPECT_EQ(image.ScanLine(15)[10], 0xFFFF0000u);

  // A quad holding every corner of the image fills all of it, in the band.
  Fill(image, 0);
  TQuad around{{-100, 100, 200, -50}, {-80, -90, 100, 120}, {}, {}, {}, {}};
  image.FillQuad(around, 0, 0xFF00FF00, 255, bmCopy, 5, 7);
  EXPECT_EQ(RowsHolding(image, 0, 0xFF00FF00), Range(5, 7));
  EXPECT_EQ(ColumnsHolding(image, 6, 0xFF00FF00), Range(0, 30));
}

TEST(RectDrawing, FillQuadRefusesUnusableCornersAndInvisibleColour) {
  TARGB8888 image;
  image.SetSize(8, 8);
  for (float bad : {NaN, Inf, -Inf, 1e30f, -3e7f}) {
    TQuad quad{{0, 8, 4, bad}, {0, 1, 8, 6}, {}, {}, {}, {}};
    image.FillQuad(quad, 0, 0xFFFFFFFF, 255, bmCopy, 0, 1024);
  }
  // Opacity 0 in a blending mode leaves a rotated quad invisible, as it does
  // an upright one.
  Fill(image, 0xFFFFFFFF);
  TQuad turned{{4, 8, 4, 0}, {0, 4, 8, 4}, {}, {}, {}, {}};
  image.FillQuad(turned, 0, 0xFF000000, 0, bmAlpha, 0, 1024);
  EXPECT_EQ(ColumnsHolding(image, 4, 0xFFFFFFFF), Range(0, 8));
}

TEST(RectDrawing, ColorBlendRectToPairsAndSmallerDestination) {
  TARGB8888 src, dst;
  src.SetSize(8, 2);
  Fill(src, 0xFF000000);
  dst.SetSize(8, 2);
  src.ColorBlendRectTo(&dst, 0, 0, 7, 1, 0xFFFFFFFF, bmAlpha);
  EXPECT_EQ(ColumnsHolding(dst, 0, 0xFFFFFFFF), Range(0, 6));
  // Translucent colour over the receiver's pixels.
  src.ColorBlendRectTo(&dst, 0, 1, 2, 2, 0x80FFFFFF, bmAlpha);
  EXPECT_EQ(dst.ScanLine(1)[0], BlendPixel(0x80FFFFFF, 0xFF000000, TBlendKind::Alpha));

  // A destination smaller than the receiver is clipped, not overrun.
  TARGB8888 small;
  small.SetSize(3, 1);
  src.ColorBlendRectTo(&small, 0, 0, 8, 2, 0xFF00FF00, bmCopy);
  EXPECT_EQ(ColumnsHolding(small, 0, 0xFF00FF00), Range(0, 2));
}

TEST(RectDrawing, SetAlphaRectAndAlphaInUse) {
  TARGB8888 image;
  image.SetSize(4, 2);
  Fill(image, 0x10203040);
  image.SetAlphaRect(0, 0, 4, 2, 300);
  EXPECT_EQ(image.ScanLine(1)[3], 0xFF203040u);
  EXPECT_FALSE(image.HasAlpha());
  image.SetAlphaRect(0, 0, 2, 1, -1);
  EXPECT_FALSE(image.HasAlpha());
  image.SetAlphaRect(1, 1, 3, 2, 7);
  EXPECT_EQ(image.ScanLine(1)[1], 0x07203040u);
  EXPECT_TRUE(image.HasAlpha());

  // An odd width leaves its last column as it was: the flag follows it.
  struct Case {
    uint32_t LastColumn;
    bool HasAlpha;
  };
  for (Case c : {Case{0x80FFFFFF, true}, Case{0xFF000000, false}}) {
    TARGB8888 odd;
    odd.SetSize(5, 3);
    Fill(odd, 0x00000000);
    for (int32_t y = 0; y < 3; ++y) odd.ScanLine(y)[4] = c.LastColumn;
    odd.SetAlphaRect(0, 0, 5, 3, 255);
    EXPECT_EQ(odd.ScanLine(2)[3], 0xFF000000u);
    EXPECT_EQ(odd.ScanLine(2)[4], c.LastColumn);
    EXPECT_EQ(odd.HasAlpha(), c.HasAlpha) << std::hex << c.LastColumn;
  }
}

TEST(RectDrawing, SetAlphaFromImageTakesTheMaskBlue) {
  TARGB8888 image, mask;
  image.SetSize(3, 2);
  Fill(image, 0xFF112233);
  mask.SetSize(2, 3);
  Fill(mask, 0x00FFFF7F);
  image.SetAlphaFromImage(&mask);
  EXPECT_EQ(image.ScanLine(1)[1], 0x7F112233u);
  EXPECT_EQ(image.ScanLine(1)[2], 0xFF112233u);
  image.SetAlphaFromImage(nullptr);
}

TEST(RectDrawing, GetPixelRoundsAndAnswersZeroOutside) {
  TARGB8888 image;
  image.SetSize(2, 2);
  image.ScanLine(0)[0] = 0xAA;
  image.ScanLine(1)[1] = 0xBB;
  struct Case {
    float X, Y;
    uint32_t Want;
  };
  for (Case c : {Case{-0.4f, 0, 0xAA}, Case{-0.5f, 0, 0}, Case{1.49f, 0.5f, 0xBB}, Case{1.5f, 1, 0},
                 Case{NaN, 0, 0}, Case{0, Inf, 0}, Case{3e9f, 0, 0}})
    EXPECT_EQ(image.GetPixel(c.X, c.Y), c.Want) << c.X << "," << c.Y;
}

}  // namespace
}  // namespace kiv
