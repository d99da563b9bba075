// The pixel loops over rectangles: blit and rectangle clipping, the row band,
// interlaced drawing, and whole images drawn with every kernel set compared
// with the scalar reference.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "graphics/drawing/ARGB8888Draw.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/support/KernelIsas.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

using test::AllIsas;
using test::IsaName;
using test::TUseKernels;
using test::VectorIsas;

// Extremes of int32_t, for the cases below whose positions and edges cannot be subtracted or
// widened without leaving the 32-bit range.
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// One clip case holds the source and destination sizes, the rectangle handed to ClipBlitRect, and
// whether it should report something to draw. Out is the rectangle it should leave, and it is
// checked only when Drawn is true.
struct BlitClipCase {
  const char* Name;
  int32_t SrcW, SrcH, DstW, DstH;
  TBlitRect In;
  bool Drawn;
  TBlitRect Out;
};

// Where a source edge is cut, the position moves by the same amount: in negativeSrcLeftMovesX the
// source left -5 becomes 0 and X goes from 10 to 15. In sourceLargerBothSides the position (-4,-2)
// on an 8 by 6 destination becomes source left 4 and top 2, with right 4+8=12 and bottom 2+6=8. In
// hugeSourceEndsInside X and the source left are both Min32, so source column 0 stays at
// destination column 0.
const BlitClipCase BlitClipCases[] = {
    {"inside", 20, 10, 30, 40, {2, 3, 1, 1, 5, 4}, true, {2, 3, 1, 1, 5, 4}},
    {"negativeSrcLeftMovesX", 20, 10, 30, 40, {10, 0, -5, 0, 10, 10}, true, {15, 0, 0, 0, 10, 10}},
    {"negativeSrcTopMovesY", 20, 10, 30, 40, {0, 4, 0, -3, 5, 10}, true, {0, 7, 0, 0, 5, 10}},
    {"swappedEdges", 20, 10, 30, 40, {0, 0, 10, 4, 2, 1}, true, {0, 0, 2, 1, 10, 4}},
    {"negativePositionMovesSource", 20, 10, 30, 40, {-3, -2, 0, 0, 10, 10}, true, {0, 0, 3, 2, 10, 10}},
    {"sourceLargerThanDest", 20, 10, 8, 6, {0, 0, 0, 0, 20, 10}, true, {0, 0, 0, 0, 8, 6}},
    {"sourceLargerBothSides", 20, 10, 8, 6, {-4, -2, 0, 0, 20, 10}, true, {0, 0, 4, 2, 12, 8}},
    {"srcRightBeyondSource", 20, 10, 30, 40, {0, 0, 15, 5, 40, 50}, true, {0, 0, 15, 5, 20, 10}},
    {"rightEdgeTrimmed", 20, 10, 30, 40, {25, 35, 0, 0, 10, 10}, true, {25, 35, 0, 0, 5, 5}},
    {"atRightEdge", 20, 10, 30, 40, {30, 0, 0, 0, 10, 10}, false, {}},
    {"pastRightEdge", 20, 10, 30, 40, {31, 0, 0, 0, 10, 10}, false, {}},
    {"allLeftOfDest", 20, 10, 30, 40, {-10, 0, 0, 0, 10, 10}, false, {}},
    {"oneColumnLeft", 20, 10, 30, 40, {-9, 0, 0, 0, 10, 10}, true, {0, 0, 9, 0, 10, 10}},
    {"emptyWidth", 20, 10, 30, 40, {0, 0, 3, 3, 3, 5}, false, {}},
    {"srcLeftAtWidth", 20, 10, 30, 40, {0, 0, 20, 0, 25, 5}, false, {}},
    {"srcLeftBeyondWidth", 20, 10, 30, 40, {0, 0, 21, 0, 25, 5}, false, {}},
    {"srcRightNegative", 20, 10, 30, 40, {0, 0, -5, 0, -1, 5}, false, {}},
    {"hugeX", 20, 10, 30, 40, {Max32, 0, 0, 0, 10, 10}, false, {}},
    {"hugeNegativeX", 20, 10, 30, 40, {Min32, 0, 0, 0, 10, 10}, false, {}},
    {"hugeSource", 20, 10, 30, 40, {0, 0, Min32, Min32, Max32, Max32}, false, {}},
    {"hugeSourceFromFarLeft", 20, 10, 30, 40, {Min32 + 3, 0, -5, 0, Max32, 10}, false, {}},
    {"hugeSourceEndsInside", 20, 10, 30, 40, {Min32, 0, Min32, 0, 4, 10}, true, {0, 0, 0, 0, 4, 10}},
};

// Lets gtest print a failing parameter as its case name.
std::ostream& operator<<(std::ostream& Out, const BlitClipCase& Case) {
  return Out << Case.Name;
}

class BlitClip : public testing::TestWithParam<BlitClipCase> {};

TEST_P(BlitClip, Result) {
  const BlitClipCase& c = GetParam();
  TBlitRect r = c.In;
  // ASSERT stops here when the drawn flag is wrong, so the field checks never run on a rectangle
  // the expectation does not describe.
  ASSERT_EQ(ClipBlitRect(r, c.SrcW, c.SrcH, c.DstW, c.DstH), c.Drawn);
  // Cases that draw nothing carry an empty Out, and the rectangle left behind is not compared.
  if (!c.Drawn) return;
  EXPECT_EQ(r.X, c.Out.X);
  EXPECT_EQ(r.Y, c.Out.Y);
  EXPECT_EQ(r.SrcLeft, c.Out.SrcLeft);
  EXPECT_EQ(r.SrcTop, c.Out.SrcTop);
  EXPECT_EQ(r.SrcRight, c.Out.SrcRight);
  EXPECT_EQ(r.SrcBottom, c.Out.SrcBottom);
}

// Each instance is named after its case, so every Name in the table must be unique and a valid
// test name.
INSTANTIATE_TEST_SUITE_P(Cases, BlitClip, testing::ValuesIn(BlitClipCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ClipRectToImage runs against a 10 by 6 image. Swapped edges are put in order, edges are clamped
// to 0 and to the size, and the full int32_t range clamps to the whole image. A rectangle with no
// width, or one lying wholly left of 0 or from column 10 on, reports nothing to draw.
TEST(RectClip, Cases) {
  struct Case {
    TClipRect In;
    bool Drawn;
    TClipRect Out;
  };
  const Case cases[] = {
      {{1, 1, 4, 5}, true, {1, 1, 4, 5}},
      {{4, 5, 1, 1}, true, {1, 1, 4, 5}},
      {{0, -10, 10, 700}, true, {0, 0, 10, 6}},
      {{-3, -3, 30, 30}, true, {0, 0, 10, 6}},
      {{3, 3, 3, 5}, false, {}},
      {{-5, 0, -1, 3}, false, {}},
      {{12, 0, 15, 3}, false, {}},
      {{10, 0, 15, 3}, false, {}},
      {{Min32, Min32, Max32, Max32}, true, {0, 0, 10, 6}},
  };
  for (const Case& c : cases) {
    TClipRect r = c.In;
    // The loop has no test parameter, so the input's left and top tell failing cases apart.
    ASSERT_EQ(ClipRectToImage(r, 10, 6), c.Drawn) << c.In.Left << "," << c.In.Top;
    if (!c.Drawn) continue;
    EXPECT_EQ(r.Left, c.Out.Left);
    EXPECT_EQ(r.Top, c.Out.Top);
    EXPECT_EQ(r.Right, c.Out.Right);
    EXPECT_EQ(r.Bottom, c.Out.Bottom);
  }
}

// Keeps the process-wide interlace state of a test from leaking.
class DrawLoops : public testing::Test {
 protected:
  // InterlaceDrawing and FrameParity are process-wide, so they are saved here and restored in
  // TearDown, even after a failed assertion ends a test early.
  void SetUp() override {
    savedInterlace_ = InterlaceDrawing;
    savedParity_ = FrameParity;
  }
  void TearDown() override {
    InterlaceDrawing = savedInterlace_;
    FrameParity = savedParity_;
  }

  static void Fill(TARGB8888& Image, uint32_t Color) {
    for (int32_t y = 0; y < Image.Height(); ++y)
      for (int32_t x = 0; x < Image.Width(); ++x) Image.ScanLine(y)[x] = Color;
  }

  // Only column 0 is read, so a row counts as holding Color when its first pixel equals it; the
  // tests that call this draw full-width rectangles.
  static std::vector<int32_t> RowsHolding(const TARGB8888& Image, uint32_t Color) {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < Image.Height(); ++y)
      if (Image.ScanLine(y)[0] == Color) rows.push_back(y);
    return rows;
  }

 private:
  uint8_t savedInterlace_ = 0;
  int32_t savedParity_ = 0;
};

TEST_F(DrawLoops, BlitDrawsSourceAtClippedPlace) {
  TARGB8888 src, dst;
  src.SetSize(20, 2);
  // Every source pixel is opaque and its low byte is its column, so each destination pixel shows
  // which source column landed there.
  for (int32_t x = 0; x < 20; ++x) src.ScanLine(0)[x] = src.ScanLine(1)[x] = 0xFF000000u | uint32_t(x);
  dst.SetSize(30, 2);
  // Source from column -5 at X = 10: source column 0 lands at 15.
  BlendImageRect(dst, src, 10, 0, -5, 0, 10, 1, NoMultiply, 0, 1);
  // Column 14 lies just left of the drawn span and stays 0.
  EXPECT_EQ(dst.ScanLine(0)[14], 0u);
  EXPECT_EQ(dst.ScanLine(0)[15], 0xFF000000u);
  // Right 10 is exclusive, so source column 9, at column 24, is the last one drawn, and column 25
  // stays 0.
  EXPECT_EQ(dst.ScanLine(0)[24], 0xFF000009u);
  EXPECT_EQ(dst.ScanLine(0)[25], 0u);
  // Bottom 1 excludes source row 1, so the second destination row is untouched.
  EXPECT_EQ(dst.ScanLine(1)[15], 0u);
}

TEST_F(DrawLoops, EmptyImagesDrawNothing) {
  TARGB8888 empty, image;
  image.SetSize(4, 4);
  Fill(image, 0x12345678);
  // The first call has an empty source and the next two an empty destination. None of them changes
  // the filled image, and drawing into the empty image does not give it a size.
  BlendImageRect(image, empty, 0, 0, 0, 0, 4, 4, NoMultiply, 0, 2);
  BlendImageRect(empty, image, 0, 0, 0, 0, 4, 4, NoMultiply, 0, 2);
  BlendColorRect(empty, 0xFFFFFFFF, 1, 0, 0, 4, 4);
  EXPECT_EQ(image.ScanLine(3)[3], 0x12345678u);
  EXPECT_TRUE(empty.Empty());
}

TEST_F(DrawLoops, DefaultBandStopsAtRow1024) {
  for (TKernelIsa isa : AllIsas()) {
    TUseKernels use(isa);
    TARGB8888 image, src;
    image.SetSize(10, 1100);
    // The rectangle runs to row 1100 and no band is given. Only rows 1000 to 1023 turn white, so
    // under every kernel set the default band ends at row 1024.
    BlendColorRect(image, 0xFFFFFFFF, 1, 0, 1000, 10, 1100);
    std::vector<int32_t> expected;
    for (int32_t y = 1000; y < 1024; ++y) expected.push_back(y);
    EXPECT_EQ(RowsHolding(image, 0xFFFFFFFF), expected) << IsaName(isa);

    // Blits keep to the same band, and to a given one.
    src.SetSize(10, 1100);
    Fill(src, 0xFF00FF00);
    BlendImageRect(image, src, 0, 0, 0, 0, 10, 1100, NoMultiply, 0, 2);
    // The opaque green covers every row up to 1023, the white ones included, and stops there. Row
    // 1024 keeps its 0.
    EXPECT_EQ(RowsHolding(image, 0xFF00FF00).back(), 1023);
    EXPECT_EQ(image.ScanLine(1024)[0], 0u);
    Fill(src, 0xFF0000FF);
    // With the band 5 to 8, only rows 5, 6 and 7 take the multiplied blue: the band's end is
    // exclusive, and every other row keeps its green.
    BlendImageRect(image, src, 0, 0, 0, 0, 10, 1100, 0x80FFFFFF, 0, 1, 5, 8);
    EXPECT_EQ(RowsHolding(image, 0x7F0000FE), (std::vector<int32_t>{5, 6, 7})) << IsaName(isa);
  }
}

TEST_F(DrawLoops, InterlacedDrawingWritesRowsOfTheFrameParity) {
  TARGB8888 image, src;
  image.SetSize(4, 12);
  src.SetSize(4, 12);
  Fill(src, 0xFF0000FF);
  // With interlace on, only destination rows whose parity equals FrameParity are written, so of
  // rows 0 to 9 only the odd ones turn white.
  InterlaceDrawing = 1;
  FrameParity = 1;
  BlendColorRect(image, 0xFFFFFFFF, 1, 0, 0, 4, 10);
  EXPECT_EQ(RowsHolding(image, 0xFFFFFFFF), (std::vector<int32_t>{1, 3, 5, 7, 9}));

  // The parity is that of the destination row, wherever the source row is.
  FrameParity = 0;
  // Source rows 0 to 5 land on rows 3 to 8, and parity 0 keeps rows 4, 6 and 8.
  BlendImageRect(image, src, 0, 3, 0, 0, 4, 6, NoMultiply, 0, 1);
  EXPECT_EQ(RowsHolding(image, 0xFF0000FF), (std::vector<int32_t>{4, 6, 8}));
  // The band 5 to 12 starts on an odd row but must still write only even rows. Rows 5 and 7 stay
  // white, and 6 and 8 stay blue.
  BlendImageRect(image, src, 0, 3, 0, 0, 4, 6, NoMultiply, 0, 2, 5, 12);
  EXPECT_EQ(RowsHolding(image, 0xFF0000FF), (std::vector<int32_t>{4, 6, 8}));
  // A band wholly below the image draws nothing.
  BlendColorRect(image, 0xFF0000FF, 1, 0, 0, 4, 12, Max32, Max32);
  // The band Max32-1 to Max32 lies far below the 12 rows, so the blue rows must stay exactly 4, 6
  // and 8.
  BlendImageRect(image, src, 0, 0, 0, 0, 4, 12, NoMultiply, 0, 1, Max32 - 1, Max32);
  EXPECT_EQ(RowsHolding(image, 0xFF0000FF), (std::vector<int32_t>{4, 6, 8}));

  InterlaceDrawing = 0;
  Fill(image, 0);
  // With interlace off, every row of the rectangle is drawn even though FrameParity is still 0.
  BlendColorRect(image, 0xFFFFFFFF, 2, 0, 0, 4, 3);
  EXPECT_EQ(RowsHolding(image, 0xFFFFFFFF), (std::vector<int32_t>{0, 1, 2}));
  // Also on the whole-row path, where the rows are filled as one run.
  BlendColorRect(image, 0xFF0000FF, 1, 0, 0, 4, 12, Max32, Max32);
  // This band's bottom 2 lies above its top 8, so it is empty and draws nothing.
  BlendColorRect(image, 0xFF0000FF, 1, 0, 0, 4, 12, 8, 2);
  // The image was just cleared and only rows 0 to 2 made white, so any blue row would come from
  // one of the two empty-band draws.
  EXPECT_EQ(RowsHolding(image, 0xFF0000FF), (std::vector<int32_t>{}));
}

// Random pixels with runs of transparent and opaque stretches, so that the
// skip and the opaque shortcuts of the vector kernels are met.
void RandomPixels(TARGB8888& Image, std::mt19937& Random) {
  for (int32_t y = 0; y < Image.Height(); ++y) {
    uint32_t* row = Image.ScanLine(y);
    for (int32_t x = 0; x < Image.Width(); ++x) {
      uint32_t p = Random();
      // Columns form stripes of 8 that shift by one per row, cycling through fully transparent,
      // opaque, a random mix of the two, and random alpha. For x = 17, y = 2, (2 + 2) % 4 = 0
      // gives a transparent pixel.
      switch ((x / 8 + y) % 4) {
        case 0:
          p &= 0x00FFFFFF;
          break;
        case 1:
          p |= 0xFF000000;
          break;
        case 2:
          if (Random() & 1) p &= 0x00FFFFFF;
          break;
        default:
          break;
      }
      row[x] = p;
    }
  }
}

// Colour picks BlendColorRect over BlendImageRect, and RunCall passes the other fields straight to
// that call; X, Y, Mul and Add reach only image draws.
struct TDrawCall {
  bool Colour;
  int32_t X, Y, Left, Top, Right, Bottom;
  uint32_t Mul, Add, Color;
  uint8_t Mode;
  int32_t ClipTop, ClipBottom;
  uint8_t Interlace;
  int32_t Parity;
};

TDrawCall RandomCall(std::mt19937& Random) {
  // Returns lo to hi inclusive; -40 to 80 gives 121 values. Each field draws in its own statement,
  // so a seed always yields the same calls.
  auto range = [&](int32_t lo, int32_t hi) { return int32_t(lo + Random() % uint32_t(hi - lo + 1)); };
  TDrawCall c{};
  c.Colour = Random() % 4 == 0;
  // The ranges reach past the image sizes used below, so positions, edges in either order and
  // clipping on all four sides all occur.
  c.X = range(-40, 80);
  c.Y = range(-30, 60);
  c.Left = range(-20, 70);
  c.Top = range(-20, 50);
  c.Right = range(-20, 70);
  c.Bottom = range(-20, 50);
  c.Mul = Random() % 3 == 0 ? NoMultiply : uint32_t(Random());
  c.Add = Random() % 2 ? 0 : uint32_t(Random());
  c.Color = Random();
  // Mostly modes 0 to 9, and a third of the time any byte, so values outside the nine modes are
  // drawn as well.
  c.Mode = uint8_t(Random() % 3 == 0 ? Random() : Random() % 10);
  c.ClipTop = range(-5, 40);
  // ClipBottom can fall up to 5 below ClipTop, giving empty bands.
  c.ClipBottom = range(c.ClipTop - 5, 70);
  c.Interlace = uint8_t(Random() % 3 == 0);
  c.Parity = int32_t(Random() & 1);
  return c;
}

void RunCall(const TDrawCall& c, TARGB8888& Dest, const TARGB8888& Source) {
  InterlaceDrawing = c.Interlace;
  FrameParity = c.Parity;
  if (c.Colour) {
    BlendColorRect(Dest, c.Color, c.Mode, c.Left, c.Top, c.Right, c.Bottom, c.ClipTop, c.ClipBottom);
  } else {
    BlendImageRect(Dest, Source, c.X, c.Y, c.Left, c.Top, c.Right, c.Bottom, c.Mul, c.Add, c.Mode, c.ClipTop,
                   c.ClipBottom);
  }
  InterlaceDrawing = 0;
}

// Compares over Want's size and reports the first differing pixel in hex.
testing::AssertionResult SameImage(const TARGB8888& Got, const TARGB8888& Want) {
  for (int32_t y = 0; y < Want.Height(); ++y)
    for (int32_t x = 0; x < Want.Width(); ++x)
      if (Got.ScanLine(y)[x] != Want.ScanLine(y)[x])
        return testing::AssertionFailure() << "pixel " << x << "," << y << std::hex << " got "
                                           << Got.ScanLine(y)[x] << " want " << Want.ScanLine(y)[x];
  return testing::AssertionSuccess();
}

// Many draws of random images of odd and even widths, random rectangles,
// bands, modes, colour stages and interlace: every vector kernel set leaves
// exactly the reference's pixels.
TEST_F(DrawLoops, RandomImagesMatchReference) {
  // A fixed seed makes every round repeatable, and the failure message names the round.
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    TARGB8888 src, want;
    src.SetSize(int32_t(1 + random() % 67), int32_t(1 + random() % 40));
    want.SetSize(int32_t(1 + random() % 70), int32_t(1 + random() % 50));
    RandomPixels(src, random);
    RandomPixels(want, random);
    std::vector<TDrawCall> calls;
    for (int i = 0; i < 6; ++i) calls.push_back(RandomCall(random));
    std::vector<std::unique_ptr<TARGB8888>> got;
    // Each vector kernel set draws on its own copy of want, taken before the scalar reference
    // runs, so all of them start from the same pixels and receive the same six calls.
    for (TKernelIsa isa : VectorIsas()) {
      got.push_back(std::make_unique<TARGB8888>());
      got.back()->Assign(&want);
      TUseKernels use(isa);
      for (const TDrawCall& c : calls) RunCall(c, *got.back(), src);
    }
    {
      TUseKernels use(TKernelIsa::Scalar);
      for (const TDrawCall& c : calls) RunCall(c, want, src);
    }
    for (size_t i = 0; i < got.size(); ++i) {
      // got was filled in VectorIsas order, so index i names the kernel set that differs.
      ASSERT_TRUE(SameImage(*got[i], want)) << "round " << round << " " << IsaName(VectorIsas()[i]);
    }
  }
}

// A sheet of the nine modes: a translucent gradient disc drawn over a
// background of colour bars, tinted and plain, written as a PNG to look at.
TEST_F(DrawLoops, ModeSheetPicture) {
  constexpr int32_t Cell = 64;
  TARGB8888 disc;
  disc.SetSize(Cell - 8, Cell - 8);
  for (int32_t y = 0; y < disc.Height(); ++y) {
    for (int32_t x = 0; x < disc.Width(); ++x) {
      // The disc is 56 pixels square, centred at (28, 28) with radius 28. Alpha falls with the
      // squared distance: 255 at the centre, 128 at r2 = 392 (half of 28 squared), and 0 from the
      // rim outward.
      const int32_t dx = x - 28, dy = y - 28, r2 = dx * dx + dy * dy;
      const uint32_t a = r2 >= 28 * 28 ? 0 : uint32_t(255 - r2 * 255 / (28 * 28));
      disc.ScanLine(y)[x] = a << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0xC0;
    }
  }
  std::vector<std::unique_ptr<TARGB8888>> sheets;
  for (TKernelIsa isa : AllIsas()) {
    TUseKernels use(isa);
    auto sheet = std::make_unique<TARGB8888>();
    sheet->SetSize(Cell * 9, Cell * 2);
    for (int32_t x = 0; x < sheet->Width(); ++x) {
      // Bars are 8 columns wide and cycle through three colours, the third with alpha 0x80. They
      // are drawn one full-height column at a time.
      const uint32_t bar = (x / 8) % 3 == 0 ? 0xFFE03020 : (x / 8) % 3 == 1 ? 0xFF20A040 : 0x803050E0;
      BlendColorRect(*sheet, bar, 1, x, 0, x + 1, sheet->Height());
    }
    for (int32_t mode = 1; mode <= 9; ++mode) {
      // Mode m fills cell m - 1 with a 4-pixel margin. The top row draws the disc plain, and the
      // bottom row draws it with a multiply and an add.
      const int32_t x = (mode - 1) * Cell + 4;
      BlendImageRect(*sheet, disc, x, 4, 0, 0, disc.Width(), disc.Height(), NoMultiply, 0, uint8_t(mode));
      BlendImageRect(*sheet, disc, x, Cell + 4, 0, 0, disc.Width(), disc.Height(), 0xC0FFC080, 0x202000,
                     uint8_t(mode));
    }
    sheets.push_back(std::move(sheet));
  }
  // The sheet from each kernel set must match the first one pixel for pixel; then the last sheet
  // is written out.
  for (size_t i = 1; i < sheets.size(); ++i) EXPECT_TRUE(SameImage(*sheets[i], *sheets[0])) << i;
  EXPECT_TRUE(test::WritePng(*sheets.back(), test::PngOutputPath("blend_modes")));
}

}  // namespace
}  // namespace kiv
