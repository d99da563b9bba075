// Animation files against the bare work on the same bytes, in one run:
// - reading a large ".b" (100 motions, 2 000 keys, 50 images) against a
//   memcpy of the file;
// - decoding 300 frames of 1280 x 720 motion movies: raw frames (32-bit and
//   24-bit) against a memcpy of the frames' bytes, JPEG frames against
//   libjpeg-turbo alone decoding the same JPEGs into one buffer.
// The counter ours/<peer> is our rate over the peer's (1: as fast).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "PeerJpeg.h"
#include "PeerRatio.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uMovieDecoder.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

using TBytes = std::vector<uint8_t>;
// The movies' frames are 1280 x 720; the peer's output buffer and the pixel count in the report
// are sized from these.
constexpr int32_t kWidth = 1280, kHeight = 720;
// A movie holds 20 frames, and each timed pass decodes 300 of them, cycling through the frames so
// that each one is decoded 15 times per iteration.
constexpr int kMovieFrames = 20, kDecodes = 300;

// Writes V lowest byte first, so 0x01020304 becomes the bytes 04 03 02 01 whatever the host's byte
// order.
void PutU32(TBytes& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}
// Tag is copied into a zero-filled field of Size bytes, so it must be no longer than Size; "HEAD"
// in 8 bytes is followed by four zero bytes.
void PutTag(TBytes& Out, const char* Tag, size_t Size) {
  TBytes field(Size, 0);
  std::memcpy(field.data(), Tag, std::strlen(Tag));
  Out.insert(Out.end(), field.begin(), field.end());
}
// A 16-bit little-endian length, then the text's bytes with no terminator; an empty string writes
// just two zero bytes.
void PutWordString(TBytes& Out, const std::string& Text) {
  Out.push_back(static_cast<uint8_t>(Text.size()));
  Out.push_back(static_cast<uint8_t>(Text.size() >> 8));
  Out.insert(Out.end(), Text.begin(), Text.end());
}

// A picture with gradients and some noise, different for each Seed.
void FillPicture(TARGB8888& Image, int32_t Width, int32_t Height, uint32_t Seed) {
  Image.SetSize(Width, Height);
  // The seed is mixed in so each picture gets its own noise sequence; bits 24 to 26 of the
  // generator give noise from 0 to 7.
  uint32_t random = Seed * 7919 + 1;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      random = random * 1103515245u + 12345u;
      const uint32_t noise = (random >> 24) & 7;
      // Each channel wraps at 255. For x = 10, y = 6, noise 0 and Seed 1: red (2 + 9) = 11, green
      // 2, blue (16 / 8 + 1) = 3, giving 0xFF0B0203.
      Image.ScanLine(y)[x] = 0xFF000000u | ((x / 5 + noise + Seed * 9) & 255) << 16 |
                             ((y / 3 + noise) & 255) << 8 | (((x + y) / 8 + Seed) & 255);
    }
}

// 100 motions of 2 layers of 10 keys, 50 JPEG images of 64 x 64.
TBytes LargeAnimation() {
  // The header and the motions go into body, which is byte-pair compressed as one block below; the
  // images follow uncompressed.
  TBytes body;
  PutWordString(body, "bench");
  PutU32(body, 1280);
  PutU32(body, 720);
  PutU32(body, 5000);
  PutU32(body, 0);
  PutWordString(body, "");
  body.push_back(100);
  for (int m = 0; m < 100; ++m) {
    PutTag(body, "abmotion10", 16);
    PutWordString(body, "motion" + std::to_string(m));
    body.push_back(2);
    for (int l = 0; l < 2; ++l) {
      PutTag(body, "ablayer14", 16);
      PutWordString(body, "layer" + std::to_string(l));
      body.push_back(10);
      body.push_back(0);
      for (int k = 0; k < 10; ++k) {
        // Each key is a 92-byte record set at fixed offsets. The time goes into its first four
        // bytes by memcpy, in host byte order, unlike the PutU32 fields.
        TBytes key(92, 0);
        const int32_t time = k * 100;
        std::memcpy(&key[0], &time, 4);
        key[4] = static_cast<uint8_t>(2 + (k & 1));
        key[5] = 1;
        // (m + k) % 50 stays below 50, the count of images written later.
        key[6] = static_cast<uint8_t>((m + k) % 50);
        key[24] = static_cast<uint8_t>(k * 3);
        key[28] = key[30] = 64;
        key[40] = key[41] = key[42] = 0xFF;
        key[44] = 255;
        key[48] = 1;
        key[46] = key[49] = key[59] = key[61] = key[63] = 100;
        key[57] = 255;
        key[60] = 1;
        body.insert(body.end(), key.begin(), key.end());
      }
    }
  }
  TBytes out;
  PutTag(out, "abmp12", 16);
  PutTag(out, "abdata12", 16);
  // The compressed size is written before the packed bytes.
  auto packed = BytePairCompressStream(std::make_unique<TMemoryStream>(body.data(), body.size()));
  PutU32(out, static_cast<uint32_t>(packed->Size()));
  out.insert(out.end(), packed->Bytes().begin(), packed->Bytes().end());
  PutTag(out, "abimage10", 16);
  out.push_back(50);
  for (int i = 0; i < 50; ++i) {
    TARGB8888 picture;
    FillPicture(picture, 64, 64, static_cast<uint32_t>(i));
    TMemoryStream jpeg;
    // Each of the 50 images is a 64 x 64 picture saved as a JPEG at quality 90, preceded by its
    // size.
    picture.SaveToJpeg(&jpeg, 90);
    PutTag(out, "abimgdat10", 16);
    PutWordString(out, "image" + std::to_string(i));
    out.push_back(1);
    PutU32(out, static_cast<uint32_t>(jpeg.Size()));
    out.insert(out.end(), jpeg.Bytes().begin(), jpeg.Bytes().end());
  }
  PutTag(out, "absound10", 16);
  // A sound section with a count of zero ends the file.
  out.push_back(0);
  return out;
}

void BM_ReadLargeAnimation(benchmark::State& State) {
  // Built once and kept across runs, so only the loading is timed.
  static const TBytes file = LargeAnimation();
  TMemoryStream stream(file.data(), file.size());
  // The copy buffer is allocated outside the loop, so the peer's time is the memcpy alone.
  TBytes copy(file.size());
  bench::TPeerRatio ratio;
  int32_t motions = 0;
  for (auto _ : State) {
    ratio.TimeOurs([&] {
      // The animation is built and destroyed inside the timed work, so its setup and teardown
      // count toward ours.
      TAnimationBMP animation;
      stream.Rewind();
      animation.LoadFromStream(&stream, "bench.b");
      motions = animation.Data()->MotionCount();
    });
    ratio.TimePeer([&] {
      std::memcpy(copy.data(), file.data(), file.size());
      benchmark::DoNotOptimize(copy.data());
    });
  }
  // Only the last load is checked; a file that loads fewer than 100 motions marks the run as
  // failed.
  if (motions != 100) State.SkipWithError("load failed");
  ratio.Report(State, static_cast<double>(file.size()), 1e6, "MB_s", "memcpy");
}
BENCHMARK(BM_ReadLargeAnimation)->Unit(benchmark::kMillisecond);

// A movie of kMovieFrames frames of one encoding; Frames gets each frame's
// picture data.
TBytes Movie(uint32_t Encoding, std::vector<TBytes>& Frames) {
  Frames.clear();
  for (int f = 0; f < kMovieFrames; ++f) {
    TARGB8888 picture;
    FillPicture(picture, kWidth, kHeight, static_cast<uint32_t>(f));
    TBytes data;
    if (Encoding == 0) {
      TMemoryStream jpeg;
      picture.SaveToJpeg(&jpeg, 90);
      data = jpeg.Bytes();
    } else {
      // Raw frames start with an 8-byte width and height. After that each pixel takes 4 bytes
      // (Encoding 17) or its first 3 bytes (any other nonzero encoding); on a little-endian host
      // those are blue, green and red.
      PutU32(data, kWidth);
      PutU32(data, kHeight);
      for (int32_t y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(picture.ScanLine(y));
        for (int32_t x = 0; x < kWidth; ++x)
          data.insert(data.end(), row + 4 * x, row + 4 * x + (Encoding == 17 ? 4 : 3));
      }
    }
    Frames.push_back(std::move(data));
  }
  TBytes out;
  PutTag(out, "HEAD", 8);
  PutU32(out, 0);
  PutTag(out, "SOUND", 8);
  for (int i = 0; i < 3; ++i) PutU32(out, 0);
  uint32_t area = 0;
  // Each frame adds its 28-byte header (seven 32-bit fields) to its data.
  for (const auto& frame : Frames) area += 28 + static_cast<uint32_t>(frame.size());
  PutTag(out, "MOVIE", 8);
  PutU32(out, 0);
  PutU32(out, kMovieFrames * 40);
  PutU32(out, kMovieFrames);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, area);
  std::vector<uint32_t> offsets;
  uint32_t at = 0;
  for (int f = 0; f < kMovieFrames; ++f) {
    offsets.push_back(at);
    const uint32_t size = 28 + static_cast<uint32_t>(Frames[f].size());
    // For frame 0 the difference is zero. For later frames it is the negative distance back to the
    // previous frame, wrapped to 32 bits. With frame 0 at 0 and frame 1 at 100, it is 0 - 100 =
    // 4294967196.
    const uint32_t previous = f > 0 ? offsets[f - 1] : at;
    PutU32(out, size);
    PutU32(out, previous - at);
    PutU32(out, static_cast<uint32_t>(f));
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(Frames[f].size()));
    PutU32(out, Encoding);
    out.insert(out.end(), Frames[f].begin(), Frames[f].end());
    at += size;
  }
  PutTag(out, "INDEX", 8);
  PutU32(out, 0);
  PutU32(out, 2);
  // The index lists frames 0 and 10 with their offsets, counted from the first frame's header.
  for (int f : {0, 10}) {
    PutU32(out, static_cast<uint32_t>(f));
    PutU32(out, offsets[f]);
  }
  return out;
}

// libjpeg-turbo alone: the frame into one 32-bit buffer, the same DCT.
void PeerJpeg(const TBytes& File, TBytes& Out) {
  // BGRA with 4 channels matches the 32-bit pixels our decoder produces.
  PeerJpegDecode(File, Out, JCS_EXT_BGRA, 4);
}

void DecodeFrames(benchmark::State& State, uint32_t Encoding) {
  std::vector<TBytes> frames;
  // The movie is built once per benchmark run, outside the timed loop.
  const TBytes file = Movie(Encoding, frames);
  TMotionMovie movie;
  if (!movie.LoadFromStream(std::make_unique<TMemoryStream>(file.data(), file.size()))) {
    State.SkipWithError("movie did not load");
    return;
  }
  // The buffer is sized for 4 bytes a pixel, so it also holds a 24-bit frame's 3 bytes a pixel.
  TBytes out(size_t{kWidth} * kHeight * 4);
  bench::TPeerRatio ratio;
  bool whole = true;
  for (auto _ : State) {
    ratio.TimeOurs([&] {
      for (int i = 0; i < kDecodes; ++i) {
        movie.SeekFrame(i % kMovieFrames);
        TBitmap* bitmap = movie.DecodeFrame();
        // The flag turns false if any decode returns no bitmap or the wrong width, and it stays
        // false; it is checked after the loop.
        whole = whole && bitmap && bitmap->Width() == kWidth;
        benchmark::DoNotOptimize(bitmap);
      }
    });
    ratio.TimePeer([&] {
      for (int i = 0; i < kDecodes; ++i) {
        const TBytes& frame = frames[i % kMovieFrames];
        if (Encoding == 0) {
          PeerJpeg(frame, out);
        } else {
          // Raw peer work is a copy of the pixels alone, skipping the 8-byte width and height.
          std::memcpy(out.data(), frame.data() + 8, frame.size() - 8);
        }
        benchmark::DoNotOptimize(out.data());
      }
    });
  }
  if (!whole) State.SkipWithError("decode failed");
  // Rates count pixels: 1280 x 720 x 300 = 276 480 000 per iteration.
  ratio.Report(State, double(kWidth) * kHeight * kDecodes, 1e6, "Mpix_s",
               Encoding == 0 ? "libjpeg" : "memcpy");
}

void BM_MovieRawArgbFrames(benchmark::State& State) {
  // Encoding 17: raw 4-byte pixels.
  DecodeFrames(State, 17);
}
BENCHMARK(BM_MovieRawArgbFrames)->Unit(benchmark::kMillisecond);

void BM_MovieRawBgrFrames(benchmark::State& State) {
  // Encoding 16: raw 3-byte pixels.
  DecodeFrames(State, 16);
}
BENCHMARK(BM_MovieRawBgrFrames)->Unit(benchmark::kMillisecond);

void BM_MovieJpegFrames(benchmark::State& State) {
  // Encoding 0: JPEG frames, with libjpeg-turbo as the peer.
  DecodeFrames(State, 0);
}
BENCHMARK(BM_MovieJpegFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv
