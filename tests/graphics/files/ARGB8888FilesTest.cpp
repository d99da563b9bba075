// Loading and saving pictures: every BMP depth and orientation, PNG colour
// types, JPEG kinds, the ".argb" container, and damaged or hostile files,
// which must fail cleanly.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/image/ARGB8888Lib.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv {
namespace {

using test::TBytes;

// Loads Bytes as FileName; an exception leaves the image empty.
bool Load(TARGB8888& Image, const TBytes& Bytes, const std::string& FileName) {
  // The stream wraps the bytes, and LoadFromStream's result is returned unchanged; an
  // EInvalidGraphic thrown by a decoder is not caught here but passes to the caller, which is why
  // the damage and header tests wrap their calls in try blocks.
  TMemoryStream stream(Bytes);
  return Image.LoadFromStream(&stream, FileName);
}

// Every prefix of a file and every file with a byte changed must load or
// fail with EInvalidGraphic, never crash; the image is then empty.
void ExpectCleanOnDamage(const TBytes& Bytes, const std::string& FileName) {
  // A load that returns normally passes whatever it returns; only EInvalidGraphic is caught, so
  // any other exception or a crash fails the test, and after the throw the image must be empty.
  auto tryLoad = [&](const TBytes& Data) {
    TARGB8888 image;
    try {
      Load(image, Data, FileName);
    } catch (const EInvalidGraphic&) {
      EXPECT_TRUE(image.Empty());
    }
  };
  // The step is 1 + size / 97, so a file of any size gives about 97 prefixes: a 500-byte file
  // steps by 6 through 0, 6, ... 498, which is 84 prefixes. The empty prefix is included, but the
  // whole file is not.
  for (size_t n = 0; n < Bytes.size(); n += 1 + Bytes.size() / 97)
    tryLoad(TBytes(Bytes.begin(), Bytes.begin() + n));
  // Each variant starts from a fresh copy, so exactly one byte differs from the valid file; only
  // every third byte of the first 200 is changed, which gives at most 67 variants.
  for (size_t i = 0; i < Bytes.size() && i < 200; i += 3) {
    TBytes changed = Bytes;
    changed[i] ^= 0xA5;
    tryLoad(changed);
  }
  // ErrorPending is global, so it is reset here so that whatever the damaged loads left in it does
  // not carry into later tests.
  ErrorPending = false;
}

// Colours with channels 0 or 255 only, exact in every BMP depth.
constexpr uint32_t kPalette[4] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
// Cycles through the palette along rows and down columns: with 4 colours, pixel (3, 1) gives (3 +
// 2) % 4 = 1, red. With 2 colours the 2Y term is always even, so every row repeats the same
// pattern.
uint32_t Index(int32_t X, int32_t Y, uint32_t Colors) {
  return static_cast<uint32_t>(X + 2 * Y) % Colors;
}
// Keeps the top 5 bits of each 8-bit channel, red in bits 10..14: 0xFF0000 becomes 31 << 10 =
// 0x7C00. Because palette channels are only 0 or 255, the fields are 0 or 31 and expand back to
// exact bytes.
uint32_t To555(uint32_t C) {
  return ((C >> 19) & 31) << 10 | ((C >> 11) & 31) << 5 | ((C >> 3) & 31);
}
// Like To555, but green keeps 6 bits in bits 5..10, matching the 0x07E0 mask set for bitfield
// files: 0x00FF00 becomes 63 << 5 = 0x07E0.
uint32_t To565(uint32_t C) {
  return ((C >> 19) & 31) << 11 | ((C >> 10) & 63) << 5 | ((C >> 3) & 31);
}

// Bits is the depth, Compression 0 stores plain pixels and 3 uses the masks, InfoSize picks the
// info header (12, 40 or 124 bytes), and TopDown stores the first row first.
struct BmpCase {
  const char* Name;
  uint16_t Bits;
  uint32_t Compression;
  uint32_t InfoSize;
  bool TopDown;
};

class BmpDepths : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpDepths, DecodesEveryPixelOpaque) {
  const BmpCase& c = GetParam();
  test::TBmpSpec spec;
  spec.Width = 5;  // odd: rows padded
  // In BMP a negative height marks top-down row order; its magnitude is still the row count.
  spec.Height = c.TopDown ? -3 : 3;
  spec.Bits = c.Bits;
  spec.Compression = c.Compression;
  spec.InfoSize = c.InfoSize;
  // A 1-bit pixel can only index two entries, so that depth uses the first two palette colours and
  // the rest use four.
  const uint32_t colors = c.Bits == 1 ? 2 : 4;
  if (c.Bits <= 8) spec.Palette.assign(kPalette, kPalette + colors);
  // Without these masks a 16-bit file is read as 5-5-5, which is why To555 is used when
  // Compression is 0.
  if (c.Compression == 3) spec.Masks = {0xF800, 0x07E0, 0x001F};
  // Returns what is stored per pixel: a palette index up to 8 bits, a packed field value at 16,
  // otherwise the 0xRRGGBB colour, with alpha 255 added only at 32 bits so that every case decodes
  // opaque.
  spec.Value = [&](int32_t X, int32_t Y) -> uint32_t {
    const uint32_t i = Index(X, Y, colors);
    if (c.Bits <= 8) return i;
    if (c.Bits == 16) return c.Compression == 3 ? To565(kPalette[i]) : To555(kPalette[i]);
    return kPalette[i] | (c.Bits == 32 ? 0xFF000000u : 0);
  };
  TARGB8888 image;
  ASSERT_TRUE(Load(image, test::BmpBytes(spec), "a.bmp"));
  ASSERT_EQ(image.Width(), 5);
  ASSERT_EQ(image.Height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(image.ScanLine(y)[x], 0xFF000000u | kPalette[Index(x, y, colors)]) << x << "," << y;
  EXPECT_FALSE(image.HasAlpha());
}

// The name generator turns each Name field into the parameterized test's suffix, such as
// Files/BmpDepths.DecodesEveryPixelOpaque/mono.
INSTANTIATE_TEST_SUITE_P(Files, BmpDepths,
                         testing::Values(BmpCase{"mono", 1, 0, 40, false}, BmpCase{"nibble", 4, 0, 40, true},
                                         BmpCase{"byte", 8, 0, 40, false}, BmpCase{"core8", 8, 0, 12, false},
                                         BmpCase{"x555", 16, 0, 40, true}, BmpCase{"r565", 16, 3, 40, false},
                                         BmpCase{"rgb24", 24, 0, 40, false},
                                         BmpCase{"rgb24Top", 24, 0, 40, true},
                                         BmpCase{"argb32", 32, 0, 40, false},
                                         BmpCase{"v5", 24, 0, 124, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(BmpFile, ThirtyTwoBitsKeepAlphaAndSixteenBitsScaleTheirFields) {
  // Fields in order: width 2, height 1, 32 bits, no compression, 40-byte header, no palette or
  // masks, then the pixel function; pixel 0 has alpha 0 and pixel 1 alpha 0x80, and both must come
  // back exactly as stored.
  test::TBmpSpec spec{2,  1,  32, 0,
                      40, {}, {}, [](int32_t X, int32_t) { return X ? 0x80123456u : 0x00FFFFFFu; }};
  TARGB8888 image;
  ASSERT_TRUE(Load(image, test::BmpBytes(spec), "a.bmp"));
  EXPECT_EQ(image.ScanLine(0)[0], 0x00FFFFFFu);
  EXPECT_EQ(image.ScanLine(0)[1], 0x80123456u);
  EXPECT_TRUE(image.HasAlpha());
  // A 5-bit 16 scales to 132, as the bits repeated (10000 100).
  spec = {1, 1, 16, 0, 40, {}, {}, [](int32_t, int32_t) { return 16u << 10; }};
  ASSERT_TRUE(Load(image, test::BmpBytes(spec), "a.bmp"));
  // Red 16 in bits 10..14 becomes 132, that is 0x84; the empty green and blue fields stay 0, and
  // alpha is 255.
  EXPECT_EQ(image.ScanLine(0)[0], 0xFF840000u);
}

TEST(BmpFile, RefusesRunLengthAndHostileHeadersWithTheEngineMessage) {
  test::TBmpSpec good{4, 4, 24, 0, 40, {}, {}, [](int32_t X, int32_t Y) { return uint32_t(X * 40 + Y); }};
  const TBytes valid = test::BmpBytes(good);
  // Returns a copy of the valid file with Value written as four little-endian bytes at Offset; BMP
  // keeps the magic at 0, the pixel-data offset at 10, the info-header size at 14, the width at 18
  // and the height at 22.
  auto patched = [&](size_t Offset, uint32_t Value) {
    TBytes b = valid;
    for (int i = 0; i < 4; ++i) b[Offset + i] = static_cast<uint8_t>(Value >> (8 * i));
    return b;
  };
  const struct {
    const char* Name;
    TBytes Bytes;
  } cases[] = {
      {"rle8",
       [] {
         // Compression 1 at 8 bits is run-length coded; it is refused just as the damaged headers
         // are.
         test::TBmpSpec s{4, 4, 8, 1, 40, {0, 0}, {}, [](int32_t, int32_t) { return 0u; }};
         return test::BmpBytes(s);
       }()},
      {"negativeHeightBeyondFile", patched(22, static_cast<uint32_t>(-100000))},
      {"lowestHeight", patched(22, 0x80000000u)},
      {"hugeWidth", patched(18, 0x7FFFFFFF)},
      {"pixelsPastTheEnd", patched(10, 1000)},
      {"headerSize", patched(14, 1000)},
      {"noMagic", patched(0, 0x4D41)},
  };
  // Each case must throw EInvalidGraphic carrying the shared load-failure text; a normal return is
  // reported as a failure, and either way the image must end empty.
  for (const auto& c : cases) {
    TARGB8888 image;
    try {
      Load(image, c.Bytes, "x.bmp");
      ADD_FAILURE() << c.Name << " loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), graphics_texts::kBitmapLoadFailed) << c.Name;
    }
    EXPECT_TRUE(image.Empty()) << c.Name;
  }
  ExpectCleanOnDamage(valid, "x.bmp");
}

// Pixel n (from 1 to 6) is 0x01020304 x n, and no byte carries since 4 x 6 = 24 < 256; the
// bottom-left pixel is n = 4, 0x04080C10.
TEST(BmpFile, SaveWritesA32BitBottomUpFileThatLoadsBack) {
  TARGB8888 image;
  image.SetSize(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) image.ScanLine(y)[x] = 0x01020304u * static_cast<uint32_t>(x + 3 * y + 1);
  TMemoryStream stream;
  ASSERT_TRUE(image.SaveToStream(&stream));
  const uint8_t* b = stream.Memory();
  // 14 file-header bytes plus 40 info-header bytes plus 3 x 2 x 4 pixel bytes; 32-bit rows are
  // always a multiple of four bytes, so no padding is added.
  ASSERT_EQ(stream.Size(), 54 + 24);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // The fields are little-endian: file size 78, pixel data at 54, a 40-byte info header, width 3,
  // a positive height 2 (bottom-up) and 32 bits.
  EXPECT_EQ(b[2], 78);
  EXPECT_EQ(b[10], 54);
  EXPECT_EQ(b[14], 40);
  EXPECT_EQ(b[18], 3);
  EXPECT_EQ(b[22], 2);
  EXPECT_EQ(b[28], 32);
  // The first stored row is the bottom one.
  EXPECT_EQ(b[54], 0x04 * 4);
  TARGB8888 back;
  // Saving leaves the position at the end, so it is moved back before loading.
  stream.Rewind();
  ASSERT_TRUE(back.LoadBmpFromStream(&stream));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(back.ScanLine(y)[x], image.ScanLine(y)[x]);
  TARGB8888 empty;
  // An empty image and a null stream both make the save report failure.
  EXPECT_FALSE(empty.SaveToStream(&stream));
  EXPECT_FALSE(image.SaveToStream(nullptr));
}

// PNG: the reference picture each colour type stores, and what it decodes to.
struct PngCase {
  const char* Name;
  int ColorType;
  int Depth;
  bool Interlaced;
};

uint32_t Level(uint32_t X, uint32_t Y, int Depth) {
  // Depths above 8 still use 8-bit levels (max 255); the sample function widens them. A level is
  // (7X + 3Y) mod (max + 1) stretched to 0..255: at depth 2, X 1, Y 0 gives 7 % 4 = 3 and 3 x 255
  // / 3 = 255. The values are exact multiples of 255 / max, so they survive scaling down and back
  // up.
  const uint32_t max = (1u << std::min(Depth, 8)) - 1;
  return (X * 7 + Y * 3) % (max + 1) * 255 / max;
}

class PngTypes : public testing::TestWithParam<PngCase> {};

TEST_P(PngTypes, DecodesToTheStoredColoursAndAlpha) {
  const PngCase& c = GetParam();
  test::TPngSpec spec;
  spec.Width = 13;
  spec.Height = 11;
  spec.ColorType = c.ColorType;
  spec.Depth = c.Depth;
  spec.Interlaced = c.Interlaced;
  const bool palette = c.ColorType == PNG_COLOR_TYPE_PALETTE;
  if (palette) {
    spec.Palette = {0x102030, 0xFF8000, 0x00FF40, 0xFFFFFF};
    // A 1-bit palette keeps two entries, the others four; transparency is given for at most the
    // first three, and any entry past it decodes opaque.
    spec.Palette.resize(std::min(4, 1 << c.Depth));
    spec.PaletteAlpha = {255, 0, 128};
    spec.PaletteAlpha.resize(std::min<size_t>(3, spec.Palette.size()));
  }
  const uint32_t colors = palette ? static_cast<uint32_t>(spec.Palette.size()) : 0;
  // The 8-bit value of channel C (0 red .. 3 alpha) of pixel (X, Y).
  auto expected = [&](uint32_t X, uint32_t Y, int C) -> uint32_t {
    if (palette) {
      const uint32_t i = (X + Y) % colors;
      if (C == 3) return i < spec.PaletteAlpha.size() ? spec.PaletteAlpha[i] : 255;
      // The shift 16 - 8C takes red for C 0, green for C 1 and blue for C 2 from an 0xRRGGBB
      // entry.
      return (spec.Palette[i] >> (16 - 8 * C)) & 255;
    }
    const bool gray = !(c.ColorType & PNG_COLOR_MASK_COLOR);
    if (C == 3) return (c.ColorType & PNG_COLOR_MASK_ALPHA) ? (X * 20 + Y) & 255 : 255;
    // Grey types use the same level for red, green and blue; only colour types offset the level by
    // 5 per channel, so their channels differ.
    return Level(X + (gray ? 0 : 5 * C), Y, c.Depth);
  };
  spec.Sample = [&](uint32_t X, uint32_t Y, int C) -> uint32_t {
    if (palette) return (X + Y) % colors;
    const bool gray = !(c.ColorType & PNG_COLOR_MASK_COLOR);
    // Grey types store the grey value as sample 0 and the alpha as sample 1, so every sample after
    // the first is mapped to channel 3.
    const int channel = gray ? (C == 0 ? 0 : 3) : C;
    const uint32_t v = expected(X, Y, channel);
    // Multiplying by 257 widens 8 bits exactly, since 255 x 257 = 65535 and v x 257 shifted right
    // by 8 is v again; depths below 8 scale down, so at depth 2 the value 170 stores 170 x 3 / 255
    // = 2.
    if (c.Depth == 16) return v * 257;
    return c.Depth < 8 ? v * ((1u << c.Depth) - 1) / 255 : v;
  };
  TARGB8888 image;
  // The upper-case extension must still select the PNG decoder.
  ASSERT_TRUE(Load(image, test::PngBytes(spec), "Picture.PNG"));
  ASSERT_EQ(image.Width(), 13);
  ASSERT_EQ(image.Height(), 11);
  for (uint32_t y = 0; y < 11; ++y)
    for (uint32_t x = 0; x < 13; ++x) {
      const uint32_t want =
          expected(x, y, 3) << 24 | expected(x, y, 0) << 16 | expected(x, y, 1) << 8 | expected(x, y, 2);
      ASSERT_EQ(image.ScanLine(static_cast<int32_t>(y))[x], want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngTypes,
                         testing::Values(PngCase{"gray1", PNG_COLOR_TYPE_GRAY, 1, false},
                                         PngCase{"gray2", PNG_COLOR_TYPE_GRAY, 2, false},
                                         PngCase{"gray4", PNG_COLOR_TYPE_GRAY, 4, true},
                                         PngCase{"gray8", PNG_COLOR_TYPE_GRAY, 8, false},
                                         PngCase{"gray16", PNG_COLOR_TYPE_GRAY, 16, false},
                                         PngCase{"grayAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                                         PngCase{"grayAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true},
                                         PngCase{"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
                                         PngCase{"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
                                         PngCase{"rgb8Interlaced", PNG_COLOR_TYPE_RGB, 8, true},
                                         PngCase{"rgba8", PNG_COLOR_TYPE_RGBA, 8, false},
                                         PngCase{"rgba16", PNG_COLOR_TYPE_RGBA, 16, false},
                                         PngCase{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false},
                                         PngCase{"palette2", PNG_COLOR_TYPE_PALETTE, 2, true},
                                         PngCase{"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
                                         PngCase{"palette8", PNG_COLOR_TYPE_PALETTE, 8, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

test::TBytes SmallPng() {
  // Samples are (50X + 20Y + 70C) & 255 for a 3 x 2 RGB image with 8 bits per channel.
  test::TPngSpec spec{3, 2, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, [](uint32_t X, uint32_t Y, int C) {
                        return (X * 50 + Y * 20 + C * 70) & 255u;
                      }};
  return test::PngBytes(spec);
}

TEST(PngFile, StartsAtTheSignatureOrAfterAFourBytePrefix) {
  const TBytes png = SmallPng();
  TBytes prefixed{1, 2, 3, 4};
  prefixed.insert(prefixed.end(), png.begin(), png.end());
  TARGB8888 plain, afterPrefix;
  ASSERT_TRUE(Load(plain, png, "a.png"));
  // A file with four unrelated bytes in front of its signature must still load and give the same
  // pixels.
  ASSERT_TRUE(Load(afterPrefix, prefixed, "a.png"));
  ASSERT_EQ(afterPrefix.Width(), 3);
  EXPECT_EQ(afterPrefix.ScanLine(1)[2], plain.ScanLine(1)[2]);
  // Pixel (2, 1): red 100 + 20 = 120, green 120 + 70 = 190, blue 120 + 140 = 260, which wraps to
  // 4.
  EXPECT_EQ(plain.ScanLine(1)[2], 0xFF000000u | ((120u + 0) & 255) << 16 | 190u << 8 | (260u & 255));
  // From the stream's position, not its start.
  TBytes placed{9, 9};
  placed.insert(placed.end(), png.begin(), png.end());
  TMemoryStream stream(placed);
  // Unlike the JPEG loader, the PNG loader must start at the current position, here just past the
  // two filler bytes.
  stream.SetPosition(2);
  TARGB8888 image;
  ASSERT_TRUE(image.LoadPngFromStream(&stream));
  EXPECT_EQ(image.Width(), 3);
}

// A PNG whose header claims Width x Height, with a valid checksum.
TBytes PngHeaderClaiming(uint32_t Width, uint32_t Height) {
  // An 8-byte signature, then the chunk length 13 as a big-endian word; chunk marks where the type
  // starts, because the PNG CRC covers type and data but not the length.
  TBytes out{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13};
  const size_t chunk = out.size();
  for (char ch : std::string("IHDR")) out.push_back(static_cast<uint8_t>(ch));
  for (uint32_t v : {Width, Height})
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  // Bit depth 8, colour type 6 (RGBA), then default compression, filter and interlace; no image
  // data follows the header.
  for (uint8_t b : {8, 6, 0, 0, 0}) out.push_back(b);
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0, out.data() + chunk, static_cast<uInt>(out.size() - chunk)));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
  return out;
}

TEST(PngFile, HugeClaimsAndDamageFailCleanly) {
  // Each claimed size must throw EInvalidGraphic and leave the image empty even though no pixel
  // data is present; the first is about 4.3 billion pixels.
  for (auto size : {std::pair{65500u, 65500u}, std::pair{9000u, 9000u}, std::pair{0x7FFFFFFFu, 1u}}) {
    TARGB8888 image;
    EXPECT_THROW(Load(image, PngHeaderClaiming(size.first, size.second), "a.png"), EInvalidGraphic);
    EXPECT_TRUE(image.Empty());
  }
  TARGB8888 image;
  // A signature cut short after its first four bytes plus two zeros must throw as well.
  EXPECT_THROW(Load(image, TBytes{0x89, 'P', 'N', 'G', 0, 0}, "a.png"), EInvalidGraphic);
  ExpectCleanOnDamage(SmallPng(), "a.png");
}

TEST(LoadFromStream, ChoosesByTheLowerCasedExtension) {
  const TBytes png = SmallPng();
  TARGB8888 image;
  // A null stream returns false before any name is looked at.
  EXPECT_FALSE(image.LoadFromStream(nullptr, "a.png"));
  // The dot inside the directory part is ignored, and the extension counts in any letter case.
  for (const char* name : {"DIR.X\\A.PNG", "a.Png"}) {
    ASSERT_TRUE(Load(image, png, name));
    EXPECT_EQ(image.Width(), 3) << name;
  }
  // These names choose no decoder: the load still returns true, but the image, three pixels wide
  // from the previous load, must now be empty; only the last extension counts, so ".png.txt" is
  // not PNG.
  for (const char* name : {"a.jpeg", "a", "a.png.txt"}) {
    ASSERT_TRUE(Load(image, png, name));
    EXPECT_TRUE(image.Empty()) << name;
  }
}

uint8_t Channel(uint32_t Pixel, int C) {
  // C runs from 0 red to 2 blue, so the shift is 16, 8 or 0.
  return static_cast<uint8_t>(Pixel >> (16 - 8 * C));
}

// Colour blocks of 8 x 8 pixels, so that the JPEG keeps them nearly exact.
uint8_t BlockSample(uint32_t X, uint32_t Y, int C) {
  static const uint32_t colors[4] = {0xE02010, 0x10C040, 0x2040E0, 0xF0F0F0};
  // Each 8 x 8 block is one solid colour, and the four colours repeat along diagonals by (X / 8 +
  // Y / 8) % 4.
  return Channel(colors[(X / 8 + Y / 8) % 4], C);
}

TEST(JpegFile, ColourGreyProgressiveAndCmykDecodeCloseToTheirPixels) {
  const struct {
    const char* Name;
    int Components;
    bool Progressive;
  } cases[] = {{"colour", 3, false}, {"grey", 1, false}, {"progressive", 3, true}, {"cmyk", 4, false}};
  for (const auto& c : cases) {
    // A 37 x 21 image, so the right and bottom blocks are cut short at the edges.
    test::TJpegSpec spec{
        37, 21, c.Components, c.Progressive, 100, [&](uint32_t X, uint32_t Y, int C) -> uint8_t {
          // Grey files store the green samples, and all three decoded channels are compared with
          // them.
          if (c.Components == 1) return BlockSample(X, Y, 1);
          // Adobe CMYK is stored inverted: the stored value is 255 - ink.
          if (c.Components == 4) return C == 3 ? 255 : BlockSample(X, Y, C);
          return BlockSample(X, Y, C);
        }};
    TARGB8888 image;
    ASSERT_TRUE(Load(image, test::JpegBytes(spec), "a.jpg")) << c.Name;
    ASSERT_EQ(image.Width(), 37) << c.Name;
    ASSERT_EQ(image.Height(), 21) << c.Name;
    int worst = 0;
    for (uint32_t y = 0; y < 21; ++y)
      for (uint32_t x = 0; x < 37; ++x) {
        const uint32_t p = image.ScanLine(static_cast<int32_t>(y))[x];
        // Every decoded JPEG pixel must be opaque, whatever its kind.
        ASSERT_EQ(p >> 24, 255u) << c.Name;
        for (int ch = 0; ch < 3; ++ch) {
          const int want = c.Components == 1 ? BlockSample(x, y, 1) : BlockSample(x, y, ch);
          worst = std::max(worst, std::abs(int(Channel(p, ch)) - want));
        }
      }
    // worst is the largest channel error over all pixels, so a single pixel more than 12 away
    // fails the case.
    EXPECT_LE(worst, 12) << c.Name;
  }
}

TEST(JpegFile, ReadsFromTheStartAndLogsUnreadableData) {
  const TBytes jpeg = test::JpegBytes({16, 8, 3, false, 90, BlockSample});
  TMemoryStream stream(jpeg);
  // The position is moved into the file, yet the load must still read the picture from byte 0.
  stream.SetPosition(100);
  TARGB8888 image;
  ASSERT_TRUE(image.LoadJpgFromStream(&stream));
  EXPECT_EQ(image.Width(), 16);

  ClearErrorLog();
  // Empty data, five stray bytes and a 20-byte header fragment: each load returns true with an
  // empty image and adds one line to the error log, three in all.
  for (const TBytes& bad : {TBytes{}, TBytes{1, 2, 3, 4, 5}, TBytes(jpeg.begin(), jpeg.begin() + 20)}) {
    ASSERT_TRUE(Load(image, bad, "a.jpg"));
    EXPECT_TRUE(image.Empty());
  }
  const auto lines = ErrorLogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(graphics_texts::kBadJpeg), std::string::npos);
  ErrorPending = false;
  ClearErrorLog();
  // A file cut after its header gives the decoded part.
  ASSERT_TRUE(Load(image, TBytes(jpeg.begin(), jpeg.end() - 8), "a.jpg"));
  EXPECT_EQ(image.Width(), 16);
  ExpectCleanOnDamage(jpeg, "a.jpg");
  ClearErrorLog();
}

TEST(JpegFile, SavedJpegLoadsBackClose) {
  // Our encoder halves the colour resolution: blocks of 16 x 16 pixels,
  // compared away from their edges.
  auto sample = [](int32_t X, int32_t Y, int C) { return uint32_t{BlockSample(X / 2, Y / 2, C)}; };
  TARGB8888 image;
  image.SetSize(48, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 48; ++x)
      image.ScanLine(y)[x] = 0x40000000u | sample(x, y, 0) << 16 | sample(x, y, 1) << 8 | sample(x, y, 2);
  TMemoryStream stream;
  image.SaveToJpeg(&stream, 90);
  ASSERT_GT(stream.Size(), 100);
  // A JPEG starts with the start-of-image marker 0xFF 0xD8.
  EXPECT_EQ(stream.Memory()[0], 0xFF);
  EXPECT_EQ(stream.Memory()[1], 0xD8);
  TARGB8888 back;
  // No rewind is needed, because the JPEG loader reads from the start of the stream.
  ASSERT_TRUE(back.LoadJpgFromStream(&stream));
  ASSERT_EQ(back.Width(), 48);
  for (int32_t x = 0; x < 48; ++x)
    for (int ch = 0; ch < 3 && x % 16 >= 4 && x % 16 < 12; ++ch)
      EXPECT_NEAR(Channel(back.ScanLine(7)[x], ch), sample(x, 7, ch), 16);
  TMemoryStream none;
  // An empty image writes nothing to the stream.
  TARGB8888().SaveToJpeg(&none, 90);
  EXPECT_EQ(none.Size(), 0);
}

TEST(PngFile, SavedPngLoadsBackExactlyWithItsAlpha) {
  TARGB8888 image;
  image.SetSize(23, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 23; ++x)
      image.ScanLine(y)[x] = uint32_t(x * 11 + y) << 24 | uint32_t(x * 7) << 16 | uint32_t(y * 50) << 8 | 0x5Au;
  TMemoryStream stream;
  image.SaveToPng(&stream);
  ASSERT_GT(stream.Size(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 4), "\x89PNG");
  // Unlike the JPEG case, a rewind is needed, because the PNG loader reads from the current
  // position.
  stream.Rewind();
  TARGB8888 back;
  ASSERT_TRUE(back.LoadPngFromStream(&stream));
  ASSERT_EQ(back.Width(), 23);
  ASSERT_EQ(back.Height(), 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 23; ++x) ASSERT_EQ(back.ScanLine(y)[x], image.ScanLine(y)[x]) << x << "," << y;
  TMemoryStream none;
  TARGB8888().SaveToPng(&none);
  EXPECT_EQ(none.Size(), 0);
}

TEST(JpegLoader, CallsTheHooksLineByLine) {
  TJpegLoader loader;
  int sizes = 0, lines = 0;
  // OnSize must run once per decode, before any line, reporting 16 x 8 and the RGB format.
  loader.OnSize = [&](TJpegLoader*, int32_t W, int32_t H, uint8_t Format) {
    ++sizes;
    EXPECT_EQ(W, 16);
    EXPECT_EQ(H, 8);
    EXPECT_EQ(Format, TJpegLoader::kFormatRgb);
  };
  // Rows must arrive in order from 0, and each line holds three bytes per pixel with red at index
  // 0 and blue at index 2.
  loader.OnRgbLine = [&](TJpegLoader*, const uint8_t* Line, int32_t Row) {
    EXPECT_EQ(Row, lines++);
    EXPECT_NEAR(Line[0], BlockSample(0, Row, 0), 12);  // red first
    EXPECT_NEAR(Line[2], BlockSample(0, Row, 2), 12);
  };
  TMemoryStream empty;
  // An empty stream and a null stream both fail before OnSize is called.
  EXPECT_FALSE(loader.Decode(&empty));
  EXPECT_FALSE(loader.Decode(nullptr));
  EXPECT_EQ(sizes, 0);
  TMemoryStream colour(test::JpegBytes({16, 8, 3, false, 100, BlockSample}));
  EXPECT_TRUE(loader.Decode(&colour));
  EXPECT_EQ(sizes, 1);
  EXPECT_EQ(lines, 8);

  int grayLines = 0;
  TJpegLoader grey;
  grey.OnSize = [&](TJpegLoader*, int32_t, int32_t, uint8_t Format) {
    EXPECT_EQ(Format, TJpegLoader::kFormatGray);
  };
  // A grey line holds one byte per pixel, so index 9 is column 9.
  grey.OnGrayLine = [&](TJpegLoader*, const uint8_t* Line, int32_t Row) {
    ++grayLines;
    EXPECT_NEAR(Line[9], BlockSample(9, Row, 1), 12);
  };
  TMemoryStream gray(test::JpegBytes(
      {16, 8, 1, false, 100, [](uint32_t X, uint32_t Y, int) { return BlockSample(X, Y, 1); }}));
  EXPECT_TRUE(grey.Decode(&gray));
  EXPECT_EQ(grayLines, 8);
  // Data that starts with a valid marker and then breaks off must make Decode return false.
  TMemoryStream garbage(TBytes{0xFF, 0xD8, 0xFF, 0x00, 1, 2});
  EXPECT_FALSE(grey.Decode(&garbage));
}

// ".argb": a 16 x 8 picture whose alpha picture is white on the left half.
TEST(ArgbFile, EveryTypeCombinesColourAndAlpha) {
  const TBytes jpegColour = test::JpegBytes({16, 8, 3, false, 100, BlockSample});
  auto mask = [](uint32_t X, uint32_t, int) -> uint8_t { return X < 8 ? 255 : 0; };
  const TBytes jpegMask = test::JpegBytes({16, 8, 1, false, 100, mask});
  // The same mask stored as a colour JPEG, used where a colour mask is expected.
  const TBytes jpegMaskColour = test::JpegBytes({16, 8, 3, false, 100, mask});
  const TBytes pngMask =
      test::PngBytes({16, 8, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, [&](uint32_t X, uint32_t Y, int) {
                        return uint32_t{mask(X, Y, 0)};
                      }});
  const TBytes pngColour =
      test::PngBytes({16, 8, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, [](uint32_t X, uint32_t Y, int C) {
                        return C == 3 ? 77u : uint32_t{BlockSample(X, Y, C)};
                      }});
  const struct {
    uint8_t Type;
    TBytes Color, Alpha;
  } masked[] = {{2, jpegColour, jpegMask}, {3, jpegColour, pngMask}, {4, pngColour, jpegMaskColour}};
  for (const auto& c : masked) {
    TARGB8888 image;
    // The container name is accepted in lower case here and in mixed case below, and the ".ARGB"
    // extension in upper case.
    ASSERT_TRUE(Load(image, test::ArgbBytes("argbsavedata1", c.Type, c.Color, c.Alpha), "p.ARGB"));
    ASSERT_EQ(image.Width(), 16) << int(c.Type);
    for (int32_t x = 0; x < 16; ++x) {
      const int alpha = static_cast<int>(image.ScanLine(3)[x] >> 24);
      // Alpha may be off by 3 and red by 12, to allow for JPEG loss.
      EXPECT_NEAR(alpha, x < 8 ? 255 : 0, 3) << int(c.Type) << " x " << x;
      EXPECT_NEAR(Channel(image.ScanLine(3)[x], 0), BlockSample(x, 3, 0), 12);
    }
  }
  // Type 1: the PNG's own alpha.
  TARGB8888 image;
  ASSERT_TRUE(Load(image, test::ArgbBytes("ARGBSaveData1", 1, pngColour, {}), "p.argb"));
  // Type 1 has no mask, so the PNG's stored alpha of 77 is kept.
  EXPECT_EQ(image.ScanLine(0)[0] >> 24, 77u);
  // Type 0: a 32-bit BMP keeps its alpha, another depth gets alpha 0.
  test::TBmpSpec bmp{2, 1, 32, 0, 40, {}, {}, [](int32_t, int32_t) { return 0x80112233u; }};
  ASSERT_TRUE(Load(image, test::ArgbBytes("ARGBSaveData1", 0, test::BmpBytes(bmp), {}), "p.argb"));
  EXPECT_EQ(image.ScanLine(0)[1], 0x80112233u);
  bmp.Bits = 24;
  ASSERT_TRUE(Load(image, test::ArgbBytes("ARGBSaveData1", 0, test::BmpBytes(bmp), {}), "p.argb"));
  // Unlike a plain BMP load, where every depth decodes opaque, a 24-bit BMP in the container gets
  // alpha 0.
  EXPECT_EQ(image.ScanLine(0)[1], 0x00112233u);
}

TEST(ArgbFile, WrongNamesTypesAndLengthsGiveNoPicture) {
  const TBytes png = SmallPng();
  TBytes longColour = test::ArgbBytes("ARGBSaveData1", 1, png, {});
  longColour[17] = 0xFF;  // colour length past the end
  TBytes longAlpha = test::ArgbBytes("ARGBSaveData1", 3, png, png);
  longAlpha[24] = 0x7F;
  // A wrong container name, the unknown type 5, the two lengths that run past the end, and ten
  // bytes of a PNG: each load returns true with an empty image rather than throwing.
  for (const TBytes& bad :
       {test::ArgbBytes("ARGBSaveData2", 1, png, {}), test::ArgbBytes("ARGBSaveData1", 5, png, {}),
        longColour, longAlpha, TBytes(png.begin(), png.begin() + 10)}) {
    TARGB8888 image;
    ASSERT_TRUE(Load(image, bad, "a.argb"));
    EXPECT_TRUE(image.Empty());
  }
  // The damage sweep uses type 3, so both the JPEG colour part and the PNG mask get damaged.
  ExpectCleanOnDamage(
      test::ArgbBytes("ARGBSaveData1", 3, test::JpegBytes({8, 8, 3, false, 80, BlockSample}), png), "a.argb");
  ClearErrorLog();
}

}  // namespace
}  // namespace kiv
