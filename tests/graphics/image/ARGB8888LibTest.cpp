// The image object: lifecycle, alpha-in-use, change serials, attaching, the
// span table, rounding and the colour routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/image/ARGB8888Bitmap.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

// Writes Color into every pixel through ScanLine, so it fills whichever 32-bit bitmap the image
// shows at the time.
void FillAll(TARGB8888& Image, uint32_t Color) {
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) Image.ScanLine(y)[x] = Color;
}

// A default image has no pixels and shows no bitmap, yet reports alpha in use until a scan says
// otherwise.
TEST(ARGB8888Image, NewImageIsEmptyWithAlpha) {
  TARGB8888 image;
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  EXPECT_TRUE(image.Empty());
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.ActiveBitmap(), nullptr);
}

// SetSize gives zeroed pixels, so every alpha byte is 0, and alpha in use stays on until
// UpdateAlphaInUse scans; once every pixel has alpha 0xFF, the scan turns it off.
TEST(ARGB8888Image, SetSizeGivesTransparentBlackAndAlphaInUse) {
  TARGB8888 image;
  image.SetSize(4, 3);
  ASSERT_EQ(image.Width(), 4);
  ASSERT_EQ(image.Height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image.ScanLine(y)[x], 0u);
  EXPECT_TRUE(image.HasAlpha());

  FillAll(image, 0xFF123456);
  image.UpdateAlphaInUse();
  EXPECT_FALSE(image.HasAlpha());
  // One translucent pixel anywhere, odd width or even, brings it back.
  for (int32_t width : {4, 5}) {
    image.SetSize(width, 3);
    FillAll(image, 0xFF000000);
    // The translucent pixel (alpha 0xFE) is the very last pixel of the last row, so the scan has
    // to reach the final pixel for both widths to pass.
    image.ScanLine(2)[width - 1] = 0xFE000000;
    image.UpdateAlphaInUse();
    EXPECT_TRUE(image.HasAlpha()) << width;
  }
}

// Pixel stores are handed out again after being freed: a new store of any
// size (small ones from the heap, large ones from fresh pages) starts at 0
// and on a cache line, also where a freed store's dirty memory is reused,
// and a copy holds the source's pixels.
TEST(ARGB8888Image, StoresStartZeroedAlignedAndCopiesKeepPixels) {
  // Three rounds per side let each later round get the memory freed by the previous round's bitmap
  // and copy, which were filled with nonzero words.
  for (const int32_t side : {3, 64, 700, 1024}) {
    for (int round = 0; round < 3; ++round) {
      TBitmap bitmap(side, side);
      bool zero = true;
      for (int32_t y = 0; y < side; ++y) {
        const uint32_t* row = bitmap.Pixels(y);
        for (int32_t x = 0; x < side; ++x) zero = zero && row[x] == 0;
      }
      ASSERT_TRUE(zero) << side << " round " << round;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap.Pixels(0)) % 64, 0u);
      // Row y holds 0xDEADBEEF + y, so the copy's last pixel identifies the last row, and freed
      // memory is left nonzero.
      for (int32_t y = 0; y < side; ++y) std::fill_n(bitmap.Pixels(y), side, 0xDEADBEEFu + uint32_t(y));
      const TBitmap copy(bitmap);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.Pixels(0)) % 64, 0u);
      EXPECT_EQ(copy.Pixels(side - 1)[side - 1], 0xDEADBEEFu + uint32_t(side - 1));
      // Resizing to the same size still hands out a fresh zeroed store: the last pixel goes back
      // to 0.
      bitmap.SetSize(side, side);
      EXPECT_EQ(bitmap.Pixels(side - 1)[side - 1], 0u);
    }
  }
}

// A large store starts at the place asked for within its page (taken
// modulo the page, down to a line), and keeps it through a copy, a resize
// and a change of pixel format; a small one only keeps to a line. Every
// word of a placed store is zero and can be written.
TEST(ARGB8888Image, LargeStoresStartAtTheirPlaceInAPage) {
  struct TCase {
    int32_t Side;
    size_t Asked;
    size_t Place;  // address modulo 4096; ~0: only on a line
  };
  constexpr size_t Line = ~size_t(0);
  // Asked 100 rounds down to the line at 64, and 4096 + 192 lands at 192. Side 127 (127 x 127 x 4
  // = 64516 bytes) and side 3 are expected only on a line, while side 128 (65536 bytes) is placed.
  const TCase cases[] = {
      {128, 0, 0},       {128, 2048, 2048}, {128, 100, 64},  {128, 4096 + 192, 192},
      {700, 2048, 2048}, {127, 2048, Line}, {3, 2048, Line},
  };
  // For Line, the address only has to be a multiple of 64; otherwise its offset within the
  // 4096-byte page must equal Place.
  auto placed = [](const void* Pixels, size_t Place) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(Pixels);
    return Place == Line ? at % 64 == 0 : at % 4096 == Place;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Side << " asked " << c.Asked);
    TBitmap bitmap(c.Side, c.Side, TPixelFormat::pf32bit, c.Asked);
    EXPECT_TRUE(placed(bitmap.Pixels(0), c.Place));
    bool zero = true;
    for (int32_t y = 0; y < c.Side; ++y) {
      uint32_t* row = bitmap.Pixels(y);
      zero = zero && std::all_of(row, row + c.Side, [](uint32_t W) { return W == 0; });
      // The zero check reads each row before it is overwritten; row y then gets 0x01020304 x (y +
      // 1), so the copy's last pixel must hold 0x01020304 x Side.
      std::fill_n(row, c.Side, 0x01020304u * uint32_t(y + 1));
    }
    EXPECT_TRUE(zero);
    const TBitmap copy(bitmap);
    EXPECT_TRUE(placed(copy.Pixels(0), c.Place));
    EXPECT_EQ(copy.Pixels(c.Side - 1)[c.Side - 1], 0x01020304u * uint32_t(c.Side));
    // Growing by one row gives a new store, and it must keep the same place.
    bitmap.SetSize(c.Side, c.Side + 1);
    EXPECT_TRUE(placed(bitmap.Pixels(0), c.Place));
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // The 24-bit store is checked only when its bytes, side x (side + 1) x 3, reach PagedBytes;
    // for side 128 that is 128 x 129 x 3 = 49536 bytes.
    if (size_t(c.Side) * size_t(c.Side + 1) * 3 >= TPixelWords::PagedBytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap.ScanLine(0)) % 4096, c.Place);
    }
    TARGB8888 image;
    // The image's SetSize takes the same asked place as its third argument.
    image.SetSize(c.Side, c.Side, c.Asked);
    EXPECT_TRUE(placed(image.ScanLine(0), c.Place));
  }
}

// A negative width leaves the image with width 0 and no pixels.
TEST(ARGB8888Image, NegativeSizeGivesNoPixels) {
  TARGB8888 image;
  image.SetSize(-4, 3);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_TRUE(image.Empty());
}

TEST(ARGB8888Image, ChangeSerials) {
  TARGB8888 image;
  // Each Clear takes a new serial, so two Clears in a row still give three different values.
  const int32_t first = image.ChangeSerial();
  image.Clear();
  const int32_t second = image.ChangeSerial();
  image.Clear();
  EXPECT_NE(first, second);
  EXPECT_NE(second, image.ChangeSerial());

  // Drawing and attaching keep the serial; Changed renews it.
  image.SetSize(2, 2);
  const int32_t sized = image.ChangeSerial();
  image.ScanLine(0)[0] = 0xFFFFFFFF;
  TBitmap outside(2, 2);
  image.SetAttached(&outside);
  image.SetAttached(nullptr);
  EXPECT_EQ(image.ChangeSerial(), sized);
  image.Changed();
  EXPECT_NE(image.ChangeSerial(), sized);

  // Serials are taken from the global ChangeCounter: at 16777215 the next Changed gives that
  // value, and the one after wraps to 0 rather than 16777216. The counter is restored afterwards
  // for the other tests.
  const int32_t saved = ChangeCounter;
  ChangeCounter = 16777215;
  image.Changed();
  EXPECT_EQ(image.ChangeSerial(), 16777215);
  image.Changed();
  EXPECT_EQ(image.ChangeSerial(), 0);
  ChangeCounter = saved;
}

// Clear frees the image's own bitmap, lets go of the attached one without freeing it, and drops
// both hooks. Before Clear, a HasAlphaHook that returns false overrides alpha in use.
TEST(ARGB8888Image, ClearDropsBitmapsAndHooks) {
  TARGB8888 image;
  image.SetSize(3, 3);
  TBitmap outside(5, 5);
  image.SetAttached(&outside);
  image.FrameHook = [](int32_t) {};
  image.HasAlphaHook = [] { return false; };
  EXPECT_FALSE(image.HasAlpha());
  image.Clear();
  EXPECT_EQ(image.Width(), 0);
  EXPECT_FALSE(image.FrameHook);
  EXPECT_FALSE(image.HasAlphaHook);
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.AttachedBitmap(), nullptr);
  EXPECT_EQ(outside.Width(), 5);  // not freed
}

// While a bitmap is attached, the size and pixels come from it; detaching shows the image's own
// bitmap again, unchanged.
TEST(ARGB8888Image, AttachShowsOutsideBitmapUntilDetached) {
  TARGB8888 image;
  image.SetSize(2, 2);
  FillAll(image, 0xFF0000FF);
  TBitmap outside(3, 1);
  outside.Pixels(0)[2] = 0x11223344;
  image.SetAttached(&outside);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 1);
  EXPECT_EQ(image.ScanLine(0)[2], 0x11223344u);
  image.SetAttached(nullptr);
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.ScanLine(1)[1], 0xFF0000FFu);

  // Attaching to an image with no own bitmap and detaching empties it again.
  TARGB8888 bare;
  bare.SetAttached(&outside);
  EXPECT_EQ(bare.Width(), 3);
  bare.SetAttached(nullptr);
  EXPECT_TRUE(bare.Empty());
}

// UpdateAlphaInUse scans only the image's own pixels. The attached bitmap is fully transparent,
// yet the result is false because the own pixels are opaque. With no own bitmap, the scan turns
// alpha in use back on after SetAlphaInUse(false).
TEST(ARGB8888Image, UpdateAlphaInUseIgnoresAttachedBitmap) {
  TARGB8888 image;
  image.SetSize(2, 2);
  FillAll(image, 0xFFFFFFFF);
  TBitmap outside(2, 2);  // transparent
  image.SetAttached(&outside);
  image.UpdateAlphaInUse();
  EXPECT_FALSE(image.HasAlpha());

  TARGB8888 bare;
  bare.SetAttached(&outside);
  bare.SetAlphaInUse(false);
  bare.UpdateAlphaInUse();
  EXPECT_TRUE(bare.HasAlpha());
}

TEST(ARGB8888Image, Assign) {
  TARGB8888 source;
  source.SetSize(3, 2);
  FillAll(source, 0xFF102030);
  source.ScanLine(1)[2] = 0x80FFFFFF;

  TARGB8888 image;
  image.SetSize(1, 1);
  const int32_t serial = image.ChangeSerial();
  // A null source changes neither the pixels nor the serial.
  image.Assign(nullptr);
  EXPECT_EQ(image.Width(), 1);
  EXPECT_EQ(image.ChangeSerial(), serial);

  image.Assign(&source);
  ASSERT_EQ(image.Width(), 3);
  EXPECT_EQ(image.ScanLine(1)[2], 0x80FFFFFFu);
  // The copy lives in a separate own bitmap, and the assign renews the serial.
  EXPECT_NE(image.OwnBitmap(), source.OwnBitmap());
  EXPECT_NE(image.ChangeSerial(), serial);

  // Alpha-in-use comes from the source's HasAlpha, its hook included.
  source.HasAlphaHook = [] { return false; };
  image.Assign(&source);
  EXPECT_FALSE(image.AlphaInUse());

  // The source's attached bitmap is what gets copied.
  TBitmap outside(5, 1);
  outside.Pixels(0)[4] = 0x01020304;
  source.SetAttached(&outside);
  image.Assign(&source);
  ASSERT_EQ(image.Width(), 5);
  EXPECT_EQ(image.ScanLine(0)[4], 0x01020304u);
  // The pixels are copied into the image's own bitmap; the attachment itself is not taken over.
  EXPECT_EQ(image.AttachedBitmap(), nullptr);
}

// Assigning an image to itself must not free its pixels before reading them.
TEST(ARGB8888Image, AssignFromItselfKeepsPixels) {
  TARGB8888 image;
  image.SetSize(2, 1);
  image.ScanLine(0)[1] = 0xAABBCCDD;
  image.Assign(&image);
  ASSERT_EQ(image.Width(), 2);
  EXPECT_EQ(image.ScanLine(0)[1], 0xAABBCCDDu);
}

TEST(ARGB8888Image, AssignBitmap) {
  TARGB8888 image;
  image.AssignBitmap(nullptr);
  EXPECT_TRUE(image.Empty());

  // A 24-bit bitmap becomes 32-bit and opaque.
  TBitmap rgb(2, 1, TPixelFormat::pf24bit);
  uint8_t* row = rgb.ScanLine(0);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  std::copy(bytes, bytes + 6, row);
  image.AssignBitmap(&rgb);
  ASSERT_EQ(image.Width(), 2);
  // The row bytes 1, 2, 3 become 0xFF030201: the first byte lands in the lowest byte of the word
  // and an alpha of 0xFF is added.
  EXPECT_EQ(image.ScanLine(0)[0], 0xFF030201u);
  EXPECT_EQ(image.ScanLine(0)[1], 0xFF060504u);
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(rgb.PixelFormat(), TPixelFormat::pf24bit);  // the original stays

  // A 32-bit bitmap keeps its alpha bytes.
  TBitmap argb(1, 1);
  argb.Pixels(0)[0] = 0x40FFFFFF;
  image.AssignBitmap(&argb);
  EXPECT_EQ(image.ScanLine(0)[0], 0x40FFFFFFu);
  // The copied alpha byte 0x40 turns alpha in use on.
  EXPECT_TRUE(image.HasAlpha());
}

// An attached 24-bit bitmap still gives its width, but the image counts as empty because there are
// no 32-bit pixels to draw.
TEST(ARGB8888Image, NonPixelAttachedBitmapDrawsNothing) {
  TARGB8888 image;
  TBitmap rgb(4, 4, TPixelFormat::pf24bit);
  image.SetAttached(&rgb);
  EXPECT_EQ(image.Width(), 4);
  EXPECT_TRUE(image.Empty());
}

TEST(ARGB8888Image, InitSpans) {
  TARGB8888 image;
  image.SetSize(4, 6);
  // The range -5..100 is clamped to the rows 0..5 of the 6-row image; each record gets XLeft
  // 16777215 and XRight -1, so left lies above right.
  image.InitSpans(-5, 100);
  ASSERT_EQ(image.SpanHeight(), 6);
  ASSERT_EQ(image.Spans().size(), 6u);
  for (const TSpanRecord& span : image.Spans()) {
    EXPECT_EQ(span.XLeft, 16777215.0f);
    EXPECT_EQ(span.XRight, -1.0f);
  }
  for (TSpanRecord& span : image.Spans()) span.XLeft = span.XRight = 2.0f;
  // Both ends of the range are reset, and only rows 2 and 3 change; the other rows keep the 2.0
  // written just before.
  image.InitSpans(2, 3);
  for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(image.Spans()[y].XRight, (y == 2 || y == 3) ? -1.0f : 2.0f) << y;
  image.SetSize(4, 2);
  image.InitSpans(0, 0);
  // The span table follows the image height after the image shrinks to 2 rows.
  EXPECT_EQ(image.SpanHeight(), 2);
}

TEST(ARGB8888Image, RoundPosHalfAwayFromZero) {
  struct Case {
    float X;
    int32_t Expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Halves round away from zero (2.5 to 3, -2.5 to -3). 0.49999997 is the largest float below 0.5
  // and gives 0; adding 0.5 in float would give exactly 1.0. Values beyond the int32 range stop at
  // its ends, and NaN gives INT32_MIN.
  const Case cases[] = {{0.0f, 0},
                        {0.5f, 1},
                        {-0.5f, -1},
                        {2.5f, 3},
                        {-2.5f, -3},
                        {0.49999997f, 0},
                        {-0.49999997f, 0},
                        {1.4f, 1},
                        {-1.6f, -2},
                        {8388607.5f, 8388608},
                        {1e20f, 2147483647},
                        {-1e20f, -2147483647 - 1},
                        {nan, -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(TARGB8888::RoundPos(c.X), c.Expected) << c.X;
}

TEST(ARGB8888Colors, Routines) {
  // SwapRedBlue swaps bytes 2 and 0 and keeps alpha and green.
  EXPECT_EQ(SwapRedBlue(0x11223344), 0x11443322u);
  // MakeARGB keeps only the low byte of each argument: 0x1AB gives 0xAB.
  EXPECT_EQ(MakeARGB(0x1AB, 0x2CD, 0x3EF, 0x401), 0xABCDEF01u);
  // Each channel is added on its own and capped at 0xFF: 0x80 + 0x90 and 0xF0 + 0x20 both cap,
  // while 0x10 + 0x30 = 0x40 and 0x20 + 0x40 = 0x60.
  EXPECT_EQ(AddColorSaturated(0x80F01020, 0x90203040), 0xFFFF4060u);
  EXPECT_EQ(LerpColor(0x00FF8000, 0xFF00FF10, 0), 0x00FF8000u);
  EXPECT_EQ(LerpColor(0x00FF8000, 0xFF00FF10, 255), 0xFF00FF10u);
  // (0 x 127 + 255 x 128) / 255 = 128; (255 x 127) / 255 = 127;
  // (128 x 127 + 255 x 128) / 255 = 191; (16 x 128) / 255 = 8.
  EXPECT_EQ(LerpColor(0x00FF8000, 0xFF00FF10, 128), 0x807FBF08u);
  // A factor above 255 gives the second colour.
  EXPECT_EQ(LerpColor(0x00000000, 0xFFFFFFFF, 999), 0xFFFFFFFFu);
}

TEST(ARGB8888Colors, ConvertTo32Bit) {
  // A null bitmap is ignored. On a 32-bit bitmap, 0 leaves the pixel as it was and 0xFF000000
  // gives it an opaque alpha byte.
  ConvertTo32Bit(nullptr, 0xFF000000);
  TBitmap argb(1, 1);
  argb.Pixels(0)[0] = 0x00123456;
  ConvertTo32Bit(&argb, 0);
  EXPECT_EQ(argb.Pixels(0)[0], 0x00123456u);
  ConvertTo32Bit(&argb, 0xFF000000);
  EXPECT_EQ(argb.Pixels(0)[0], 0xFF123456u);

  TBitmap rgb(3, 2, TPixelFormat::pf24bit);
  // Byte 6 of row 1 is the first byte of pixel 2, so after conversion that pixel is 9 with alpha
  // 0, since 0 was passed.
  rgb.ScanLine(1)[6] = 9;
  ConvertTo32Bit(&rgb, 0);
  ASSERT_EQ(rgb.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(rgb.Pixels(1)[2], 9u);
}

TEST(ARGB8888Engine, FrameParityAndCpu) {
  // FrameParity is global and flips between 0 and 1; it is saved and restored for the other tests.
  const int32_t saved = FrameParity;
  FrameParity = 0;
  ToggleFrameParity();
  EXPECT_EQ(FrameParity, 1);
  ToggleFrameParity();
  EXPECT_EQ(FrameParity, 0);
  FrameParity = saved;
#if defined(__x86_64__)
  // Every x86-64 processor has MMX.
  EXPECT_TRUE(HasMMX());
#endif
}

}  // namespace
}  // namespace kiv
