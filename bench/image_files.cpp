// Decoding a 1280 x 720 picture into a TARGB8888 against the library alone
// decoding the same file into a bare buffer (PNG: libpng, JPEG:
// libjpeg-turbo), and a 32-bit BMP against a memcpy of its pixels. The
// counter ours/<peer> is our rate over the peer's (1: as fast as the library
// alone; our overhead is the conversion to 32-bit ARGB and the stream).
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "PeerJpeg.h"
#include "PeerRatio.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

// A picture with smooth gradients and some detail, as game pictures have.
const TARGB8888& Picture() {
  static TARGB8888 image;
  if (image.Empty()) {
    image.SetSize(kWidth, kHeight);
    uint32_t seed = 1;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t noise = (seed >> 24) & 7;
        image.ScanLine(y)[x] = 0xFF000000u | ((x / 5 + noise) & 255) << 16 | ((y / 3 + noise) & 255) << 8 |
                               (((x + y) / 8) & 255);
      }
  }
  return image;
}

std::vector<uint8_t> PngFile() {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = kWidth;
  png.height = kHeight;
  png.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      std::memcpy(&rgb[(static_cast<size_t>(y) * kWidth + x) * 3], &Picture().ScanLine(y)[x], 3);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&png, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::vector<uint8_t> Encoded(bool Jpeg) {
  TMemoryStream stream;
  if (Jpeg)
    Picture().SaveToJpeg(&stream, 90);
  else
    Picture().SaveToStream(&stream);
  return stream.Bytes();
}

// libpng alone: the file's own rows into one buffer, no transforms.
struct TPngMemory {
  const uint8_t* Data;
  size_t Left;
};
void PeerPng(const std::vector<uint8_t>& File, std::vector<uint8_t>& Out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  TPngMemory memory{File.data(), File.size()};
  png_set_read_fn(png, &memory, [](png_structp P, png_bytep D, png_size_t N) {
    auto* m = static_cast<TPngMemory*>(png_get_io_ptr(P));
    std::memcpy(D, m->Data, N);
    m->Data += N;
    m->Left -= N;
  });
  png_read_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  Out.resize(rowBytes * kHeight);
  std::vector<png_bytep> rows(kHeight);
  for (int32_t y = 0; y < kHeight; ++y) rows[y] = Out.data() + rowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

// libjpeg-turbo alone: RGB rows into one buffer, the same DCT.
void PeerJpeg(const std::vector<uint8_t>& File, std::vector<uint8_t>& Out) {
  PeerJpegDecode(File, Out, JCS_RGB, 3);
}

void Decode(benchmark::State& State, const std::vector<uint8_t>& File, const char* Name, const char* PeerName,
            void (*Peer)(const std::vector<uint8_t>&, std::vector<uint8_t>&)) {
  TMemoryStream stream(File);
  TARGB8888 image;
  std::vector<uint8_t> buffer;
  bench::TPeerRatio ratio;
  for (auto _ : State) {
    ratio.TimeOurs([&] {
      stream.Rewind();
      image.LoadFromStream(&stream, Name);
      benchmark::DoNotOptimize(image.ScanLine(0));
    });
    ratio.TimePeer([&] {
      Peer(File, buffer);
      benchmark::DoNotOptimize(buffer.data());
    });
  }
  if (image.Width() != kWidth) State.SkipWithError("decode failed");
  ratio.Report(State, double(kWidth) * kHeight, 1e6, "Mpix_s", PeerName);
}

void BM_DecodePng(benchmark::State& State) {
  static const auto file = PngFile();
  Decode(State, file, "a.png", "libpng", PeerPng);
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& State) {
  static const auto file = Encoded(true);
  Decode(State, file, "a.jpg", "libjpeg", PeerJpeg);
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

void BM_DecodeBmp(benchmark::State& State) {
  static const auto file = Encoded(false);
  Decode(State, file, "a.bmp", "memcpy", [](const std::vector<uint8_t>& File, std::vector<uint8_t>& Out) {
    Out.resize(File.size() - 54);
    std::memcpy(Out.data(), File.data() + 54, Out.size());
  });
}
BENCHMARK(BM_DecodeBmp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv
