// Rectangle drawing of the image: blits, colour fills, solid-colour quads, the
// colour blend over a rectangle, the alpha operations, scrolling and pixel
// reads. The pixel loops and kernels are those of ARGB8888Draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "graphics/drawing/ARGB8888Draw.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

namespace {

// Draws into and edits this image by rectangles and solid quads: integer and float blits through
// BlendImageRect, colour fills through BlendColorRect, quads scan-converted into the span table,
// per-row colour blends, alpha writes, scrolling and pixel reads. Float entry points first check
// that every coordinate is finite and round it with RoundPos, returning early otherwise. FillQuad
// hands axis-aligned quads, and quads holding every image corner, to FillRectEx; other quads need
// InitSpans before the edge walk fills the spans. SetAlphaRect keeps alphaInUse_ in step with the
// alpha it writes.
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// False as soon as one value is NaN or infinite; an empty list gives true.
bool AllFinite(std::initializer_list<float> Values) {
  for (float v : Values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The colour of the colour fills: the add colour saturated into the colour's
// channels, the opacity as alpha.
uint32_t FillColorOf(uint32_t Color, uint32_t AddColor, uint8_t Opacity) {
  // The colour's own alpha byte is replaced by Opacity, so Opacity 0 gives a transparent fill
  // whatever Color held.
  return (AddColorSaturated(Color, AddColor) & 0xFFFFFF) | uint32_t(Opacity) << 24;
}

}  // namespace

void TARGB8888::BlendRectTo(TARGB8888* Dest, uint32_t AddColor, float X, float Y, float SrcLeft, float SrcTop,
                            float SrcRight, float SrcBottom, uint32_t MulColor, uint8_t Opacity, uint8_t Mode,
                            int32_t ClipTop, int32_t ClipBottom) const {
  if (Empty() || !Dest || Opacity == 0) return;
  if (!AllFinite({X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom})) return;
  // Opacity rides in the top byte of the multiply colour, above MulColor's RGB; the add colour
  // keeps only its RGB.
  const uint32_t mul = (MulColor & 0xFFFFFF) | uint32_t(Opacity) << 24;
  BlendImageRect(*Dest, *this, RoundPos(X), RoundPos(Y), RoundPos(SrcLeft), RoundPos(SrcTop),
                 RoundPos(SrcRight), RoundPos(SrcBottom), mul, AddColor & 0xFFFFFF,
                 SubstituteImageMode(Mode, HasAlpha(), Opacity), ClipTop, ClipBottom);
}

void TARGB8888::DrawRectTo(TARGB8888* Dest, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop,
                           int32_t SrcRight, int32_t SrcBottom) const {
  if (Empty() || !Dest) return;
  // Every row of the destination, however tall it is.
  BlendImageRect(*Dest, *this, X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom, NoMultiply, 0, bmCopy, 0,
                 Dest->Height());
}

void TARGB8888::FillRectEx(uint32_t Color, uint8_t Mode, float Left, float Top, float Right, float Bottom,
                           int32_t ClipTop, int32_t ClipBottom) {
  if (Empty()) return;
  // In every mode but copy a colour with alpha 0 changes nothing, so the fill is skipped; copy
  // still writes the transparent colour.
  if (Mode != bmCopy && (Color >> 24) == 0) return;
  if (!AllFinite({Left, Top, Right, Bottom})) return;
  BlendColorRect(*this, Color, SubstituteFillMode(Mode, Color), RoundPos(Left), RoundPos(Top),
                 RoundPos(Right), RoundPos(Bottom), ClipTop, ClipBottom);
}

void TARGB8888::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint32_t Color) {
  if (Empty()) return;
  // Copy mode over all rows, so Color, alpha included, replaces the pixels as given.
  BlendColorRect(*this, Color, bmCopy, Left, Top, Right, Bottom, 0, Height());
}

void TARGB8888::FillRectColor(uint32_t AddColor, uint32_t Color, float Left, float Top, float Right,
                              float Bottom, uint8_t Opacity, uint8_t Mode, int32_t ClipTop,
                              int32_t ClipBottom) {
  // Opacity replaces Color's alpha before FillRectEx's transparency check sees it.
  FillRectEx(FillColorOf(Color, AddColor, Opacity), Mode, Left, Top, Right, Bottom, ClipTop, ClipBottom);
}

namespace {

// Whether the point lies inside the quad of the corners or on an edge: on the
// inner side of every edge taken 0-3, 3-2, 2-1, 1-0.
bool QuadContains(const int64_t (&X)[4], const int64_t (&Y)[4], int64_t Px, int64_t Py) {
  static constexpr int Order[5] = {0, 3, 2, 1, 0};
  for (int e = 0; e < 4; ++e) {
    const int a = Order[e], b = Order[e + 1];
    const int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
    // A positive cross product of edge and point puts the point outside; zero, on the edge's line,
    // counts as inside. Square (0,0),(10,0),(10,10),(0,10), edge 0 to 3: point (5,5) gives -50,
    // inside; (-1,5) gives 10, outside.
    if (dx * (Py - Y[a]) - dy * (Px - X[a]) > 0) return false;
  }
  return true;
}

}  // namespace

void TARGB8888::FillQuad(const TQuad& Quad, uint32_t AddColor, uint32_t Color, uint8_t Opacity, uint8_t Mode,
                         int32_t ClipTop, int32_t ClipBottom) {
  if (Empty()) return;
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(Quad.X[i]) || !std::isfinite(Quad.Y[i]) ||
        std::fabs(Quad.X[i]) > QuadCoordinateLimit || std::fabs(Quad.Y[i]) > QuadCoordinateLimit)
      return;
  }
  const uint32_t color = FillColorOf(Color, AddColor, Opacity);
  // A transparent colour blends to nothing visible in every mode but copy,
  // however the quad lies: the same rule as the rectangle fill.
  if (Mode != bmCopy && Opacity == 0) return;
  // An opaque colour in alpha mode is drawn as a plain copy.
  if (Mode == bmAlpha && Opacity == 255) Mode = bmCopy;

  // Truncated corners serve only the shape tests below; the edge walk rounds with RoundPos.
  int64_t x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = int64_t(Quad.X[i]);
    y[i] = int64_t(Quad.Y[i]);
  }
  // Axis-aligned corners go to the rectangle fill with their float coordinates.
  if (y[0] == y[1] && y[3] == y[2] && x[0] == x[3] && x[1] == x[2]) {
    FillRectEx(color, Mode, Quad.X[0], Quad.Y[0], Quad.X[2], Quad.Y[2], ClipTop, ClipBottom);
    return;
  }
  const int64_t w = Width() - 1, h = Height() - 1;
  // With all four image corners inside, one full-image fill replaces the scan.
  if (QuadContains(x, y, 0, 0) && QuadContains(x, y, w, 0) && QuadContains(x, y, w, h) &&
      QuadContains(x, y, 0, h)) {
    FillRectEx(color, Mode, 0, 0, float(Width()), float(Height()), ClipTop, ClipBottom);
    return;
  }

  // Scan conversion: each edge widens the spans of the rows it crosses.
  InitSpans(ClipTop, ClipBottom);
  std::vector<TSpanRecord>& spans = Spans();
  const int64_t height = Height();
  int64_t top = Max32, bottom = Min32;
  for (int e = 0; e < 4; ++e) {
    const int a = e, b = (e + 1) & 3;
    // Top and bottom take both ends of every edge, flat ones included.
    const int64_t ya = RoundPos(Quad.Y[a]), yb = RoundPos(Quad.Y[b]);
    top = std::min({top, ya, yb});
    bottom = std::max({bottom, ya, yb});
    // A flat edge widens its one row to both endpoints.
    if (ya == yb) {
      if (ya >= 0 && ya < height) {
        TSpanRecord& s = spans[size_t(ya)];
        s.XLeft = std::min({s.XLeft, Quad.X[a], Quad.X[b]});
        s.XRight = std::max({s.XRight, Quad.X[a], Quad.X[b]});
      }
      continue;
    }
    const int upper = ya < yb ? a : b, lower = ya < yb ? b : a;
    const int64_t yu = std::min(ya, yb), yl = std::max(ya, yb);
    const float xu = Quad.X[upper], xl = Quad.X[lower];
    // An edge one row tall gets step 0, so both rows take xu. yu 10, yl 14, xu 0, xl 8 gives step
    // 2 and x 0, 2, 4, 6, 8 on rows 10 to 14.
    const float step = yl - yu > 1 ? (xl - xu) / float(yl - yu) : 0.0f;
    int64_t row = yu;
    float xPos = xu;
    const int64_t start = std::max<int64_t>(ClipTop, 0);
    // Rows above the clip or above 0 are skipped by interpolating x at the first kept row: yu -4,
    // yl 4, xu 0, xl 8, start 0 gives t 0.5 and x 4.
    if (row < start) {
      const float t = float(start - yu) / float(yl - yu);
      xPos = (1.0f - t) * xu + t * xl;
      row = start;
    }
    const int64_t end = std::min({yl, int64_t(ClipBottom) - 1, height - 1});
    for (; row <= end; ++row, xPos += step) {
      TSpanRecord& s = spans[size_t(row)];
      s.XLeft = std::min(s.XLeft, xPos);
      s.XRight = std::max(s.XRight, xPos);
    }
  }
  top = std::max<int64_t>(top, 0);
  bottom = std::min(bottom, height - 1);
  const TColorRowKernel kernel = SelectColorRowKernel(SelectBlendKernel(Mode));
  const int64_t last = std::min<int64_t>(bottom, int64_t(ClipBottom) - 1);
  for (int64_t row = std::max<int64_t>(top, ClipTop); row <= last; ++row) {
    if (!RowIsDrawn(int32_t(row))) continue;
    const TSpanRecord& s = spans[size_t(row)];
    int32_t left = RoundPos(s.XLeft), right = RoundPos(s.XRight);
    // Right is an exclusive end, clamped to Width; a run narrower than one pixel after clamping
    // draws nothing.
    if (right < 0 || left >= Width()) continue;
    left = std::max(left, 0);
    right = std::min(right, Width());
    if (right - left < 1) continue;
    kernel(ScanLine(int32_t(row)) + left, color, right - left);
  }
}

void TARGB8888::ColorBlendRectTo(TARGB8888* Dest, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                 uint32_t Color, uint8_t Mode) const {
  if (Empty() || !Dest || Dest->Empty()) return;
  TClipRect r{Left, Top, Right, Bottom};
  // The rectangle must lie in both images: a smaller destination clips it.
  if (!ClipRectToImage(r, Width(), Height()) || !ClipRectToImage(r, Dest->Width(), Dest->Height())) return;
  // Only an even count of columns is blended; an odd last column is left as it is.
  const int32_t width = (r.Right - r.Left) & ~1;
  if (width < 2) return;
  const TColorRowKernel kernel = SelectColorRowKernel(SelectBlendKernel(SubstituteFillMode(Mode, Color)));
  const TRowWalk rows = WalkRows(r.Top, r.Bottom, Min32, Max32);
  for (int32_t y = rows.First; y < rows.End; y += rows.Step) {
    uint32_t* out = Dest->ScanLine(y) + r.Left;
    // For another destination this image's row is copied first, so the colour blends over this
    // image's pixels rather than Dest's old ones.
    if (Dest != this) std::memcpy(out, ScanLine(y) + r.Left, size_t(width) * sizeof(uint32_t));
    kernel(out, Color, width);
  }
}

void TARGB8888::SetAlphaRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Alpha) {
  if (Empty()) return;
  TClipRect r{Left, Top, Right, Bottom};
  if (!ClipRectToImage(r, Width(), Height())) return;
  // Alpha outside 0..255 means opaque: -1 or 300 both write 255.
  const uint32_t alpha = (Alpha < 0 || Alpha > 255) ? 255u : uint32_t(Alpha);
  // Pairs only: an odd last column is left as it is.
  const int32_t width = (r.Right - r.Left) & ~1;
  if (width >= 2) {
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      uint32_t* row = ScanLine(y) + r.Left;
      for (int32_t x = 0; x < width; ++x) row[x] = (row[x] & 0x00FFFFFF) | alpha << 24;
    }
  }
  if (alpha != 255) {
    // Any alpha below 255 marks the image as using alpha, even for a region of a single pixel.
    alphaInUse_ = 1;
  } else if (alphaInUse_ == 1 && r.Left == 0 && r.Top == 0 && r.Right == Width() && r.Bottom == Height()) {
    // The whole image is opaque now, except perhaps the column the pairs left
    // out: it decides.
    alphaInUse_ = 0;
    if (width != Width()) {
      for (int32_t y = 0; y < Height() && !alphaInUse_; ++y)
        for (int32_t x = width; x < Width(); ++x)
          if ((ScanLine(y)[x] >> 24) != 255) alphaInUse_ = 1;
    }
  }
}

void TARGB8888::SetAlphaFromImage(const TARGB8888* Mask) {
  if (Empty() || !Mask || Mask->Empty()) return;
  const int32_t width = std::min(Width(), Mask->Width());
  const int32_t height = std::min(Height(), Mask->Height());
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = ScanLine(y);
    const uint32_t* mask = Mask->ScanLine(y);
    // Shifting the mask pixel left by 24 keeps only its lowest byte as the new alpha; pixels
    // beyond the smaller image's width or height keep theirs.
    for (int32_t x = 0; x < width; ++x) row[x] = (row[x] & 0x00FFFFFF) | mask[x] << 24;
  }
}

void TARGB8888::Scroll(int32_t DX, int32_t DY, uint32_t FillColor) {
  if (Empty()) return;
  TARGB8888 copy;
  // The copy lets the blit read the pixels as they were before the fill; areas the shifted image
  // no longer covers keep FillColor.
  copy.Assign(this);
  FillRect(0, 0, Width(), Height(), FillColor);
  copy.DrawRectTo(this, DX, DY, 0, 0, copy.Width(), copy.Height());
}

uint32_t TARGB8888::GetPixel(float X, float Y) const {
  if (Empty() || !std::isfinite(X) || !std::isfinite(Y)) return 0;
  const int32_t x = RoundPos(X), y = RoundPos(Y);
  // 0 is the answer both outside the image and for an all-zero pixel inside it.
  if (x < 0 || x >= Width() || y < 0 || y >= Height()) return 0;
  return ScanLine(y)[x];
}

}  // namespace kiv
