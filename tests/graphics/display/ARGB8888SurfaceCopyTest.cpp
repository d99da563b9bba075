// Copying pictures into display surfaces: the pixel formats against
// hand-computed pixels, the clipping, step and interlace rules, every vector
// converter against the scalar reference, and the pixel hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Bitmap.h"
#include "graphics/image/ARGB8888Lib.h"
#include "graphics/support/KernelIsas.h"

namespace kiv {
namespace {

constexpr uint8_t Untouched = 0xEE;

// A surface of Width x Height in one of the formats, every byte Untouched,
// with two spare bytes at the end of each row.
struct TSurface {
  int32_t Bytes;
  std::vector<uint8_t> Memory;
  TSurfaceDesc Desc;

  TSurface(int32_t BitCount, int32_t Width, int32_t Height, uint32_t GreenMask = 0) {
    Bytes = BitCount / 8;
    Desc.Width = Width;
    Desc.Height = Height;
    Desc.Pitch = Width * Bytes + 2;
    Desc.BitCount = BitCount;
    Desc.GBitMask = GreenMask;
    Memory.assign(size_t(Desc.Pitch) * Height, Untouched);
    Desc.Surface = Memory.data();
  }
  const uint8_t* At(int X, int Y) const { return Memory.data() + size_t(Y) * Desc.Pitch + size_t(X) * Bytes; }
  uint32_t Pixel(int X, int Y) const {
    uint32_t value = 0;
    std::memcpy(&value, At(X, Y), Bytes);
    return value;
  }
  bool RowUntouched(int Y) const {
    for (int32_t i = 0; i < Desc.Pitch; ++i)
      if (Memory[size_t(Y) * Desc.Pitch + i] != Untouched) return false;
    return true;
  }
  // Columns written in row Y, from the left.
  int Written(int Y) const {
    int x = 0;
    while (x < Desc.Width && At(x, Y)[0] != Untouched) ++x;
    return x;
  }
};

// A picture whose pixel at (x, y) is Fill(x, y).
template <class F>
void Paint(TARGB8888& Image, int32_t Width, int32_t Height, F Fill) {
  Image.SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) Image.ScanLine(y)[x] = Fill(x, y);
}

class SurfaceCopy : public testing::TestWithParam<TKernelIsa> {
 protected:
  void SetUp() override { UseSurfaceCopyKernels(GetParam()); }
  void TearDown() override {
    UseSurfaceCopyKernels(test::AllIsas().back());
    InterlaceDrawing = 0;
    FrameParity = 0;
  }
};

TEST_P(SurfaceCopy, ConvertsPixelsIntoEachFormat) {
  // Red 18, green 52, blue 86; alpha 0 to show it is dropped or forced.
  struct TCase {
    int32_t BitCount;
    uint32_t GreenMask;
    uint32_t Want;
  } cases[] = {
      {16, 0x7E0, 2u << 11 | 13u << 5 | 10u},  // 5-6-5
      {16, 0x3E0, 2u << 10 | 6u << 5 | 10u},   // 5-5-5, bit 15 clear
      {16, 0, 2u << 10 | 6u << 5 | 10u},       // any other green mask is 5-5-5
      {24, 0, 0x123456},
      {32, 0, 0xFF123456},
  };
  TARGB8888 image;
  Paint(image, 16, 1, [](int, int) { return 0x00123456u; });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.BitCount);
    TSurface surface(c.BitCount, 16, 1, c.GreenMask);
    EXPECT_TRUE(CopyToSurface(image, surface.Desc, 0, 0, 0, 0, 16, 1));
    for (int x = 0; x < 16; ++x) ASSERT_EQ(surface.Pixel(x, 0), c.Want) << "column " << x;
  }
}

TEST_P(SurfaceCopy, SixteenBitsTruncateEveryChannel) {
  // The low bits of each channel are dropped, never rounded; the top bits
  // of the neighbouring channel do not leak in.
  TARGB8888 image;
  Paint(image, 4, 1, [](int x, int) {
    return std::array<uint32_t, 4>{0xFFFFFFFF, 0x00070307, 0x80F8FCF8, 0x00080408}[x];
  });
  TSurface s565(16, 4, 1, 0x7E0), s555(16, 4, 1, 0x3E0);
  CopyToSurface(image, s565.Desc, 0, 0, 0, 0, 4, 1);
  CopyToSurface(image, s555.Desc, 0, 0, 0, 0, 4, 1);
  EXPECT_EQ(s565.Pixel(0, 0), 0xFFFFu);
  EXPECT_EQ(s565.Pixel(1, 0), 0u);
  EXPECT_EQ(s565.Pixel(2, 0), 0xFFFFu);
  EXPECT_EQ(s565.Pixel(3, 0), 1u << 11 | 1u << 5 | 1u);
  EXPECT_EQ(s555.Pixel(0, 0), 0x7FFFu);
  EXPECT_EQ(s555.Pixel(1, 0), 0u);
  EXPECT_EQ(s555.Pixel(2, 0), 0x7FFFu);
  EXPECT_EQ(s555.Pixel(3, 0), 1u << 10 | 0u << 5 | 1u);
}

TEST_P(SurfaceCopy, LeavesOutTheColumnsOfAnIncompleteStep) {
  struct TCase {
    int32_t BitCount;
    int32_t Width;
    int Want;
  } cases[] = {
      {16, 799, 796}, {32, 799, 798}, {24, 799, 799}, {16, 3, 0},
      {32, 1, 0},     {24, 1, 1},     {16, 13, 12},   {32, 13, 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.BitCount << " bits, width " << c.Width);
    TARGB8888 image;
    Paint(image, c.Width, 2, [](int, int) { return 0u; });  // no byte of it reads as Untouched
    TSurface surface(c.BitCount, 800, 2, 0x7E0);
    CopyToSurface(image, surface.Desc, 0, 0, 0, 0, c.Width, 2);
    EXPECT_EQ(surface.Written(0), c.Want);
    EXPECT_EQ(surface.Written(1), c.Want);
  }
}

TEST_P(SurfaceCopy, ClipsToThePictureAndTheSurface) {
  TARGB8888 image;
  Paint(image, 40, 4, [](int x, int y) { return uint32_t(y << 8 | x); });
  // A copy to X = -10 starts at source column 10.
  TSurface left(32, 20, 4);
  CopyToSurface(image, left.Desc, -10, 0, 0, 0, 40, 4);
  EXPECT_EQ(left.Pixel(0, 0), 0xFF00000Au);
  EXPECT_EQ(left.Pixel(19, 3), 0xFF000300u | 29u);
  // Past the right and bottom edges, and a source rectangle given reversed.
  TSurface corner(32, 20, 4);
  CopyToSurface(image, corner.Desc, 16, 2, 8, 3, 0, 0);
  EXPECT_EQ(corner.Written(2), 0);
  EXPECT_EQ(corner.Pixel(16, 2), 0xFF000000u);
  EXPECT_EQ(corner.Pixel(19, 2), 0xFF000003u);
  EXPECT_EQ(corner.At(16, 2)[16], Untouched);  // the row's spare bytes
  EXPECT_TRUE(corner.RowUntouched(0));
  EXPECT_EQ(corner.Pixel(16, 3), 0xFF000100u);
  // Wholly outside.
  TSurface outside(32, 20, 4);
  CopyToSurface(image, outside.Desc, 20, 0, 0, 0, 40, 4);
  CopyToSurface(image, outside.Desc, 0, -4, 0, 0, 40, 4);
  for (int y = 0; y < 4; ++y) EXPECT_TRUE(outside.RowUntouched(y));
}

TEST_P(SurfaceCopy, InterlacedCopyTakesTheRowsOfTheFrameParity) {
  TARGB8888 image;
  Paint(image, 4, 6, [](int, int y) { return uint32_t(y); });
  struct TCase {
    int32_t Parity;
    int32_t Y;
    std::vector<int> Rows;  // surface rows written
  } cases[] = {
      {0, 1, {2, 4, 6}},
      {1, 1, {1, 3, 5}},
      {0, 0, {0, 2, 4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "parity " << c.Parity << " Y " << c.Y);
    InterlaceDrawing = 1;
    FrameParity = c.Parity;
    TSurface surface(32, 4, 8);
    CopyToSurface(image, surface.Desc, 0, c.Y, 0, 0, 4, 6);
    std::vector<int> rows;
    for (int y = 0; y < 8; ++y) {
      if (surface.RowUntouched(y)) continue;
      rows.push_back(y);
      EXPECT_EQ(surface.Pixel(0, y), 0xFF000000u | uint32_t(y - c.Y)) << "row " << y;
    }
    EXPECT_EQ(rows, c.Rows);
  }
}

TEST_P(SurfaceCopy, OtherDepthsAndUnusableSurfacesReceiveNothing) {
  TARGB8888 image;
  Paint(image, 8, 2, [](int, int) { return 0xFFFFFFFFu; });
  TSurface eight(8, 8, 2);
  EXPECT_TRUE(CopyToSurface(image, eight.Desc, 0, 0, 0, 0, 8, 2));
  TSurface narrow(32, 8, 2);
  narrow.Desc.Pitch = 8 * 4 - 1;  // a row would run into the next
  EXPECT_TRUE(CopyToSurface(image, narrow.Desc, 0, 0, 0, 0, 8, 2));
  TSurface none(32, 8, 2);
  none.Desc.Surface = nullptr;
  EXPECT_TRUE(CopyToSurface(image, none.Desc, 0, 0, 0, 0, 8, 2));
  TARGB8888 empty;
  TSurface fromEmpty(32, 8, 2);
  EXPECT_TRUE(CopyToSurface(empty, fromEmpty.Desc, 0, 0, 0, 0, 8, 2));
  for (TSurface* s : {&eight, &narrow, &fromEmpty})
    for (int y = 0; y < 2; ++y) EXPECT_TRUE(s->RowUntouched(y));
}

INSTANTIATE_TEST_SUITE_P(Isas, SurfaceCopy, testing::ValuesIn(test::AllIsas()),
                         [](const auto& Info) { return std::string(SurfaceCopyKernels(Info.param).Name); });

// Every vector converter writes the same bytes as the reference, for every
// run length up to a few registers, with source and surface rows starting
// on, off and between pixel and line boundaries, and at every distance in
// whole pixels between the two.
TEST(SurfaceCopyKernels, VectorConvertersMatchTheReference) {
  std::mt19937 random(25);
  std::vector<uint32_t> source(96);
  for (uint32_t& p : source) p = random();
  // The first word of source on a 32-byte boundary.
  const size_t sourceLine = (32 - reinterpret_cast<uintptr_t>(source.data()) % 32) % 32 / 4;
  const TSurfaceCopyKernelSet& reference = SurfaceCopyKernels(TKernelIsa::Scalar);
  for (TKernelIsa isa : test::VectorIsas()) {
    const TSurfaceCopyKernelSet& set = SurfaceCopyKernels(isa);
    const std::pair<TSurfaceRowKernel, TSurfaceRowKernel> pairs[] = {{set.To32, reference.To32},
                                                                     {set.To24, reference.To24},
                                                                     {set.To565, reference.To565},
                                                                     {set.To555, reference.To555}};
    for (auto [kernel, want] : pairs) {
      for (size_t sourceOffset : {0, 1, 4}) {
        const uint32_t* from = source.data() + sourceLine + sourceOffset;
        for (size_t offset : {0, 3, 4, 16, 28}) {
          for (int32_t count = 0; count <= 70; ++count) {
            std::vector<uint8_t> got(400, Untouched), expected(400, Untouched);
            const size_t at = (32 - reinterpret_cast<uintptr_t>(got.data()) % 32) % 32 + offset;
            const size_t wantAt = (32 - reinterpret_cast<uintptr_t>(expected.data()) % 32) % 32 + offset;
            kernel(from, got.data() + at, count);
            want(from, expected.data() + wantAt, count);
            ASSERT_TRUE(std::equal(got.begin() + at, got.begin() + at + 300, expected.begin() + wantAt))
                << set.Name << " count " << count << " offset " << offset << " source offset "
                << sourceOffset;
            ASSERT_TRUE(std::all_of(got.begin(), got.begin() + at, [](uint8_t b) { return b == Untouched; }));
          }
        }
      }
    }
  }
}

TEST(PixelsSha256, HashesThePixelsAlone) {
  TARGB8888 a, b;
  Paint(a, 3, 2, [](int x, int y) { return uint32_t(x + 10 * y); });
  Paint(b, 3, 2, [](int x, int y) { return uint32_t(x + 10 * y); });
  b.Changed();
  ASSERT_NE(a.ChangeSerial(), b.ChangeSerial());
  EXPECT_EQ(PixelsSha256(a), PixelsSha256(b));
  EXPECT_EQ(PixelsSha256(a).size(), 64u);
  b.ScanLine(1)[2] ^= 0x01000000;  // alpha counts too
  EXPECT_NE(PixelsSha256(a), PixelsSha256(b));
  // The pixels in memory order, rows from the top.
  TARGB8888 one;
  Paint(one, 1, 1, [](int, int) { return 0x64636261u; });  // bytes "abcd"
  EXPECT_EQ(PixelsSha256(one), "88D4266FD4E6338D13B845FCF289579D209C897823B9217DA3E161936F031589");
  TARGB8888 empty;
  EXPECT_EQ(PixelsSha256(empty), "");
}

TEST(DrawToBackBuffer, CopiesIntoTheLockedBackSurface) {
  TARGB8888 image;
  Paint(image, 4, 4, [](int x, int y) { return uint32_t(y << 4 | x); });
  EXPECT_FALSE(DrawToBackBuffer(image, nullptr, 0, 0, 0, 0, 4, 4));
  TDDDD7 noSurface;
  EXPECT_FALSE(DrawToBackBuffer(image, &noSurface, 0, 0, 0, 0, 4, 4));

  TDDDD7 draw;
  std::vector<uint32_t> memory(8 * 4, 0);
  draw.BackSurface = std::make_unique<TDDDDGenSurface>(reinterpret_cast<uint8_t*>(memory.data()), 8, 4, 32);
  ASSERT_TRUE(DrawToBackBuffer(image, &draw, 2, 0, 0, 0, 4, 4, /*Interlace=*/true));
  EXPECT_FALSE(draw.BackSurface->Locked());
  EXPECT_EQ(InterlaceDrawing, 0);  // put back after the copy
  EXPECT_EQ(memory[2], 0xFF000000u);
  EXPECT_EQ(memory[8 * 2 + 5], 0xFF000023u);
  EXPECT_EQ(memory[8 * 1 + 2], 0u);  // odd rows skipped at parity 0

  TDDDD7 unlockable;
  unlockable.BackSurface = std::make_unique<TDDDDGenSurface>(nullptr, 8, 4, 32);
  EXPECT_FALSE(DrawToBackBuffer(image, &unlockable, 0, 0, 0, 0, 4, 4));
}

TEST(BlitToDC, CopiesTheRectangleUnchanged) {
  TARGB8888 image;
  Paint(image, 4, 2, [](int x, int y) { return 0x80000000u | uint32_t(y << 8 | x); });
  TBitmap wide(3, 2), narrow(3, 2, TPixelFormat::pf24bit);
  BlitToDC(image, wide, 1, 0, 2, 1, 4, 2);
  BlitToDC(image, narrow, -1, 1, 0, 0, 4, 2);
  EXPECT_EQ(wide.Pixels(0)[0], 0u);
  EXPECT_EQ(wide.Pixels(0)[1], 0x80000102u);
  EXPECT_EQ(wide.Pixels(0)[2], 0x80000103u);
  EXPECT_EQ(wide.Pixels(1)[1], 0u);
  const uint8_t* row = narrow.ScanLine(1);
  EXPECT_EQ(row[0], 1);  // source column 1, blue byte
  EXPECT_EQ(row[6], 3);
  EXPECT_EQ(narrow.ScanLine(0)[0], 0);
}

}  // namespace
}  // namespace kiv
