/*
 * Runs the blend kernels over clipped rectangles. WalkRows merges a rectangle's rows with the row
 * band into a first row, an end and a step. BlendImageRect clips the blit against both images,
 * then either moves words directly for a plain copy or runs one chosen row kernel per visited row.
 * BlendColorRect does the same with a colour kernel.
 */
#include "graphics/drawing/ARGB8888Draw.h"

#include <algorithm>
#include <cstring>

#include "graphics/image/ARGB8888Blend.h"

namespace kiv {

TRowWalk WalkRows(int32_t Top, int32_t Bottom, int32_t ClipTop, int32_t ClipBottom) {
  TRowWalk walk{std::max(Top, ClipTop), std::min(Bottom, ClipBottom), 1};
  if (InterlaceDrawing) {
    // Under interlacing, a first row that RowIsDrawn rejects moves the start down by one, so
    // stepping by two stays on drawn rows; an empty walk is left as it is.
    if (walk.First < walk.End && !RowIsDrawn(walk.First)) ++walk.First;
    walk.Step = 2;
  }
  return walk;
}

void BlendImageRect(TARGB8888& Dest, const TARGB8888& Source, int32_t X, int32_t Y, int32_t SrcLeft,
                    int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, uint32_t Mul, uint32_t Add,
                    uint8_t Mode, int32_t ClipTop, int32_t ClipBottom) {
  if (Source.Empty() || Dest.Empty()) return;
  TBlitRect r{X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom};
  if (!ClipBlitRect(r, Source.Width(), Source.Height(), Dest.Width(), Dest.Height())) return;
  const TRowWalk rows = WalkRows(r.Y, r.Y + r.Height(), ClipTop, ClipBottom);
  if (rows.First >= rows.End) return;
  const int32_t width = r.Width();
  // With the alpha byte gone, only the colour decides whether the add is zero and the words can
  // simply be copied.
  Add &= 0xFFFFFF;
  if (Mode == bmCopy && Mul == NoMultiply && Add == 0) {
    const size_t rowBytes = size_t(width) * sizeof(uint32_t);
    // Only when the rectangle spans the full width of both images are its rows adjacent in memory,
    // so one move covers them all.
    if (rows.Step == 1 && width == Source.Width() && width == Dest.Width()) {
      // Whole rows of both images: one block move.
      std::memmove(Dest.ScanLine(rows.First), Source.ScanLine(r.SrcTop + (rows.First - r.Y)),
                   rowBytes * size_t(rows.End - rows.First));
      return;
    }
    for (int32_t y = rows.First; y < rows.End; y += rows.Step) {
      // The source row keeps the same offset from SrcTop as the destination row has from Y: with Y
      // 10, SrcTop 4 and y 12, source row 6 is copied.
      std::memmove(Dest.ScanLine(y) + r.X, Source.ScanLine(r.SrcTop + (y - r.Y)) + r.SrcLeft, rowBytes);
    }
    return;
  }
  const TImageRowKernel kernel = SelectImageRowKernel(SelectBlendKernel(Mode), SelectTintKernel(Mul, Add));
  for (int32_t y = rows.First; y < rows.End; y += rows.Step) {
    kernel(Dest.ScanLine(y) + r.X, Source.ScanLine(r.SrcTop + (y - r.Y)) + r.SrcLeft, width, Mul, Add);
  }
}

void BlendColorRect(TARGB8888& Dest, uint32_t Color, uint8_t Mode, int32_t Left, int32_t Top, int32_t Right,
                    int32_t Bottom, int32_t ClipTop, int32_t ClipBottom) {
  if (Dest.Empty()) return;
  TClipRect r{Left, Top, Right, Bottom};
  if (!ClipRectToImage(r, Dest.Width(), Dest.Height())) return;
  const TRowWalk rows = WalkRows(r.Top, r.Bottom, ClipTop, ClipBottom);
  if (rows.First >= rows.End) return;
  const TColorRowKernel kernel = SelectColorRowKernel(SelectBlendKernel(Mode));
  const int32_t width = r.Right - r.Left;
  // Rows that are full width with step 1 run as one count of width times rows, for example 640 x 3
  // = 1920 pixels.
  if (rows.Step == 1 && width == Dest.Width()) {
    // Whole rows lie end to end: one run (every pixel is blended alone).
    kernel(Dest.ScanLine(rows.First), Color, width * (rows.End - rows.First));
    return;
  }
  for (int32_t y = rows.First; y < rows.End; y += rows.Step) kernel(Dest.ScanLine(y) + r.Left, Color, width);
}

}  // namespace kiv
