// Surface copies with arbitrary parameters: picture size, surface size,
// pitch, depth, green mask, position, source rectangle and interlacing. The
// surface is allocated to exactly pitch x height bytes, so a write outside
// it shows under the sanitizers; every instruction set must write the same
// bytes as the scalar reference, and nothing outside the clipped rectangle.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/image/ARGB8888Lib.h"

namespace {

struct TReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Small() { return int32_t(int8_t(Byte())); }  // -128..127
  int32_t Word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return int32_t(value);
  }
  // Mostly small values, now and then any 32-bit one.
  int32_t Coordinate() { return Byte() == 0xFF ? Word() : Small(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReader in{data, size};
  const int32_t imageWidth = in.Byte() % 48, imageHeight = in.Byte() % 24;
  const int32_t surfaceWidth = in.Byte() % 48, surfaceHeight = in.Byte() % 24;
  static const int32_t depths[] = {8, 15, 16, 16, 24, 32, 32, 0};
  kiv::TSurfaceDesc desc;
  desc.BitCount = depths[in.Byte() % 8];
  desc.GBitMask = in.Byte() & 1 ? 0x7E0 : 0x3E0;
  desc.Width = in.Byte() == 0xFF ? in.Word() : surfaceWidth;
  desc.Height = surfaceHeight;
  desc.Pitch = surfaceWidth * 4 + in.Small();
  const int32_t x = in.Coordinate(), y = in.Coordinate();
  const int32_t left = in.Coordinate(), top = in.Coordinate(), right = in.Coordinate(),
                bottom = in.Coordinate();
  const uint8_t flags = in.Byte();

  kiv::TARGB8888 image;
  image.SetSize(imageWidth, imageHeight);
  for (int32_t row = 0; row < imageHeight; ++row)
    for (int32_t column = 0; column < imageWidth; ++column) image.ScanLine(row)[column] = uint32_t(in.Word());

  const size_t bytes = desc.Pitch > 0 ? size_t(desc.Pitch) * size_t(surfaceHeight) : 0;
  std::vector<uint8_t> want;
  for (kiv::TKernelIsa isa : {kiv::TKernelIsa::Scalar, kiv::TKernelIsa::SSE2, kiv::TKernelIsa::AVX2}) {
    kiv::UseSurfaceCopyKernels(isa);
    kiv::InterlaceDrawing = flags & 1;
    kiv::FrameParity = (flags >> 1) & 1;
    // Exactly the surface's bytes, on the heap, so an overrun is caught.
    std::vector<uint8_t> surface(bytes, 0xA5);
    desc.Surface = bytes ? surface.data() : nullptr;
    kiv::fuzz::Check(kiv::CopyToSurface(image, desc, x, y, left, top, right, bottom));
    if (isa == kiv::TKernelIsa::Scalar)
      want = surface;
    else
      kiv::fuzz::Check(surface == want);
  }
  kiv::InterlaceDrawing = 0;
  kiv::FrameParity = 0;
  return 0;
}
