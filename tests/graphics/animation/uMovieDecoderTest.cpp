/*
 * Tests the motion movie decoder. Each test builds a movie file from a TMovieSpec with the test
 * writer, loads it from a memory stream into TMotionMovie, and checks the pictures that SeekFrame,
 * SeekTime and DecodeFrame give. Raw frames are filled from a sixteen-colour palette through
 * ColourIndex. Stored gives what the writer puts in a pixel, and Decoded gives what the bitmap
 * must then hold. TARGB8888Movie drives the same movie through its image: each FrameHook call with
 * a time in milliseconds moves to the frame at that time. Damaged files are made by overwriting
 * u32 fields of the writer's output with Patch.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "foundation/uMisc_Stream.h"
#include "graphics/animation/uMovieDecoder.h"
#include "support/writers/MotionMovieWriter.h"

namespace kiv {
namespace {

using test::TBytes;
using test::TMovieFrameSpec;
using test::TMovieSpec;

// Sixteen colours as 4-bit alpha, red, green, blue, so that every raw
// encoding can hold them.
struct TNibbles {
  // Each field holds 0 to 15, so that it fits the narrowest field of every raw encoding.
  uint32_t A, R, G, B;
};
// Alphas 0, 1, 4, 7 and 8 test the alpha-carrying encodings well away from opaque.
constexpr TNibbles kPalette[16] = {{15, 0, 0, 0},   {15, 15, 15, 15}, {15, 15, 0, 0}, {15, 0, 15, 0},
                                   {15, 0, 0, 15},  {8, 15, 15, 0},   {4, 0, 15, 15}, {15, 15, 0, 15},
                                   {0, 8, 8, 8},    {12, 3, 6, 9},    {15, 9, 6, 3},  {1, 14, 2, 7},
                                   {15, 5, 10, 12}, {7, 12, 4, 1},    {15, 2, 13, 6}, {10, 11, 11, 11}};

uint32_t Argb(const TNibbles& C) {
  // Multiplying by 17 repeats a nibble in both halves of a byte (15 -> 0xFF, 8 -> 0x88), so {12,
  // 3, 6, 9} gives 0xCC336699.
  return C.A * 17 << 24 | C.R * 17 << 16 | C.G * 17 << 8 | C.B * 17;
}

// The stored value of a palette colour in a raw encoding and the pixel it
// decodes to.
uint32_t Stored(uint32_t Encoding, const TNibbles& C) {
  switch (Encoding) {
    case 16:
      // The 24-bit encoding stores no alpha.
      return Argb(C) & 0xFFFFFF;
    case 17:
      return Argb(C);
    case 18:  // 5-6-5 from the nibbles: red and blue x 2, green x 4
      // The doubled red and blue nibbles (0 to 30) fit 5 bits, and the quadrupled green (0 to 60)
      // fits 6. For example, {_, 12, 4, 1} stores 24 << 11 | 16 << 5 | 2.
      return (C.R * 2) << 11 | (C.G * 4) << 5 | (C.B * 2);
    default:  // 19
      // Four bits per channel, with alpha in the top nibble, so no scaling is needed.
      return C.A << 12 | C.R << 8 | C.G << 4 | C.B;
  }
}
uint32_t Decoded(uint32_t Encoding, const TNibbles& C) {
  // Both lambdas copy the top bits into the freed low bits: widen5(30) = 240 | 3 = 243 and
  // widen6(60) = 240 | 3 = 243.
  auto widen5 = [](uint32_t v) { return v << 3 | v >> 3; };
  auto widen6 = [](uint32_t v) { return v << 2 | v >> 4; };
  switch (Encoding) {
    case 16:
      // Encodings without alpha decode opaque.
      return 0xFF000000u | Argb(C);
    case 18:
      return 0xFF000000u | widen5(C.R * 2) << 16 | widen6(C.G * 4) << 8 | widen5(C.B * 2);
    default:  // 17, 19
      // Encoding 17 stores the pixel itself. For 19, widening each nibble by repetition equals
      // Argb's multiply by 17.
      return Argb(C);
  }
}

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& Bytes) {
  // Wraps the bytes in a memory stream, in the owned form that LoadFromStream takes here.
  return std::make_unique<TMemoryStream>(Bytes.data(), Bytes.size());
}

// Frame F of the fixtures: pixel (x, y) shows colour (F + x + 4 y) mod 16.
constexpr uint32_t kRawWidth = 9, kRawHeight = 4;  // odd width
uint32_t ColourIndex(uint32_t F, uint32_t X, uint32_t Y) {
  // Neighbouring frames differ by one at every pixel. For example, frame 3 at (8, 3) gives (3 + 8
  // + 12) mod 16 = 7.
  return (F + X + 4 * Y) % 16;
}

TEST(MotionMovieTest, RawFramesDecodeEveryPixelOfEachEncoding) {
  for (uint32_t encoding : {16u, 17u, 18u, 19u}) {
    SCOPED_TRACE(encoding);
    TMovieSpec spec;
    for (uint32_t f = 0; f < 10; ++f)
      spec.Frames.push_back(
          {encoding, test::RawFrameData(encoding, kRawWidth, kRawHeight, [&](uint32_t x, uint32_t y) {
             return Stored(encoding, kPalette[ColourIndex(f, x, y)]);
           })});
    TMotionMovie movie;
    // The ten frames use the encoding under test and carry no key frame list.
    ASSERT_TRUE(movie.LoadFromStream(StreamOf(test::MotionMovieBytes(spec))));
    ASSERT_EQ(movie.FrameCount(), 10u);
    // Backwards, so that every frame is reached by a walk over the links.
    for (int f = 9; f >= 0; --f) {
      ASSERT_TRUE(movie.SeekFrame(f));
      TBitmap* bitmap = movie.DecodeFrame();
      ASSERT_NE(bitmap, nullptr);
      ASSERT_EQ(bitmap->Width(), static_cast<int32_t>(kRawWidth));
      ASSERT_EQ(bitmap->Height(), static_cast<int32_t>(kRawHeight));
      for (uint32_t y = 0; y < kRawHeight; ++y)
        for (uint32_t x = 0; x < kRawWidth; ++x)
          ASSERT_EQ(bitmap->Pixels(y)[x], Decoded(encoding, kPalette[ColourIndex(f, x, y)]))
              << "frame " << f << " at " << x << "," << y;
      // Only the encodings that store alpha, 32-bit (17) and 4-4-4-4 (19), report alpha.
      EXPECT_EQ(movie.HasAlpha(), encoding == 17 || encoding == 19);
    }
  }
}

TEST(MotionMovieTest, RawChannelWidening) {
  struct TCase {
    uint32_t Encoding;
    uint32_t Stored;
    uint32_t Expected;
  };
  // For 5-6-5, red 16 and green 32 both widen to 128 | 2 = 130 (0x82). All-ones green 63 widens to
  // 252 | 3 = 255.
  const TCase cases[] = {
      {19, 0xF80F, 0xFF8800FF},                      // alpha 15, red 8, green 0, blue 15
      {18, 16u << 11 | 32u << 5 | 16u, 0xFF828282},  // 130, not 132
      // Red and blue 31 widen to 251 by the same rule (bit 2 stays 0).
      {18, 0xFFFF, 0xFFFBFFFB},
      {18, 0, 0xFF000000},
      {16, 0x123456, 0xFF123456},
  };
  for (const auto& c : cases) {
    TMovieSpec spec;
    spec.Frames.push_back(
        {c.Encoding, test::RawFrameData(c.Encoding, 1, 1, [&](uint32_t, uint32_t) { return c.Stored; })});
    TMotionMovie movie;
    ASSERT_TRUE(movie.LoadFromStream(StreamOf(test::MotionMovieBytes(spec))));
    // No seek is made: the test relies on the movie decoding its first frame right after loading.
    EXPECT_EQ(movie.DecodeFrame()->Pixels(0)[0], c.Expected) << c.Encoding << " " << std::hex << c.Stored;
  }
}

// JPEG frames: 32 x 32 in 16 cells of 8 x 8, cell (cx, cy) colour
// (F + cx + 4 cy) mod 16, checked at the cells' centres.
TBytes JpegFrame(uint32_t F, int Components, bool AlphaAsGrey) {
  test::TJpegSpec jpeg;
  jpeg.Width = jpeg.Height = 32;
  jpeg.Components = Components;
  // Cells follow x / 8 and y / 8, so each 8 x 8 cell is one flat colour.
  jpeg.Sample = [=](uint32_t x, uint32_t y, int c) -> uint8_t {
    const TNibbles& colour = kPalette[ColourIndex(F, x / 8, y / 8)];
    // A one-component JPEG carries either the red nibble as grey, or the alpha nibble when it
    // serves as the alpha plane.
    if (Components == 1) return static_cast<uint8_t>((AlphaAsGrey ? colour.A : colour.R) * 17);
    return static_cast<uint8_t>((c == 0 ? colour.R : c == 1 ? colour.G : colour.B) * 17);
  };
  return test::JpegBytes(jpeg);
}

bool Near(uint32_t Got, uint32_t Want, int Tolerance) {
  // Each of the four bytes, alpha included, may differ by at most Tolerance. For example,
  // 0xFF808080 against 0xFF8A8080 differs by 10 in red and passes at 12.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(static_cast<int>(Got >> shift & 255) - static_cast<int>(Want >> shift & 255)) > Tolerance)
      return false;
  return true;
}

TEST(MotionMovieTest, JpegFramesDecodeToTheirColours) {
  // Encoding 0 is a colour JPEG, 1 a grey JPEG, and 2 a colour JPEG followed by a grey one that
  // holds alpha.
  for (uint32_t encoding : {0u, 1u, 2u}) {
    SCOPED_TRACE(encoding);
    TMovieSpec spec;
    for (uint32_t f = 0; f < 10; ++f) {
      TBytes data;
      if (encoding == 2) {
        const TBytes colour = JpegFrame(f, 3, false), alpha = JpegFrame(f, 1, true);
        // For encoding 2, each JPEG is preceded by its length as a u32: colour first, then alpha.
        test::PutU32(data, static_cast<uint32_t>(colour.size()));
        data.insert(data.end(), colour.begin(), colour.end());
        test::PutU32(data, static_cast<uint32_t>(alpha.size()));
        data.insert(data.end(), alpha.begin(), alpha.end());
      } else {
        data = JpegFrame(f, encoding == 1 ? 1 : 3, false);
      }
      spec.Frames.push_back({encoding, data});
    }
    TMotionMovie movie;
    ASSERT_TRUE(movie.LoadFromStream(StreamOf(test::MotionMovieBytes(spec))));
    // The seeks go forward and back, in no order.
    for (uint32_t f : {3u, 0u, 9u, 4u}) {
      ASSERT_TRUE(movie.SeekFrame(f));
      TBitmap* bitmap = movie.DecodeFrame();
      ASSERT_EQ(bitmap->Width(), 32);
      for (uint32_t cy = 0; cy < 4; ++cy)
        for (uint32_t cx = 0; cx < 4; ++cx) {
          const TNibbles& c = kPalette[ColourIndex(f, cx, cy)];
          uint32_t want = 0xFF000000u | Argb(c);
          // Grey repeats the red byte in all three channels: red 15 gives 255 * 0x010101 =
          // 0xFFFFFF.
          if (encoding == 1) want = 0xFF000000u | c.R * 17 * 0x010101u;
          // With an alpha plane the alpha comes from the grey JPEG, so it is not forced opaque.
          if (encoding == 2) want = Argb(c);
          // Sampling at a cell's centre keeps JPEG ringing at cell borders out of the check, and
          // the tolerance of 12 absorbs the loss left inside the cell.
          EXPECT_TRUE(Near(bitmap->Pixels(cy * 8 + 4)[cx * 8 + 4], want, 12))
              << "frame " << f << " cell " << cx << "," << cy << std::hex << " got "
              << bitmap->Pixels(cy * 8 + 4)[cx * 8 + 4] << " want " << want;
        }
      EXPECT_EQ(movie.HasAlpha(), encoding == 2);
    }
  }
}

// One 1 x 1 raw frame per frame number, its pixel the frame number, so that
// the picture shows where a seek landed.
TMovieSpec CountingMovie(uint32_t Frames, uint32_t TotalTime, uint32_t KeyStep) {
  TMovieSpec spec;
  spec.TotalTime = TotalTime;
  for (uint32_t f = 0; f < Frames; ++f) {
    // Encoding 17 stores the value as it decodes, so the pixel equals the frame number.
    spec.Frames.push_back({17, test::RawFrameData(17, 1, 1, [f](uint32_t, uint32_t) { return f; })});
    // KeyStep 0 lists no key frames. Otherwise every KeyStep-th frame from 0 is listed, so seeking
    // is tested with and without the index.
    if (KeyStep && f % KeyStep == 0) spec.KeyFrames.push_back(f);
  }
  return spec;
}

uint32_t Shown(TMotionMovie& Movie) {
  // Decodes the current frame and reads its only pixel.
  return Movie.DecodeFrame()->Pixels(0)[0];
}

TEST(MotionMovieTest, SeekingByTimeLandsOnTheFrame) {
  struct TCase {
    int64_t Ms;
    uint32_t Frame;
  };
  // 100 frames over 4000 ms last 40 ms each. So 1234 ms gives frame 30 (1234 / 40 = 30.85, rounded
  // down), times below 0 hold at frame 0, and 4000 ms or more holds at the last frame, 99.
  const TCase cases[] = {{2000, 50}, {4000, 99}, {0, 0}, {39, 0}, {40, 1}, {-5, 0}, {99999, 99}, {1234, 30}};
  // A step of 7 puts key frames off the round-number targets, so the walk from the nearest key
  // frame must go on past it.
  for (uint32_t keyStep : {0u, 10u, 7u}) {
    TMotionMovie movie;
    ASSERT_TRUE(movie.LoadFromStream(StreamOf(test::MotionMovieBytes(CountingMovie(100, 4000, keyStep)))));
    for (const auto& c : cases) {
      movie.SeekTime(c.Ms);
      EXPECT_EQ(movie.CurrentFrame(), c.Frame) << "key step " << keyStep << " at " << c.Ms;
      EXPECT_EQ(Shown(movie), c.Frame) << "key step " << keyStep << " at " << c.Ms;
    }
  }
}

TEST(MotionMovieTest, ZeroTotalTimeStaysAtFrameZero) {
  TMotionMovie movie;
  ASSERT_TRUE(movie.LoadFromStream(StreamOf(test::MotionMovieBytes(CountingMovie(5, 0, 0)))));
  // With a total time of 0 no frame has a length, so any time stays on frame 0.
  movie.SeekTime(100);
  EXPECT_EQ(movie.CurrentFrame(), 0);
}

TEST(MotionMovieTest, LongMoviesSeekWithoutOverflow) {
  // 3000 frames over 3 000 000 ms: frame count x time passes 32 bits.
  TMovieSpec spec;
  spec.TotalTime = 3000000;
  // The frames carry no data: only the seek position is checked, never a picture.
  for (uint32_t f = 0; f < 3000; ++f) spec.Frames.push_back({17, {}});
  spec.KeyFrames = {0, 1000, 2000};
  TMotionMovie movie;
  ASSERT_TRUE(movie.LoadFromStream(StreamOf(test::MotionMovieBytes(spec))));
  // 2 000 000 x 3000 / 3 000 000 = 2000. The product of the first two, 6 x 10^9, would wrap in 32
  // bits.
  movie.SeekTime(2000000);
  EXPECT_EQ(movie.CurrentFrame(), 2000);
  movie.SeekTime(2999999);
  EXPECT_EQ(movie.CurrentFrame(), 2999);
}

TEST(MotionMovieTest, KeyFrameIndexWithAStepOfZero) {
  TMovieSpec spec = CountingMovie(30, 3000, 0);
  // Two key frames at 0 put a step of zero between neighbouring index entries.
  spec.KeyFrames = {0, 0, 10, 20};
  TMotionMovie movie;
  ASSERT_TRUE(movie.LoadFromStream(StreamOf(test::MotionMovieBytes(spec))));
  for (uint32_t f : {25u, 3u, 12u, 29u}) {
    ASSERT_TRUE(movie.SeekFrame(f));
    EXPECT_EQ(Shown(movie), f);
  }
}

TEST(MotionMovieTest, ReferenceFramesShowTheEarlierPictureWithoutDecodingAgain) {
  TMovieSpec spec = CountingMovie(6, 600, 0);
  // Frames 2 and 3 reuse frame 1's picture, and frame 5 reuses frame 0's.
  spec.Frames[2].ReuseFrame = 1;
  spec.Frames[3].ReuseFrame = 1;
  spec.Frames[5].ReuseFrame = 0;
  TARGB8888Movie shown;
  const TBytes bytes = test::MotionMovieBytes(spec);
  TMemoryStream file(bytes.data(), bytes.size());
  ASSERT_TRUE(shown.LoadFromStream(&file, file.Size()));
  TARGB8888* image = shown.GetImage();
  ASSERT_EQ(image->Width(), 1);
  // 600 ms over 6 frames gives 100 ms a frame, so a time of 100 ms is frame 1.
  image->FrameHook(100);  // frame 1
  EXPECT_EQ(image->ScanLine(0)[0], 1u);
  // The serial changes only when a new picture is written into the image, which shows whether a
  // frame was decoded again.
  const int32_t serial = image->ChangeSerial();
  image->FrameHook(200);  // frame 2 reuses frame 1's picture
  EXPECT_EQ(shown.Movie().CurrentFrame(), 2);
  EXPECT_EQ(image->ScanLine(0)[0], 1u);
  EXPECT_EQ(image->ChangeSerial(), serial);
  // Frame 3 also reuses frame 1, so the serial still holds.
  image->FrameHook(300);
  EXPECT_EQ(image->ChangeSerial(), serial);
  image->FrameHook(400);
  EXPECT_EQ(image->ScanLine(0)[0], 4u);
  EXPECT_NE(image->ChangeSerial(), serial);
  image->FrameHook(500);  // frame 5 reuses frame 0
  EXPECT_EQ(image->ScanLine(0)[0], 0u);
}

TEST(MotionMovieTest, HasAlphaHookFollowsTheEncoding) {
  TMovieSpec spec;
  spec.TotalTime = 200;
  // Frame 0 is an opaque colour JPEG and frame 1 a JPEG pair, so 150 of the 200 ms lands on frame
  // 1.
  spec.Frames.push_back({0, JpegFrame(0, 3, false)});
  TBytes both;
  const TBytes colour = JpegFrame(1, 3, false), alpha = JpegFrame(1, 1, true);
  test::PutU32(both, static_cast<uint32_t>(colour.size()));
  both.insert(both.end(), colour.begin(), colour.end());
  test::PutU32(both, static_cast<uint32_t>(alpha.size()));
  both.insert(both.end(), alpha.begin(), alpha.end());
  spec.Frames.push_back({2, both});
  const TBytes bytes = test::MotionMovieBytes(spec);
  TMemoryStream file(bytes.data(), bytes.size());
  TARGB8888Movie shown;
  ASSERT_TRUE(shown.LoadFromStream(&file, file.Size()));
  TARGB8888* image = shown.GetImage();
  EXPECT_FALSE(image->HasAlpha());
  image->FrameHook(150);
  EXPECT_TRUE(image->HasAlpha());
}

TEST(MotionMovieTest, MovieWithoutFramesShowsNothing) {
  TMovieSpec spec;
  const TBytes bytes = test::MotionMovieBytes(spec);
  TMemoryStream file(bytes.data(), bytes.size());
  TARGB8888Movie shown;
  ASSERT_TRUE(shown.LoadFromStream(&file, file.Size()));
  EXPECT_TRUE(shown.GetImage()->Empty());
  // The hook does nothing for a movie without frames.
  shown.GetImage()->FrameHook(10);
  EXPECT_TRUE(shown.GetImage()->Empty());
}

// Patches the u32 at Offset of a file.
void Patch(TBytes& Bytes, size_t Offset, uint32_t Value) {
  // Writes little-endian, lowest byte first. Offset + 3 must lie inside Bytes.
  for (int i = 0; i < 4; ++i) Bytes[Offset + i] = static_cast<uint8_t>(Value >> (8 * i));
}

TEST(MotionMovieTest, HostileReferencesAndSizesAreRefused) {
  const TMovieSpec spec = CountingMovie(4, 400, 0);
  // The record offsets count from the start of the frame area, so a field's file position is area
  // + offsets[frame] + the field's offset. By the case names, the fields are the reference at 16,
  // the data size at 20, the encoding at 24, the width at 28 and the height at 32.
  const auto offsets = test::FrameRecordOffsets(spec);
  const size_t area = test::FrameAreaStart(spec);
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    bool Jpeg = false;
  };
  const TCase cases[] = {
      // frame 2 refers to frame 3 and frame 3 back to frame 2
      {"reference loop",
       [&](TBytes& b) {
         // The reference is the distance from the referring record to the referenced one, so the
         // two values point each frame at the other.
         Patch(b, area + offsets[2] + 16, offsets[3] - offsets[2]);
         Patch(b, area + offsets[3] + 16, offsets[2] - offsets[3]);
       }},
      {"reference past the area", [&](TBytes& b) { Patch(b, area + offsets[2] + 16, 0x100000); }},
      {"reference before the area",
       [&](TBytes& b) { Patch(b, area + offsets[2] + 16, static_cast<uint32_t>(-1000)); }},
      {"width beyond the data", [&](TBytes& b) { Patch(b, area + offsets[2] + 28, 2); }},
      {"picture above 64 M pixels",
       [&](TBytes& b) {
         // 10000 x 10000 = 10^8 pixels, above 64 M (67 108 864).
         Patch(b, area + offsets[2] + 28, 10000);
         Patch(b, area + offsets[2] + 32, 10000);
       }},
      {"sides whose product passes 63 bits",
       [&](TBytes& b) {
         // 0xF9F9F9F9 squared is about 1.76 x 10^19: above 2^63 but still below 2^64.
         Patch(b, area + offsets[2] + 28, 0xF9F9F9F9u);
         Patch(b, area + offsets[2] + 32, 0xF9F9F9F9u);
       }},
      {"data size beyond the area", [&](TBytes& b) { Patch(b, area + offsets[2] + 20, 0xFFFFFFF0u); }},
      {"unknown encoding", [&](TBytes& b) { Patch(b, area + offsets[2] + 24, 77); }},
      {"bad JPEG", [&](TBytes& b) { Patch(b, area + offsets[2] + 24, 0); }, true},
      {"bad JPEG pair", [&](TBytes& b) { Patch(b, area + offsets[2] + 24, 2); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes bytes = test::MotionMovieBytes(spec);
    c.Damage(bytes);
    TMotionMovie movie;
    // Damage inside one frame record does not stop loading; it is refused only when that frame is
    // decoded.
    ASSERT_TRUE(movie.LoadFromStream(StreamOf(bytes)));
    // Decoding frame 1 first gives a picture that a refused frame 2 must leave in place.
    ASSERT_TRUE(movie.SeekFrame(1));
    EXPECT_EQ(Shown(movie), 1u);
    ASSERT_TRUE(movie.SeekFrame(2));
    // Refused: the picture of frame 1 stays, or none for a broken JPEG.
    TBitmap* bitmap = movie.DecodeFrame();
    if (c.Jpeg)
      EXPECT_TRUE(movie.PictureId() == -1 && (bitmap->Width() == 0 || bitmap->Pixels(0)[0] == 1u));
    else
      EXPECT_EQ(bitmap->Pixels(0)[0], 1u);
    // After a refusal, the movie must still seek and decode other frames.
    ASSERT_TRUE(movie.SeekFrame(0));
    EXPECT_EQ(Shown(movie), 0u);
  }
}

TEST(MotionMovieTest, LinksLeavingTheAreaStopTheSeek) {
  const TMovieSpec spec = CountingMovie(4, 400, 0);
  const auto offsets = test::FrameRecordOffsets(spec);
  TBytes bytes = test::MotionMovieBytes(spec);
  // Offset 0 of a record holds the link to the next frame, which now points far past the area.
  Patch(bytes, test::FrameAreaStart(spec) + offsets[1], 0x7FFFFFF0);  // frame 1's forward link
  TMotionMovie movie;
  ASSERT_TRUE(movie.LoadFromStream(StreamOf(bytes)));
  ASSERT_TRUE(movie.SeekFrame(1));
  // Reaching frame 3 means following frame 1's link, so the seek fails and the position and
  // picture of frame 1 remain.
  EXPECT_FALSE(movie.SeekFrame(3));
  EXPECT_EQ(movie.CurrentFrame(), 1);
  EXPECT_EQ(Shown(movie), 1u);
}

TEST(MotionMovieTest, TruncatedAndHostileFilesFailToLoad) {
  TMovieSpec spec = CountingMovie(4, 400, 2);
  // A sound chunk of 16 bytes is written, so the truncations also cut into it.
  spec.SoundBytes = 16;
  const TBytes whole = test::MotionMovieBytes(spec);
  for (size_t size : {size_t{0}, size_t{7}, size_t{12}, size_t{30}, size_t{40}, size_t{60}, size_t{100},
                      whole.size() - 20, whole.size() - 1}) {
    TMotionMovie movie;
    EXPECT_FALSE(movie.LoadFromStream(StreamOf(TBytes(whole.begin(), whole.begin() + size)))) << size;
    // A failed load leaves no frames and no picture.
    EXPECT_EQ(movie.FrameCount(), 0u);
    EXPECT_EQ(movie.DecodeFrame(), nullptr);
  }
  struct TCase {
    const char* Name;
    size_t Offset;
    uint32_t Value;
  };
  const size_t movieChunk = 12 + 20 + 16;
  // Each case writes a size or count too large for the file into a loaded field.
  const TCase cases[] = {
      {"sound larger than the file", 12 + 12, 0xFFFFFF00u},
      {"frame area larger than the file", movieChunk + 28, 0xFFFFFF00u},
      {"more frames than the area holds", movieChunk + 16, 1000},
      {"index count larger than the file", whole.size() - 2 * 8 - 4, 0x20000000},
  };
  for (const auto& c : cases) {
    TBytes bytes = whole;
    Patch(bytes, c.Offset, c.Value);
    TMotionMovie movie;
    EXPECT_FALSE(movie.LoadFromStream(StreamOf(bytes))) << c.Name;
  }
  TARGB8888Movie shown;
  // A null stream is refused, and so is a stream shorter than the size given with it.
  EXPECT_FALSE(shown.LoadFromStream(nullptr, 10));
  TMemoryStream shortStream(whole.data(), 10);
  EXPECT_FALSE(shown.LoadFromStream(&shortStream, whole.size()));
}

}  // namespace
}  // namespace kiv
