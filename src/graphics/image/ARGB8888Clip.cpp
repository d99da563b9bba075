/*
 * Clips blits and rectangles against image bounds and writes a result back only when at least one
 * pixel remains. ClipBlitRect clips against the source first and shifts the destination position
 * by whatever the source lost. It then clips against the destination and trims the source edges to
 * match, so source and destination stay aligned pixel for pixel. ClipRectToImage intersects one
 * rectangle with the image.
 */
#include "graphics/image/ARGB8888Clip.h"

#include <algorithm>
#include <utility>

namespace kiv {

// The steps are worked in 64 bits so that no position or size near the ends
// of the 32-bit range can overflow; every result fits 32 bits again.

bool ClipBlitRect(TBlitRect& Rect, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth, int32_t DstHeight) {
  int64_t x = Rect.X, y = Rect.Y;
  int64_t left = Rect.SrcLeft, top = Rect.SrcTop, right = Rect.SrcRight, bottom = Rect.SrcBottom;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // An empty rectangle is rejected before any edge moves, so a zero-width blit never reaches the
  // destination tests.
  if (right - left < 1 || bottom - top < 1) return false;
  if (left > SrcWidth || top > SrcHeight || right < 0 || bottom < 0) return false;
  // Example: SrcLeft -3 with X 10 gives left 0 and x 13, so source column 0 still lands where it
  // would have without clipping.
  if (left < 0) {
    x -= left;
    left = 0;
  }
  if (top < 0) {
    y -= top;
    top = 0;
  }
  right = std::min<int64_t>(right, SrcWidth);
  bottom = std::min<int64_t>(bottom, SrcHeight);
  if (x > DstWidth || y > DstHeight || x + (right - left) < 0 || y + (bottom - top) < 0) return false;
  // A negative position is taken from the source instead: x -5 moves left on by 5 columns.
  if (x < 0) {
    left -= x;
    x = 0;
  }
  if (y < 0) {
    top -= y;
    y = 0;
  }
  // The overhang is cut from the far edge: x 90 and width 20 in a destination 100 wide cut right
  // by 10.
  if (x + (right - left) > DstWidth) right -= x + (right - left) - DstWidth;
  if (y + (bottom - top) > DstHeight) bottom -= y + (bottom - top) - DstHeight;
  if (right - left < 1 || bottom - top < 1) return false;
  // By now every value lies within the source or destination sizes, so the casts back to 32 bits
  // are exact.
  Rect = {int32_t(x), int32_t(y), int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
  return true;
}

bool ClipRectToImage(TClipRect& Rect, int32_t Width, int32_t Height) {
  int64_t left = Rect.Left, top = Rect.Top, right = Rect.Right, bottom = Rect.Bottom;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left < 1 || bottom - top < 1) return false;
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, Width);
  bottom = std::min<int64_t>(bottom, Height);
  // After the clamps, these tests catch rectangles wholly outside the image. The width test below
  // catches the rest, such as left equal to Width.
  if (left > Width || top > Height || right < 0 || bottom < 0) return false;
  if (right - left < 1 || bottom - top < 1) return false;
  Rect = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
  return true;
}

}  // namespace kiv
