// The inner loops of the zoom and blur filters, and the scaled-rectangle
// clipping that zoom and shrink share.
#pragma once
#include <cstdint>
#include <vector>

namespace kiv {

class TARGB8888;

struct TScaledRect {
  int32_t DestLeft, DestTop, DestRight, DestBottom;
  int32_t SrcLeft, SrcTop, SrcRight, SrcBottom;
};

// Normalises both rectangles, limits the destination to DestWidth x
// DestHeight and the source to SrcWidth x SrcHeight, each side's opposite
// edges following linearly; false when nothing is left to draw.
bool ClipScaledRect(TScaledRect& R, int32_t DestWidth, int32_t DestHeight, int32_t SrcWidth,
                    int32_t SrcHeight);

// The zoom in two stages, with the reference's weights and shifts: each
// source row is first blended across into 16-bit channels (once, however
// many destination rows use it), then two such rows are blended down. The
// source columns are the same for every row (StepX >= 0): output pixel j blends columns
// Left[j] and Right[j] with the weight pair Weights[j] = fx << 16 | (127 - fx).
struct TZoomColumns {
  std::vector<int32_t> Left, Right;
  std::vector<uint32_t> Weights;
  int32_t Count() const { return static_cast<int32_t>(Left.size()); }
};
TZoomColumns ZoomColumnsOf(int32_t Count, int64_t X, int64_t StepX, int32_t SrcWidth);
// Out holds four 16-bit channels (blue first) per output pixel.
using TZoomAcrossFn = void (*)(const uint32_t* Row, const TZoomColumns& Columns, uint16_t* Out);
using TZoomDownFn = void (*)(const uint16_t* Top, const uint16_t* Bottom, uint32_t* Out, int32_t Count,
                             uint32_t Fy);
// One pass of the box blur from Src into Dst (same size), radii Rx, Ry >= 1.
using TBoxPassFn = void (*)(const TARGB8888& Src, TARGB8888& Dst, int32_t Rx, int32_t Ry);

namespace filter_kernels {
// The references, written straight from the formulas. One destination row
// of the bilinear zoom: Count pixels from source position X (22.10 fixed
// point) in steps of StepX >= 0, between source rows Row0 and Row1 with the
// 7-bit vertical weight Fy.
void ZoomRowScalar(const uint32_t* Row0, const uint32_t* Row1, uint32_t* Out, int32_t Count, int64_t X,
                   int64_t StepX, int32_t SrcWidth, uint32_t Fy);
void BoxPassScalar(const TARGB8888& Src, TARGB8888& Dst, int32_t Rx, int32_t Ry);
void ZoomAcrossScalar(const uint32_t* Row, const TZoomColumns& Columns, uint16_t* Out);
void ZoomDownScalar(const uint16_t* Top, const uint16_t* Bottom, uint32_t* Out, int32_t Count, uint32_t Fy);
#if defined(__SSE2__)
// Same bytes as the scalar stages, two pixels per register.
void ZoomAcrossSSE2(const uint32_t* Row, const TZoomColumns& Columns, uint16_t* Out);
void ZoomDownSSE2(const uint16_t* Top, const uint16_t* Bottom, uint32_t* Out, int32_t Count, uint32_t Fy);
// Same bytes as the reference, for boxes whose sums fit in 31 bits.
void BoxPassSSE2(const TARGB8888& Src, TARGB8888& Dst, int32_t Rx, int32_t Ry);
#endif
// Whether a box of these radii keeps its channel sums within 31 bits.
inline bool BoxFitsIn31Bits(int32_t Rx, int32_t Ry) {
  return (2 * int64_t{Rx} + 1) * (2 * int64_t{Ry} + 1) * 255 <= 0x7FFFFFFF;
}
}  // namespace filter_kernels

// The loops the filters run with (SSE2 is part of every x86-64 processor).
inline TZoomAcrossFn ActiveZoomAcross() {
#if defined(__SSE2__)
  return filter_kernels::ZoomAcrossSSE2;
#else
  return filter_kernels::ZoomAcrossScalar;
#endif
}
inline TZoomDownFn ActiveZoomDown() {
#if defined(__SSE2__)
  return filter_kernels::ZoomDownSSE2;
#else
  return filter_kernels::ZoomDownScalar;
#endif
}
inline TBoxPassFn ActiveBoxPass(int32_t Rx, int32_t Ry) {
#if defined(__SSE2__)
  if (filter_kernels::BoxFitsIn31Bits(Rx, Ry)) return filter_kernels::BoxPassSSE2;
#endif
  (void)Rx;
  (void)Ry;
  return filter_kernels::BoxPassScalar;
}

}  // namespace kiv
