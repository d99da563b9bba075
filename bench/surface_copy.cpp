// Copying a finished 1280 x 720 frame into a display surface, 32-bit and
// 5-6-5, against pixman's SRC composite into the same formats and against a
// memcpy of the frame's bytes into the 32-bit surface. Each iteration runs
// ours, pixman and the memcpy, each going first in turn; the reported time
// is ours, and
//   vs_pixman = pixman time / our time   (above 1: we are faster)
//   vs_memcpy = memcpy time / our time   (1: we run at the copy's ceiling)
// "hot" reuses one frame and surface (they stay in the last-level cache);
// "cold" walks a pool of frames larger than any cache, each contender on
// frames of its own that no one has touched since the whole pool was
// walked, so that none reads a frame another has just pulled into the
// caches.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ThreadTime.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

constexpr int32_t Width = 1280, Height = 720;

struct TFrame {
  TARGB8888 Image;
  std::vector<uint32_t> Surface;  // big enough for either format
  std::vector<uint32_t> Plain;    // the memcpy's destination
  pixman_image_t* PixSrc;
  pixman_image_t* PixDst;
  TSurfaceDesc Desc;

  TFrame(bool Wide, uint32_t Seed) : Surface(size_t(Width) * Height), Plain(size_t(Width) * Height) {
    Image.SetSize(Width, Height);
    std::mt19937 random(Seed);
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) Image.ScanLine(y)[x] = random();
    const int32_t bytes = Wide ? 4 : 2;
    Desc.Width = Width;
    Desc.Height = Height;
    Desc.Pitch = Width * bytes;
    Desc.Surface = reinterpret_cast<uint8_t*>(Surface.data());
    Desc.BitCount = Wide ? 32 : 16;
    Desc.GBitMask = Wide ? 0xFF00 : 0x7E0;
    PixSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, Width, Height, Image.ScanLine(0), Width * 4);
    PixDst = pixman_image_create_bits(Wide ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, Width, Height, Surface.data(),
                                      Desc.Pitch);
  }
  ~TFrame() {
    pixman_image_unref(PixSrc);
    pixman_image_unref(PixDst);
  }
};

template <class F>
double Seconds(F&& Fn) {
  return bench::ThreadSecondsOf(Fn);
}

void CopyFrame(benchmark::State& State, bool Wide, bool Cold) {
  // Cold: about 450 MB of frames and surfaces, fetched from memory each
  // time. Each iteration takes the next three frames, one for each
  // contender, so a frame comes round again only after the whole pool.
  const size_t count = Cold ? 42 : 1;
  std::vector<std::unique_ptr<TFrame>> frames;
  for (size_t i = 0; i < count; ++i) frames.push_back(std::make_unique<TFrame>(Wide, uint32_t(i)));
  double ours = 0, pixman = 0, copy = 0;
  // The three take turns at going first: in the hot case they share one
  // frame and surface, and the one that follows another finds the lines it
  // writes already in the caches.
  size_t iteration = 0;
  for (auto _ : State) {
    const size_t base = Cold ? iteration * 3 % count : 0;
    TFrame& frame = *frames[base];
    TFrame& other = *frames[(base + 1) % count];
    TFrame& third = *frames[(base + 2) % count];
    for (size_t turn = 0; turn < 3; ++turn) {
      switch ((iteration + turn) % 3) {
        case 0:
          ours += Seconds([&] { CopyToSurface(frame.Image, frame.Desc, 0, 0, 0, 0, Width, Height); });
          benchmark::DoNotOptimize(frame.Surface.data());
          break;
        case 1:
          pixman += Seconds([&] {
            pixman_image_composite32(PIXMAN_OP_SRC, other.PixSrc, nullptr, other.PixDst, 0, 0, 0, 0, 0, 0,
                                     Width, Height);
          });
          benchmark::DoNotOptimize(other.Surface.data());
          break;
        default:
          copy += Seconds(
              [&] { std::memcpy(third.Plain.data(), third.Image.ScanLine(0), size_t(Width) * Height * 4); });
          benchmark::DoNotOptimize(third.Plain.data());
      }
    }
    ++iteration;
  }
  State.counters["vs_pixman"] = ours > 0 ? pixman / ours : 0;
  State.counters["vs_memcpy"] = ours > 0 ? copy / ours : 0;
  State.counters["ours_GBps"] =
      ours > 0 ? double(Width) * Height * 4 * double(State.iterations()) / ours / 1e9 : 0;
}

BENCHMARK_CAPTURE(CopyFrame, argb32_hot, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CopyFrame, argb32_cold, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CopyFrame, rgb565_hot, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CopyFrame, rgb565_cold, false, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv
