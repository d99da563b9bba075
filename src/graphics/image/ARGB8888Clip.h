// Clipping shared by every drawing routine of the image engine: blits of a
// source rectangle into a destination, rectangles within one image, and the
// band of destination rows a routine may write.
#pragma once
#include <cstdint>

namespace kiv {

// Routines that take no band write only rows [0, 1024).
constexpr int32_t DefaultClipTop = 0;
constexpr int32_t DefaultClipBottom = 1024;

// A source rectangle (half-open) drawn with its top-left corner at X, Y.
struct TBlitRect {
  int32_t X;
  int32_t Y;
  int32_t SrcLeft;
  int32_t SrcTop;
  int32_t SrcRight;
  int32_t SrcBottom;

  int32_t Width() const { return SrcRight - SrcLeft; }
  int32_t Height() const { return SrcBottom - SrcTop; }
};

// Clips a blit to the source and destination sizes. Reversed edges are
// swapped; a negative source edge moves the position, a negative position
// moves the source edge. Returns false when less than one pixel remains.
bool ClipBlitRect(TBlitRect& Rect, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth, int32_t DstHeight);

// A half-open rectangle within one image.
struct TClipRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
};

// Clips a rectangle to an image of the size. Returns false when less than
// one pixel remains.
bool ClipRectToImage(TClipRect& Rect, int32_t Width, int32_t Height);

}  // namespace kiv
