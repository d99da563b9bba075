// The image filters: the 7-bit bilinear weights, blur against a direct box
// sum, tone tables, saturation, colour overlays and the thumbnail
// reduction.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "graphics/image/ARGB8888Filters.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

void Fill(TARGB8888& Image, int32_t W, int32_t H, uint32_t Color) {
  Image.SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) Image.ScanLine(y)[x] = Color;
}

// Like Fill, but with values from an mt19937 seeded by Seed, so each case sees the same picture on
// every run.
void FillRandom(TARGB8888& Image, int32_t W, int32_t H, uint32_t Seed) {
  std::mt19937 random(Seed);
  Image.SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) Image.ScanLine(y)[x] = static_cast<uint32_t>(random());
}

// The weights of a pixel and its neighbour sum to 127 out of 128, so flat white loses a step per
// pass: 255 x 127 / 128 = 253 across, then 253 x 127 / 128 = 251 = 0xFB down.
TEST(ZoomFilter, SameSizeDimsWhiteThroughTheWeightsAndHalfSizeClearsTheBorder) {
  TARGB8888 image;
  Fill(image, 8, 6, 0xFFFFFFFFu);
  image.ZoomFilter(4, 3, 1.0f, 1.0f);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(image.ScanLine(y)[x], 0xFBFBFBFBu) << x << "," << y;

  Fill(image, 20, 20, 0xFFFFFFFFu);
  // At half zoom the picture covers only part of the image, so the corners outside it are cleared
  // to 0 while the centre pixel gets the dimmed white.
  image.ZoomFilter(10, 10, 0.5f, 0.5f);
  EXPECT_EQ(image.ScanLine(0)[0], 0u);
  EXPECT_EQ(image.ScanLine(19)[19], 0u);
  EXPECT_EQ(image.ScanLine(10)[10], 0xFBFBFBFBu);
}

// The point X, Y of the picture lands in the image's centre. A point far
// outside (up to the 32-bit ends) moves the whole picture out of the image,
// which leaves the image as it was; it never wraps round into view.
TEST(Zoom2Filter, MovesThePointToTheCentreAndFarPointsOutOfView) {
  // Each case gives the picture point to centre, the zoom on each axis, and whether any of the
  // picture should land in view.
  const struct {
    int32_t X, Y;
    float ZoomX, ZoomY;
    bool Drawn;
  } cases[] = {
      {0, 0, 1.0f, 1.0f, true},
      {INT32_MIN, 0, 1.0f, 1.0f, false},
      {0, INT32_MIN, 1.0f, 1.0f, false},
      // 2^31 times 2^-28 is 8: had the far edge wrapped round to -2^31, the
      // picture would come back into view 16 pixels wide.
      {INT32_MIN, 0, 0x1p-28f, 1.0f, false},
      {0, INT32_MIN, 1.0f, 0x1p-28f, false},
      {INT32_MIN, INT32_MIN, 2.0f, 0.5f, false},
      {INT32_MIN + 1, INT32_MIN + 1, -1.0f, -1.0f, false},
      {INT32_MAX, INT32_MAX, 1.0f, 1.0f, false},
      {INT32_MAX, INT32_MIN, 1.0f, 1.0f, false},
  };
  for (const auto& c : cases) {
    TARGB8888 image;
    Fill(image, 8, 6, 0xFFFFFFFFu);
    image.Zoom2Filter(c.X, c.Y, c.ZoomX, c.ZoomY);
    if (c.Drawn) {
      // The top-left corner moved to (4, 3): the rest is cleared.
      EXPECT_EQ(image.ScanLine(0)[0], 0u);
      // At unit zoom the point (0, 0) goes to (4, 3), so pixel (7, 2) lies above the picture and
      // (5, 4) inside it, where the weights dim white to 0xFB.
      EXPECT_EQ(image.ScanLine(2)[7], 0u);
      EXPECT_EQ(image.ScanLine(4)[5], 0xFBFBFBFBu);
      continue;
    }
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x)
        ASSERT_EQ(image.ScanLine(y)[x], 0xFFFFFFFFu)
            << c.X << "," << c.Y << " zoom " << c.ZoomX << "," << c.ZoomY << " at " << x << "," << y;
  }
}

// Bilinear sampling straight from the formulas, one pixel at a time.
uint32_t ZoomPixel(const TARGB8888& Src, int64_t X, int64_t Y) {
  // X and Y are positions in 1/1024ths of a source pixel; the fraction is cut to seven bits so the
  // two weights, 127 - f and f, never reach 128, and each channel is interpolated across, then
  // down, with truncating division.
  const int32_t w = Src.Width(), h = Src.Height();
  // Only the row below is held at the last row: the bottom row pairs with itself.
  const int32_t r0 = static_cast<int32_t>(Y >> 10), r1 = r0 >= h - 1 ? r0 : r0 + 1;
  int32_t c0 = static_cast<int32_t>(X >> 10), c1 = c0 + 1;
  // A column at or past the last samples the last pixel twice, so the right edge never reads
  // beyond the row.
  if (c0 >= w - 1) c0 = c1 = w - 1;
  // For example X = 1536 gives c0 = 1, c1 = 2 and fx = 512 >> 3 = 64.
  const uint32_t fx = (X & 1023) >> 3, fy = (Y & 1023) >> 3;
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    auto at = [&](int32_t R, int32_t C) { return (Src.ScanLine(R)[C] >> s) & 255; };
    const uint32_t top = (at(r0, c0) * (127 - fx) + at(r0, c1) * fx) / 128;
    const uint32_t bottom = (at(r1, c0) * (127 - fx) + at(r1, c1) * fx) / 128;
    out |= ((top * (127 - fy) + bottom * fy) / 128) << s;
  }
  return out;
}

TEST(ZoomRectTo, MatchesPixelByPixelSamplingIncludingTallImages) {
  const struct {
    int32_t SrcW, SrcH, DestW, DestH;
  } cases[] = {{37, 23, 80, 50}, {80, 50, 37, 23}, {16, 2100, 16, 2100}, {9, 1300, 5, 3000}};
  for (const auto& c : cases) {
    TARGB8888 src, dest;
    FillRandom(src, c.SrcW, c.SrcH, static_cast<uint32_t>(c.SrcW * 7 + c.DestH));
    Fill(dest, c.DestW, c.DestH, 0x12345678u);
    src.ZoomRectTo(&dest, 0, 0, c.DestW, c.DestH, 0, 0, c.SrcW, c.SrcH);
    // The step is truncated once per axis and multiplied up: 37 to 80 columns gives 37 x 1024 / 80
    // = 473, so pixel x samples at x x 473.
    const int64_t sx = int64_t{c.SrcW} * 1024 / c.DestW, sy = int64_t{c.SrcH} * 1024 / c.DestH;
    for (int32_t y = 0; y < c.DestH; ++y)
      for (int32_t x = 0; x < c.DestW; ++x)
        ASSERT_EQ(dest.ScanLine(y)[x], ZoomPixel(src, x * sx, y * sy))
            << c.SrcW << "x" << c.SrcH << " at " << x << "," << y;
  }
}

// Parts of odd-sized pictures zoomed onto rectangles partly outside the
// destination: inside the clipped rectangle every pixel is the sampled one.
TEST(ZoomRectTo, ClippedRectanglesMatchPixelByPixelSampling) {
  const struct {
    int32_t SrcW, SrcH, DestW, DestH;
    TScaledRect Rect;
  } cases[] = {
      {37, 23, 61, 41, {-9, -5, 70, 30, 0, 0, 37, 23}}, {37, 23, 61, 41, {3, 4, 40, 50, 5, 2, 30, 21}},
      {80, 50, 33, 17, {-20, 2, 31, 19, 1, 1, 79, 49}}, {3, 2, 47, 29, {0, 0, 47, 29, 0, 0, 3, 2}},
      {129, 7, 63, 5, {-1, -1, 64, 6, 10, 0, 129, 7}},  {16, 16, 40, 40, {39, 39, 10, 10, 16, 16, 0, 0}},
  };
  for (const auto& c : cases) {
    TARGB8888 src, dest;
    FillRandom(src, c.SrcW, c.SrcH, static_cast<uint32_t>(c.SrcW * 13 + c.DestW));
    Fill(dest, c.DestW, c.DestH, 0x12345678u);
    const TScaledRect& a = c.Rect;
    src.ZoomRectTo(&dest, a.DestLeft, a.DestTop, a.DestRight, a.DestBottom, a.SrcLeft, a.SrcTop, a.SrcRight,
                   a.SrcBottom);
    // The rectangle is clipped again here to learn which pixels the zoom drew and from where; the
    // step comes from the clipped rectangle's own sizes, and sampling starts at its SrcLeft and
    // SrcTop in 1/1024ths.
    TScaledRect r = a;
    ASSERT_TRUE(ClipScaledRect(r, c.DestW, c.DestH, c.SrcW, c.SrcH));
    const int64_t sx = int64_t{r.SrcRight - r.SrcLeft} * 1024 / (r.DestRight - r.DestLeft);
    const int64_t sy = int64_t{r.SrcBottom - r.SrcTop} * 1024 / (r.DestBottom - r.DestTop);
    for (int32_t y = r.DestTop; y < r.DestBottom; ++y)
      for (int32_t x = r.DestLeft; x < r.DestRight; ++x)
        ASSERT_EQ(dest.ScanLine(y)[x], ZoomPixel(src, int64_t{r.SrcLeft} * 1024 + (x - r.DestLeft) * sx,
                                                 int64_t{r.SrcTop} * 1024 + (y - r.DestTop) * sy))
            << c.SrcW << "x" << c.SrcH << " at " << x << "," << y;
  }
}

// The zoom's two stages, scalar and SSE2, give the reference row's bytes at
// any start, step and width, the right edge included.
TEST(ZoomRow, StagesGiveTheReferenceBytes) {
  // Across turns a source row into four 16-bit values per output pixel, count x 4 in all, using
  // the columns from ZoomColumnsOf; Down weights a top and a bottom set of these by fy into output
  // pixels.
  struct TStages {
    const char* Name;
    TZoomAcrossFn Across;
    TZoomDownFn Down;
  };
  const TStages stages[] = {
    {"scalar", filter_kernels::ZoomAcrossScalar, filter_kernels::ZoomDownScalar},
#if defined(__SSE2__)
    {"sse2", filter_kernels::ZoomAcrossSSE2, filter_kernels::ZoomDownSSE2},
#endif
  };
  std::mt19937 random(5);
  std::vector<uint32_t> row0(300), row1(300), ours(500), reference(500);
  for (int round = 0; round < 200; ++round) {
    for (size_t i = 0; i < row0.size(); ++i) {
      row0[i] = static_cast<uint32_t>(random());
      // Every third round, when round % 3 == 0, the lower row is all 0xFFFFFFFF, the largest byte
      // in each channel.
      row1[i] = round % 3 ? static_cast<uint32_t>(random()) : 0xFFFFFFFFu;
    }
    // Widths of 1 to 300 source pixels and counts of 1 to 500 outputs cover both enlarging and
    // reducing; start stays within the first source pixel and fy is a seven-bit weight, 0 to 127.
    const int32_t width = 1 + static_cast<int32_t>(random() % 300);
    const int32_t count = 1 + static_cast<int32_t>(random() % 500);
    const int64_t step = int64_t{width} * 1024 / count;
    const int64_t start = static_cast<int64_t>(random() % 1024);
    const uint32_t fy = random() % 128;
    filter_kernels::ZoomRowScalar(row0.data(), row1.data(), reference.data(), count, start, step, width, fy);
    // Column positions are worked out once and shared by both stages of every set, so only the
    // stages differ from the reference.
    const TZoomColumns columns = ZoomColumnsOf(count, start, step, width);
    for (const TStages& s : stages) {
      std::vector<uint16_t> top(static_cast<size_t>(count) * 4), bottom(top.size());
      s.Across(row0.data(), columns, top.data());
      s.Across(row1.data(), columns, bottom.data());
      s.Down(top.data(), bottom.data(), ours.data(), count, fy);
      for (int32_t j = 0; j < count; ++j)
        ASSERT_EQ(ours[j], reference[j]) << s.Name << " round " << round << " pixel " << j;
    }
  }
}

#if defined(__SSE2__)
TEST(BoxPass, SSE2GivesTheReferenceBytes) {
  // The cases include a 1 x 1 image and radii equal to the whole width or height.
  const struct {
    int32_t W, H, Rx, Ry;
  } cases[] = {{1, 1, 1, 1}, {37, 19, 1, 3}, {64, 48, 7, 2}, {200, 3, 200, 3}, {5, 300, 2, 150}};
  for (const auto& c : cases) {
    TARGB8888 src, ours, reference;
    FillRandom(src, c.W, c.H, static_cast<uint32_t>(c.W * 31 + c.Ry));
    ours.SetSize(c.W, c.H);
    reference.SetSize(c.W, c.H);
    filter_kernels::BoxPassScalar(src, reference, c.Rx, c.Ry);
    filter_kernels::BoxPassSSE2(src, ours, c.Rx, c.Ry);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x)
        ASSERT_EQ(ours.ScanLine(y)[x], reference.ScanLine(y)[x])
            << c.W << "x" << c.H << " at " << x << "," << y;
  }
}
#endif

TEST(ScaledClipping, FollowsTheSourceEdgesAndRefusesCollapsedRectangles) {
  TScaledRect r{-10, 0, 10, 10, 0, 0, 100, 50};
  // Ten destination columns left of 0 cover 10 x 100 / 20 = 50 source columns, so clipping to
  // column 0 moves SrcLeft to 50.
  ASSERT_TRUE(ClipScaledRect(r, 20, 20, 100, 50));
  EXPECT_EQ(r.DestLeft, 0);
  EXPECT_EQ(r.SrcLeft, 50);
  // The source's visible part maps to less than a destination pixel.
  TScaledRect sliver{0, 0, 1, 1, -1000, 0, 1000, 1};
  // 2000 source columns go into 1 destination pixel, so the 10 visible ones make only 1/200 of a
  // pixel.
  EXPECT_FALSE(ClipScaledRect(sliver, 20, 20, 10, 10));
  TScaledRect outside{0, 0, 5, 5, 20, 20, 30, 30};
  // A source rectangle starting at (20, 20) lies wholly past the 10 x 10 source.
  EXPECT_FALSE(ClipScaledRect(outside, 20, 20, 10, 10));
}

TEST(MirrorAndStretch, ReorderPixels) {
  TARGB8888 image;
  image.SetSize(3, 2);
  for (uint32_t i = 0; i < 6; ++i) image.ScanLine(static_cast<int32_t>(i / 3))[i % 3] = i + 1;
  image.MirrorFilter(true, false);
  EXPECT_EQ(image.ScanLine(0)[0], 3u);
  EXPECT_EQ(image.ScanLine(0)[2], 1u);
  // After the horizontal mirror the rows read 3 2 1 and 6 5 4; the vertical one brings 6 to the
  // top left.
  image.MirrorFilter(false, true);
  EXPECT_EQ(image.ScanLine(0)[0], 6u);
  image.StretchFilter(2, 0, 1, 2);  // Left >= Right: nothing
  EXPECT_EQ(image.ScanLine(0)[0], 6u);
}

// Two passes of the box filter, summed directly with edges repeated.
void ReferenceBlur(TARGB8888& Image, int32_t Rx, int32_t Ry) {
  // Each pass reads a copy made before it, so pixels already written don't feed later sums; edges
  // are repeated by clamping the coordinates, and the sum is divided by the box's pixel count,
  // truncating.
  const int32_t w = Image.Width(), h = Image.Height();
  for (int pass = 0; pass < 2; ++pass) {
    TARGB8888 copy;
    copy.Assign(&Image);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) {
          uint32_t sum = 0;
          for (int32_t dy = -Ry; dy <= Ry; ++dy)
            for (int32_t dx = -Rx; dx <= Rx; ++dx)
              sum += (copy.ScanLine(std::clamp(y + dy, 0, h - 1))[std::clamp(x + dx, 0, w - 1)] >> s) & 255;
          out |= (sum / ((2 * Rx + 1) * (2 * Ry + 1))) << s;
        }
        Image.ScanLine(y)[x] = out;
      }
  }
}

TEST(BlurFilter, TwoBoxPassesWithEdgesRepeated) {
  // Each case pairs sizes with the radii they should give: half the size, 0 raised to 1, and held
  // at the 17 x 12 image, so a size of 30 gives 15 columns but only 12 rows.
  const struct {
    int32_t SizeX, SizeY, Rx, Ry;
  } cases[] = {{2, 0, 1, 1}, {5, 2, 2, 1}, {0, 9, 1, 4}, {30, 30, 15, 12}};
  for (const auto& c : cases) {
    TARGB8888 image, expected;
    FillRandom(image, 17, 12, static_cast<uint32_t>(c.SizeX + 100 * c.SizeY));
    expected.Assign(&image);
    image.BlurFilter(c.SizeX, c.SizeY);
    ReferenceBlur(expected, c.Rx, c.Ry);  // radii beyond the image held at its size
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 17; ++x)
        ASSERT_EQ(image.ScanLine(y)[x], expected.ScanLine(y)[x]) << c.SizeX << "," << c.SizeY;
  }
  TARGB8888 image, before;
  FillRandom(image, 5, 5, 1);
  before.Assign(&image);
  image.BlurFilter(1, 1);
  EXPECT_EQ(image.ScanLine(2)[2], before.ScanLine(2)[2]);
  // Radii far beyond the image end, held at the image's width (the
  // negative one raised to 1).
  before.Assign(&image);
  image.BlurFilter(0x7FFFFFFF, -0x7FFFFFFF);
  ReferenceBlur(before, 5, 1);
  EXPECT_EQ(image.ScanLine(0)[0], before.ScanLine(0)[0]);
  EXPECT_EQ(image.ScanLine(4)[3], before.ScanLine(4)[3]);
}

TEST(BlurFilter, AFlatImageStaysFlatUnderABoxLargerThan32BitSums) {
  // 8001 x 2401 pixels of 255 pass 2^32.
  TARGB8888 image;
  Fill(image, 4000, 1200, 0xFF402010u);
  // Both sizes pass the image, so the radii are 4000 and 1200 and the box holds 8001 x 2401
  // pixels; a flat image comes back unchanged only if those sums stay exact.
  image.BlurFilter(9000, 9000);
  EXPECT_EQ(image.ScanLine(0)[0], 0xFF402010u);
  EXPECT_EQ(image.ScanLine(600)[2000], 0xFF402010u);
}

// Apply runs one tone filter; In is the byte placed in each colour channel and Out the byte
// expected there afterwards.
struct ToneCase {
  const char* Name;
  std::function<void(TARGB8888&)> Apply;
  uint8_t In, Out;
};

TEST(ToneFilters, MapColourBytesAndKeepAlpha) {
  // A line with both ends at the same x is a threshold there: bytes below it go to 0 and the rest
  // to 255, so a threshold past 255 sends every byte to 0 and one below 0 sends every byte to 255.
  // A flat line above the byte range is held at 255.
  const ToneCase cases[] = {
      {"thresholdBelow", [](TARGB8888& I) { I.ToneLineFilter(100, 50, 100, 200); }, 99, 0},
      {"thresholdAt", [](TARGB8888& I) { I.ToneLineFilter(100, 50, 100, 200); }, 100, 255},
      {"thresholdBeyond255", [](TARGB8888& I) { I.ToneLineFilter(1000, 0, 1000, 9); }, 255, 0},
      {"thresholdBelow0", [](TARGB8888& I) { I.ToneLineFilter(-5, 0, -5, 9); }, 0, 255},
      {"flat", [](TARGB8888& I) { I.ToneLineFilter(0, 80, 255, 80); }, 200, 80},
      {"flatOutOfRange", [](TARGB8888& I) { I.ToneLineFilter(0, 400, 255, 400); }, 3, 255},
      {"range", [](TARGB8888& I) { I.RangeFilter(200, 100); }, 150, 128},
      {"contrastDownLow", [](TARGB8888& I) { I.BrightFilter(0, -1); }, 0, 127},
      {"contrastDownHigh", [](TARGB8888& I) { I.BrightFilter(0, -1); }, 255, 128},
      {"contrastUp", [](TARGB8888& I) { I.BrightFilter(0, 1); }, 128, 255},
      {"brighter", [](TARGB8888& I) { I.BrightFilter(0.1f, 0); }, 50, 60},
      {"gamma2", [](TARGB8888& I) { I.GammaFilter(2); }, 64, 128},
      {"gamma1", [](TARGB8888& I) { I.GammaFilter(1); }, 77, 77},
      {"gamma0", [](TARGB8888& I) { I.GammaFilter(0); }, 77, 0},
  };
  for (const auto& c : cases) {
    TARGB8888 image;
    // Alpha is 0x40 and each colour byte is In; pixel 1 is checked, alpha included.
    Fill(image, 2, 1, 0x40000000u | c.In * 0x010101u);
    c.Apply(image);
    EXPECT_EQ(image.ScanLine(0)[1], 0x40000000u | c.Out * 0x010101u) << c.Name;
  }
}

TEST(ChromaAndColorFilters, FollowTheirFormulas) {
  TARGB8888 image;
  Fill(image, 1, 1, 0x80306090u);
  image.ChromaFilter(-1);  // grey: the average of the three
  EXPECT_EQ(image.ScanLine(0)[0], 0x805F5F5Fu);
  Fill(image, 1, 1, 0xFF10F010u);
  image.ChromaFilter(1);  // more saturation: high sums held at 255, negative ones at 0
  EXPECT_EQ(image.ScanLine(0)[0], 0xFF00FF00u);

  Fill(image, 1, 1, 0xFF0000C8u);
  image.ColorFilter(0x80FF0000u, 2);
  EXPECT_EQ(image.ScanLine(0)[0], 0xFF7F0000u | (200u * 127 / 256));
  const struct {
    uint8_t Mode;
    uint32_t Expected;
  } modes[] = {{3, 0xFFC0C0C0u}, {4, 0xFF404040u}, {5, 0xFF000000u},
               {6, 0xFF808080u}, {7, 0xFF808080u}, {8, 0xFF808080u}};
  // On mid-grey with mid-grey, screen gives 0xC0, multiply 128 x 128 / 256 = 0x40, difference of
  // equal bytes 0, and lighten and darken keep 0x80.
  for (const auto& m : modes) {
    Fill(image, 1, 1, 0xFF808080u);
    image.ColorFilter(0xFF808080u, m.Mode);
    EXPECT_EQ(image.ScanLine(0)[0], m.Expected) << int(m.Mode);
  }
}

// Each thumbnail pixel covers 6.25 x 6.25 screen pixels, 800 / 128 by 600 / 96; flat white comes
// out 0xFD at both corners.
TEST(ShrinkTo, AveragesBlocksWithTheReciprocal) {
  TARGB8888 screen, thumb;
  Fill(screen, 800, 600, 0xFFFFFFFFu);
  thumb.SetSize(128, 96);
  screen.ShrinkTo(&thumb, 0, 0, 128, 96, 0, 0, 800, 600);
  EXPECT_EQ(thumb.ScanLine(0)[0], 0xFDFDFDFDu);
  EXPECT_EQ(thumb.ScanLine(95)[127], 0xFDFDFDFDu);
  TARGB8888 big;
  big.SetSize(900, 700);
  // A destination larger than the source is left as it was, so its first pixel is still 0.
  screen.ShrinkTo(&big, 0, 0, 900, 700, 0, 0, 800, 600);  // larger: nothing
  EXPECT_EQ(big.ScanLine(0)[0], 0u);
}

}  // namespace
}  // namespace kiv
