/*
 * Moves composed ARGB pictures into display surfaces and previews. Converter sets are picked by
 * instruction set; the active set starts as the fastest the processor supports and can be
 * switched. CopyToSurface clips, picks the row converter by the surface's depth and converts row
 * by row. DrawToBackBuffer wraps one such copy in a lock of the main window's back surface.
 */
#include "graphics/display/ARGB8888SurfaceCopy.h"

#include <cstring>

#include "graphics/display/ARGB8888SurfaceCopyKernels.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Clip.h"
#include "graphics/image/ARGB8888Lib.h"
#include "graphics/image/uSha256.h"

namespace kiv {

const TSurfaceCopyKernelSet& SurfaceCopyKernels(TKernelIsa Isa) {
#if defined(__x86_64__)
  // An instruction set the processor lacks yields the scalar set.
  if (KernelIsaSupported(Isa)) {
    if (Isa == TKernelIsa::AVX2) return AVX2SurfaceCopyKernelSet();
    if (Isa == TKernelIsa::SSE2) return SSE2SurfaceCopyKernelSet();
  }
#endif
  (void)Isa;
  return ScalarSurfaceCopyKernelSet();
}

namespace {

const TSurfaceCopyKernelSet* FastestSet() {
  for (TKernelIsa isa : {TKernelIsa::AVX2, TKernelIsa::SSE2})
    if (KernelIsaSupported(isa)) return &SurfaceCopyKernels(isa);
  return &ScalarSurfaceCopyKernelSet();
}

const TSurfaceCopyKernelSet*& ActiveSet() {
  // Chosen once on first use; UseSurfaceCopyKernels overwrites this pointer through the returned
  // reference.
  static const TSurfaceCopyKernelSet* set = FastestSet();
  return set;
}

}  // namespace

const TSurfaceCopyKernelSet& ActiveSurfaceCopyKernels() {
  return *ActiveSet();
}

void UseSurfaceCopyKernels(TKernelIsa Isa) {
  ActiveSet() = &SurfaceCopyKernels(Isa);
}

bool CopyToSurface(const TARGB8888& Source, const TSurfaceDesc& Desc, int32_t X, int32_t Y, int32_t SrcLeft,
                   int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom) {
  if (Source.Empty()) return true;
  const TSurfaceCopyKernelSet& kernels = ActiveSurfaceCopyKernels();
  TSurfaceRowKernel kernel = nullptr;
  int32_t bytes = 0, step = 1;
  switch (Desc.BitCount) {
    case 16:
      // A green mask of 0x7E0 means 5-6-5, and any other 16-bit mask is taken as 5-5-5; step is
      // the pixel multiple the converters require.
      kernel = Desc.GBitMask == 0x7E0 ? kernels.To565 : kernels.To555;
      bytes = 2, step = 4;
      break;
    case 24:
      kernel = kernels.To24;
      bytes = 3, step = 1;
      break;
    case 32:
      kernel = kernels.To32;
      bytes = 4, step = 2;
      break;
    default:
      return true;
  }
  // A description that cannot hold its own rows gets nothing rather than
  // writes past its end.
  if (!Desc.Surface || Desc.Width <= 0 || Desc.Height <= 0 ||
      int64_t{Desc.Pitch} < int64_t{Desc.Width} * bytes)
    return true;
  TBlitRect rect{X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom};
  if (!ClipBlitRect(rect, Source.Width(), Source.Height(), Desc.Width, Desc.Height)) return true;
  // Rounded down to the step: a 30-pixel row at 16 bits copies 28 pixels and leaves the last 2
  // columns untouched.
  const int32_t count = rect.Width() / step * step;
  const int32_t height = rect.Height();
  if (count < 1 || height < 1) return true;
  int32_t first = 0, stride = 1;
  if (InterlaceDrawing) {
    // Skips the first row when its surface row has the other parity: rect.Y 5 with FrameParity 0
    // starts at row 1, surface row 6.
    first = (rect.Y & 1) != FrameParity ? 1 : 0;
    stride = 2;
  }
  for (int32_t row = first; row < height; row += stride) {
    const uint32_t* source = Source.ScanLine(rect.SrcTop + row) + rect.SrcLeft;
    uint8_t* dest = Desc.Surface + size_t(rect.Y + row) * size_t(Desc.Pitch) + size_t(rect.X) * size_t(bytes);
    kernel(source, dest, count);
  }
  return true;
}

bool DrawToBackBuffer(const TARGB8888& Source, TDDDD7* Draw, int32_t X, int32_t Y, int32_t SrcLeft,
                      int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, bool Interlace) {
  if (!Draw || !Draw->BackSurface) return false;
  TSurfaceDesc desc;
  if (!Draw->BackSurface->Lock(desc)) return false;
  // The global flag is restored afterwards so this copy's setting does not leak into later draws.
  const uint8_t saved = InterlaceDrawing;
  InterlaceDrawing = Interlace ? 1 : 0;
  CopyToSurface(Source, desc, X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom);
  InterlaceDrawing = saved;
  Draw->BackSurface->Unlock();
  return true;
}

void BlitToDC(const TARGB8888& Source, TBitmap& DC, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop,
              int32_t SrcRight, int32_t SrcBottom) {
  if (Source.Empty()) return;
  TBlitRect rect{X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom};
  if (!ClipBlitRect(rect, Source.Width(), Source.Height(), DC.Width(), DC.Height())) return;
  // A 32-bit preview gets the pixels unchanged, alpha included; any other format gets 3 bytes per
  // pixel.
  const bool wide = DC.PixelFormat() == TPixelFormat::pf32bit;
  for (int32_t row = 0; row < rect.Height(); ++row) {
    const uint32_t* source = Source.ScanLine(rect.SrcTop + row) + rect.SrcLeft;
    uint8_t* dest = DC.ScanLine(rect.Y + row) + size_t(rect.X) * DC.BytesPerPixel();
    if (wide)
      std::memcpy(dest, source, size_t(rect.Width()) * 4);
    else
      ScalarRowTo24(source, dest, rect.Width());
  }
}

std::string PixelsSha256(const TARGB8888& Source) {
  if (Source.Empty()) return {};
  TSha256 sha;
  // Each row is read from its own ScanLine address, so only the Width x 4 pixel bytes of each row
  // are hashed.
  for (int32_t y = 0; y < Source.Height(); ++y) sha.Update(Source.ScanLine(y), size_t(Source.Width()) * 4);
  sha.Final();
  return sha.Digest();
}

}  // namespace kiv
