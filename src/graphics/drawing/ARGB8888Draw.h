// The pixel loops that run the blend kernels over rectangles: an image's
// source rectangle blitted into another image, and a solid colour over a
// rectangle. Both clip, keep to the row band and follow interlaced drawing;
// the drawing routines of the image build on them.
#pragma once
#include <cstdint>

#include "graphics/image/ARGB8888Clip.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

// The destination rows a loop visits: Top..Bottom-1 within the band
// ClipTop..ClipBottom-1, every second row under interlaced drawing.
struct TRowWalk {
  int32_t First;
  int32_t End;
  int32_t Step;
};
TRowWalk WalkRows(int32_t Top, int32_t Bottom, int32_t ClipTop, int32_t ClipBottom);

// Draws Source's rectangle SrcLeft..SrcRight-1 by SrcTop..SrcBottom-1 into
// Dest with its top-left corner at X, Y, writing only rows ClipTop <=
// y < ClipBottom. Mul is the multiply word (NoMultiply for none) and Add the
// add colour, whose alpha byte is cleared here. The mode is used as given (the
// callers make their substitutions first): exactly mode 1 with no multiply and
// no add copies the words unchanged; any other draw runs both stages with the
// transparent-pair skip. Nothing happens for an empty source or destination.
void BlendImageRect(TARGB8888& Dest, const TARGB8888& Source, int32_t X, int32_t Y, int32_t SrcLeft,
                    int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, uint32_t Mul, uint32_t Add,
                    uint8_t Mode, int32_t ClipTop = DefaultClipTop, int32_t ClipBottom = DefaultClipBottom);

// Blends Color over Dest's rectangle Left..Right-1 by Top..Bottom-1 in the
// mode (the blend stage alone, every pixel), writing only rows ClipTop <=
// y < ClipBottom. A copying mode writes the colour word itself.
void BlendColorRect(TARGB8888& Dest, uint32_t Color, uint8_t Mode, int32_t Left, int32_t Top, int32_t Right,
                    int32_t Bottom, int32_t ClipTop = DefaultClipTop, int32_t ClipBottom = DefaultClipBottom);

}  // namespace kiv
