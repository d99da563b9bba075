// Zoom and blur of a 1280 x 720 picture against pixman doing the same work:
// a bilinear scale of a 640 x 360 picture up to 1280 x 720, and two passes of
// a 5 x 5 box as a separable convolution. ours/pixman above 1: we are faster.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>

#include "PeerRatio.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

// Every pixel is opaque, with red taken from x mod 256, green from y mod 256 and a noise nibble
// from the fixed seed added to each channel. Because the seed is fixed, two pictures of one size
// come out identical, so both sides of the blur start from the same pixels.
void FillPicture(TARGB8888& Image, int32_t W, int32_t H) {
  Image.SetSize(W, H);
  uint32_t seed = 7;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      seed = seed * 1103515245u + 12345u;
      Image.ScanLine(y)[x] = 0xFF000000u | (seed >> 8 & 0x0F0F0F) | (x & 255) << 16 | (y & 255) << 8;
    }
}

// The pixman image wraps the picture's own pixels and copies nothing. Rows must therefore follow
// one another from ScanLine(0) at Width * 4 bytes, and each wrapper must be unreferenced before
// its picture goes.
pixman_image_t* Wrap(TARGB8888& Image) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, Image.Width(), Image.Height(), Image.ScanLine(0),
                                  Image.Width() * 4);
}

void BM_Zoom(benchmark::State& State) {
  TARGB8888 src, dest, peerDest;
  FillPicture(src, kWidth / 2, kHeight / 2);
  dest.SetSize(kWidth, kHeight);
  peerDest.SetSize(kWidth, kHeight);
  pixman_image_t* pixSrc = Wrap(src);
  pixman_image_t* pixDest = Wrap(peerDest);
  pixman_transform_t transform;
  // A pixman transform maps destination coordinates to source ones, so a factor of 0.5 doubles the
  // picture. For example, destination (1000, 400) samples source (500, 200).
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(pixSrc, &transform);
  pixman_image_set_filter(pixSrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  bench::TPeerRatio ratio;
  for (auto _ : State) {
    ratio.TimeOurs([&] { src.ZoomRectTo(&dest, 0, 0, kWidth, kHeight, 0, 0, kWidth / 2, kHeight / 2); });
    ratio.TimePeer([&] {
      // PIXMAN_OP_SRC overwrites the destination without blending, so only the scaling is timed.
      pixman_image_composite32(PIXMAN_OP_SRC, pixSrc, nullptr, pixDest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    });
  }
  // Each iteration counts 1280 * 720 = 921,600 output pixels.
  ratio.Report(State, double(kWidth) * kHeight, 1e6, "Mpix_s", "pixman");
  pixman_image_unref(pixSrc);
  pixman_image_unref(pixDest);
}
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond);

void BM_Blur(benchmark::State& State) {
  TARGB8888 image, peerSrc, peerTemp;
  FillPicture(image, kWidth, kHeight);
  FillPicture(peerSrc, kWidth, kHeight);
  peerTemp.SetSize(kWidth, kHeight);
  pixman_image_t* a = Wrap(peerSrc);
  pixman_image_t* b = Wrap(peerTemp);
  // A 5 x 5 box: impulse reconstruction sampled by a box five pixels wide.
  int count = 0;
  pixman_fixed_t* box = pixman_filter_create_separable_convolution(
      &count, pixman_int_to_fixed(5), pixman_int_to_fixed(5), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
  // Both images need the filter because the peer alternates between them as source.
  for (pixman_image_t* image : {a, b}) {
    pixman_image_set_filter(image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, box, count);
    pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
  }
  bench::TPeerRatio ratio;
  for (auto _ : State) {
    ratio.TimeOurs([&] { image.BlurFilter(5, 5); });
    // The first pass goes from a to b and the second from b back to a. Each iteration, like
    // BlurFilter on `image`, therefore blurs the previous result again.
    ratio.TimePeer([&] {
      pixman_image_composite32(PIXMAN_OP_SRC, a, nullptr, b, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
      pixman_image_composite32(PIXMAN_OP_SRC, b, nullptr, a, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    });
  }
  ratio.Report(State, double(kWidth) * kHeight, 1e6, "Mpix_s", "pixman");
  free(box);
  pixman_image_unref(a);
  pixman_image_unref(b);
}
BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv
