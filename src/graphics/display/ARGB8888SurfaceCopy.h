// Finished frames leave the image engine here: copying a picture into a
// locked display surface in the surface's pixel format (32, 24 or 16 bits),
// into a form preview, and the content hash of a picture's pixels.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/image/ARGB8888Blend.h"

namespace kiv {

class TARGB8888;
class TBitmap;
class TDDDD7;

// What a locked surface tells a copy: its size, the address of its first
// row, the bytes per row, and the pixel format.
struct TSurfaceDesc {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Pitch = 0;
  uint8_t* Surface = nullptr;
  int32_t BitCount = 0;
  uint32_t RBitMask = 0;
  uint32_t GBitMask = 0;
  uint32_t BBitMask = 0;
  uint32_t ABitMask = 0;
};

// Row converters: Count source pixels into the destination row. Count is a
// whole number of steps of the format (2 pixels at 32 bits, 4 at 16 bits).
using TSurfaceRowKernel = void (*)(const uint32_t* Source, uint8_t* Dest, int32_t Count);

struct TSurfaceCopyKernelSet {
  const char* Name;
  TSurfaceRowKernel To32;
  TSurfaceRowKernel To24;
  TSurfaceRowKernel To565;
  TSurfaceRowKernel To555;
};

// The converters of one instruction set (the scalar ones when it is not
// built in or not supported here).
const TSurfaceCopyKernelSet& SurfaceCopyKernels(TKernelIsa Isa);
// The set the copies use: the fastest one here unless UseSurfaceCopyKernels
// chose another (tests and benchmarks compare them).
const TSurfaceCopyKernelSet& ActiveSurfaceCopyKernels();
void UseSurfaceCopyKernels(TKernelIsa Isa);

// Copies the rectangle SrcLeft..SrcRight x SrcTop..SrcBottom of Source to
// X, Y of the locked surface, clipped to both. The columns of an incomplete
// last step of the format are left out; with interlaced drawing only the
// rows of the frame's parity are written. Surfaces of another depth, and a
// description whose pitch cannot hold a row or that has no address, receive
// nothing. Returns true.
bool CopyToSurface(const TARGB8888& Source, const TSurfaceDesc& Desc, int32_t X, int32_t Y, int32_t SrcLeft,
                   int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom);

// Locks Draw's back surface, copies, unlocks. False when Draw is null, has
// no back surface, or the lock fails. Interlace sets interlaced drawing for
// the copy.
bool DrawToBackBuffer(const TARGB8888& Source, TDDDD7* Draw, int32_t X, int32_t Y, int32_t SrcLeft,
                      int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, bool Interlace = false);

// Copies the rectangle (SrcRight - SrcLeft) x (SrcBottom - SrcTop) at
// SrcLeft, SrcTop of Source unchanged to X, Y of a form preview's bitmap
// (24 or 32 bits), clipped to both.
void BlitToDC(const TARGB8888& Source, TBitmap& DC, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop,
              int32_t SrcRight, int32_t SrcBottom);

// SHA-256 of the pixels, rows top to bottom, each Width x 4 bytes in memory
// order; the empty text for an empty image.
std::string PixelsSha256(const TARGB8888& Source);

}  // namespace kiv
