// Images drawn on quads: one image on four corners (moved, scaled, rotated,
// mirrored or sheared), the stretched blit that axis-aligned quads take, and
// two images combined per pixel on one quad (cross-fade, rule, mask). Quads
// are scan-converted into the destination's span table and each row is
// sampled with the nearest source pixel at 20.12 fixed-point positions
// stepped linearly along the row (affine, not perspective-corrected); the
// sampled run then goes through the colour and blend stages.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/drawing/ARGB8888Draw.h"
#include "graphics/drawing/ARGB8888DrawKernels.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

namespace {

constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();

// 20.12 positions address at most 2^19 - 1 pixels along either axis.
constexpr int32_t MaxSampledSize = (1 << 19) - 1;

bool InRange(float V) {
  return std::isfinite(V) && std::fabs(V) <= QuadCoordinateLimit;
}

bool UsableQuad(const TQuad& Q, bool SecondImage) {
  for (int i = 0; i < 4; ++i) {
    if (!InRange(Q.X[i]) || !InRange(Q.Y[i])) return false;
    if (!std::isfinite(Q.U1[i]) || !std::isfinite(Q.V1[i])) return false;
    if (SecondImage && (!std::isfinite(Q.U2[i]) || !std::isfinite(Q.V2[i]))) return false;
  }
  return true;
}

bool Sampleable(const TARGB8888& Image) {
  return !Image.Empty() && Image.Width() <= MaxSampledSize && Image.Height() <= MaxSampledSize;
}

// One source image as the fill loops see it.
struct TSource {
  const TARGB8888* Image;
  TSampleRowKernel Sample;
  int64_t ULimit;  // Width x 4096
  int64_t VLimit;  // Height x 4096
};

TSource SourceOf(const TARGB8888& Image) {
  // The vector kernels address pixels with 32-bit offsets.
  const bool small = int64_t(Image.Width()) * Image.Height() <= Max32;
  return {&Image, small ? ActiveDrawKernels().Sample : ScalarDrawKernelSet().Sample,
          int64_t(Image.Width()) * 4096, int64_t(Image.Height()) * 4096};
}

// The quad as the fill loops take it. Values[k][i] of corner i: 0 X, then U
// and V of the first image, then of the second.
struct TPrepared {
  float Y[4];
  float Values[5][4];
};

void LimitTexture(float (&U)[4], float (&V)[4], const float (&FromU)[4], const float (&FromV)[4],
                  const TARGB8888& Image) {
  const float maxU = float(Image.Width()) - 0.8f, maxV = float(Image.Height()) - 0.8f;
  for (int i = 0; i < 4; ++i) {
    U[i] = std::min(std::max(FromU[i] + 0.2f, 0.0f), maxU);
    V[i] = std::min(std::max(FromV[i] + 0.2f, 0.0f), maxV);
  }
}

// Moves a corner By pixels along the line towards (X0, Y0), unless it lies
// closer than one pixel to it.
void PullCorner(float& X, float& Y, float X0, float Y0, float By) {
  const float dx = X0 - X, dy = Y0 - Y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d < 1.0f) return;
  X += dx / d * By;
  Y += dy / d * By;
}

TPrepared Prepare(const TQuad& Q, const TARGB8888& First, const TARGB8888* Second) {
  TPrepared p{};
  for (int i = 0; i < 4; ++i) {
    p.Values[0][i] = Q.X[i];
    p.Y[i] = Q.Y[i];
  }
  LimitTexture(p.Values[1], p.Values[2], Q.U1, Q.V1, First);
  if (Second) LimitTexture(p.Values[3], p.Values[4], Q.U2, Q.V2, *Second);
  // Pulled in, so that the right and bottom edges of a whole image do not
  // reach one pixel past it.
  PullCorner(p.Values[0][1], p.Y[1], p.Values[0][0], p.Y[0], 1.0f);
  PullCorner(p.Values[0][3], p.Y[3], p.Values[0][0], p.Y[0], 1.0f);
  PullCorner(p.Values[0][2], p.Y[2], p.Values[0][0], p.Y[0], 1.4142135f);
  return p;
}

void SetLeft(TSpanRecord& S, const float* V) {
  S.XLeft = V[0];
  S.ULeft = V[1];
  S.VLeft = V[2];
  S.U2Left = V[3];
  S.V2Left = V[4];
}

void SetRight(TSpanRecord& S, const float* V) {
  S.XRight = V[0];
  S.URight = V[1];
  S.VRight = V[2];
  S.U2Right = V[3];
  S.V2Right = V[4];
}

// The start and step along one row of one image's positions.
struct TRowSteps {
  int32_t U, V, DU, DV;
};

// How many steps past the first a position may take and stay in 0..Limit-1.
int64_t StepsInside(int64_t Pos, int64_t Step, int64_t Limit) {
  if (Step > 0) return (Limit - 1 - Pos) / Step;
  if (Step < 0) return Pos / -Step;
  return std::numeric_limits<int64_t>::max() / 2;
}

// Walks the quad's edges into Dest's span table and calls Row(y, left, count,
// steps) for every row run inside the band and the images.
template <typename RowFn>
void ScanQuad(TARGB8888& Dest, const TPrepared& P, const TSource* Sources, int SourceCount, int32_t ClipTop,
              int32_t ClipBottom, RowFn&& Row) {
  Dest.InitSpans(ClipTop, ClipBottom);
  std::vector<TSpanRecord>& spans = Dest.Spans();
  const int64_t height = Dest.Height(), width = Dest.Width();
  const int valueCount = 1 + 2 * SourceCount;
  int64_t top = Max32, bottom = Min32;
  for (int e = 0; e < 4; ++e) {
    const int a = e, b = (e + 1) & 3;
    const int64_t ya = int64_t(P.Y[a]), yb = int64_t(P.Y[b]);
    float va[5] = {}, vb[5] = {};
    for (int k = 0; k < valueCount; ++k) {
      va[k] = P.Values[k][a];
      vb[k] = P.Values[k][b];
    }
    if (ya == yb) {
      if (ya >= 0 && ya < height) {
        TSpanRecord& s = spans[size_t(ya)];
        const float* leftEnd = va[0] <= vb[0] ? va : vb;
        const float* rightEnd = va[0] <= vb[0] ? vb : va;
        if (leftEnd[0] < s.XLeft) SetLeft(s, leftEnd);
        if (rightEnd[0] > s.XRight) SetRight(s, rightEnd);
      }
      continue;
    }
    const float* upper = ya < yb ? va : vb;
    const float* lower = ya < yb ? vb : va;
    const int64_t yu = std::min(ya, yb), yl = std::max(ya, yb);
    top = std::min(top, yu);
    bottom = std::max(bottom, yl);
    const int64_t n = yl - yu;
    const float inverse = n > 1 ? 1.0f / float(n) : 0.0f;
    float cur[5] = {}, step[5] = {};
    for (int k = 0; k < valueCount; ++k) {
      cur[k] = upper[k];
      step[k] = (lower[k] - upper[k]) * inverse;
    }
    int64_t row = yu;
    const int64_t start = std::max<int64_t>(ClipTop, 0);
    if (row < start) {
      const float t = float(start - yu) / float(n);
      for (int k = 0; k < valueCount; ++k) cur[k] = (1.0f - t) * upper[k] + t * lower[k];
      row = start;
    }
    const int64_t end = std::min({yl, int64_t(ClipBottom) - 1, height - 1});
    for (; row <= end; ++row) {
      TSpanRecord& s = spans[size_t(row)];
      if (cur[0] < s.XLeft) SetLeft(s, cur);
      if (cur[0] > s.XRight) SetRight(s, cur);
      for (int k = 0; k < valueCount; ++k) cur[k] += step[k];
    }
  }
  top = std::max<int64_t>(top, 0);
  bottom = std::min(bottom, height - 1);
  if (top >= height || bottom < 0) return;

  const int64_t last = std::min<int64_t>(bottom, int64_t(ClipBottom) - 1);
  for (int64_t y = std::max<int64_t>(top, ClipTop); y <= last; ++y) {
    if (!RowIsDrawn(int32_t(y))) continue;
    const TSpanRecord& s = spans[size_t(y)];
    if (!(s.XRight - s.XLeft >= 0.5f)) continue;
    int64_t left = TARGB8888::RoundPos(s.XLeft), right = TARGB8888::RoundPos(s.XRight);
    // A run that starts on the last column still draws it.
    if (right < 0 || left > width - 1) continue;
    const int64_t n = right - left;
    const float inverse = n > 0 ? 1.0f / float(n) : 0.0f;
    const float t = left < 0 ? float(-left) * inverse : 0.0f;
    const float ends[4][2] = {
        {s.ULeft, s.URight}, {s.VLeft, s.VRight}, {s.U2Left, s.U2Right}, {s.V2Left, s.V2Right}};
    TRowSteps steps[2] = {};
    bool inside = true;
    int64_t count = std::min(right, width - 1) - std::max<int64_t>(left, 0) + 1;
    for (int i = 0; i < SourceCount && inside; ++i) {
      int64_t pos[2], delta[2];
      for (int axis = 0; axis < 2; ++axis) {
        const float from = ends[2 * i + axis][0], to = ends[2 * i + axis][1];
        const float startValue = left < 0 ? (1.0f - t) * from + t * to : from;
        const double fixedStart = std::trunc(double(startValue) * 4096.0);
        const int64_t limit = axis == 0 ? Sources[i].ULimit : Sources[i].VLimit;
        // A start outside the image (a negative one too) skips the row.
        if (!(fixedStart >= 0.0 && fixedStart < double(limit))) {
          inside = false;
          break;
        }
        pos[axis] = int64_t(fixedStart);
        delta[axis] = int64_t(std::trunc(double((to - from) * inverse * 4096.0f)));
        // The run ends where the position would leave the image.
        count = std::min(count, StepsInside(pos[axis], delta[axis], limit) + 1);
      }
      if (inside) steps[i] = {int32_t(pos[0]), int32_t(pos[1]), int32_t(delta[0]), int32_t(delta[1])};
    }
    if (!inside || count < 1) continue;
    Row(int32_t(y), int32_t(std::max<int64_t>(left, 0)), int32_t(count), steps);
  }
}

// Sampling buffers, grown to the widest run met and kept.
std::vector<uint32_t>& Buffer(int Index) {
  thread_local std::vector<uint32_t> buffers[3];
  return buffers[Index];
}

uint32_t* BufferFor(int Index, int32_t Count) {
  std::vector<uint32_t>& buffer = Buffer(Index);
  if (buffer.size() < size_t(Count)) buffer.resize(size_t(Count));
  return buffer.data();
}

void SampleRun(const TSource& Source, const TRowSteps& Steps, uint32_t* Out, int32_t Count) {
  Source.Sample(Out, Source.Image->ScanLine(0), Source.Image->Width(), Count, Steps.U, Steps.V, Steps.DU,
                Steps.DV);
}

// A quad with its source positions swapped from the second image's into the
// first's: the one-image fast paths of the two-image quads.
TQuad SecondImageQuad(const TQuad& Q) {
  TQuad q = Q;
  std::memcpy(q.U1, Q.U2, sizeof q.U1);
  std::memcpy(q.V1, Q.V2, sizeof q.V1);
  return q;
}

// Draws two images combined per pixel on the quad; Combine(C, P, Q, Count)
// forms the combined pixels from the two samples.
template <typename CombineFn>
void DrawTwoImageQuad(const TARGB8888& First, TARGB8888& Dest, const TARGB8888& Second, const TQuad& Quad,
                      uint32_t AddColor, uint32_t MulColor, uint8_t Opacity, uint8_t Mode, int32_t ClipTop,
                      int32_t ClipBottom, CombineFn&& Combine) {
  if (!Sampleable(First) || !Sampleable(Second) || Dest.Empty()) return;
  const TPrepared prepared = Prepare(Quad, First, &Second);
  const uint32_t add = AddColor & 0xFFFFFF;
  const uint32_t mul = (MulColor & 0xFFFFFF) | uint32_t(Opacity) << 24;
  const TImageRowKernel kernel = SelectImageRowKernel(SelectBlendKernel(Mode), SelectTintKernel(mul, add));
  const TSource sources[2] = {SourceOf(First), SourceOf(Second)};
  ScanQuad(Dest, prepared, sources, 2, ClipTop, ClipBottom,
           [&](int32_t Y, int32_t Left, int32_t Count, const TRowSteps* Steps) {
             uint32_t* p = BufferFor(0, Count);
             uint32_t* q = BufferFor(1, Count);
             uint32_t* c = BufferFor(2, Count);
             SampleRun(sources[0], Steps[0], p, Count);
             SampleRun(sources[1], Steps[1], q, Count);
             Combine(c, p, q, Count);
             kernel(Dest.ScanLine(Y) + Left, c, Count, mul, add);
           });
}

}  // namespace

void TARGB8888::DrawQuadTo(TARGB8888* Dest, const TQuad& Quad, uint32_t AddColor, uint32_t MulColor,
                           uint8_t Opacity, uint8_t Mode, int32_t ClipTop, int32_t ClipBottom) const {
  if (!Dest || Empty() || Dest->Empty() || !UsableQuad(Quad, false)) return;
  int32_t x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = int32_t(Quad.X[i]);
    y[i] = int32_t(Quad.Y[i]);
  }
  const float* u = Quad.U1;
  const float* v = Quad.V1;
  // Axis-aligned and not mirrored, on screen and in the source alike: a
  // rotated or sheared texture on an upright quad takes the general path.
  if (x[0] < x[2] && y[0] < y[2] && u[0] < u[2] && v[0] < v[2] && y[0] == y[1] && y[3] == y[2] &&
      x[0] == x[3] && x[1] == x[2] && u[0] == u[3] && u[1] == u[2] && v[0] == v[1] && v[3] == v[2]) {
    if (std::trunc(double(u[2]) - double(u[0])) == double(x[2] - x[0]) &&
        std::trunc(double(v[2]) - double(v[0])) == double(y[2] - y[0])) {
      BlendRectTo(Dest, AddColor, float(x[0]), float(y[0]), u[0], v[0], u[2], v[2], MulColor, Opacity, Mode,
                  ClipTop, ClipBottom);
    } else {
      StretchRectTo(Dest, AddColor, float(x[0]), float(y[0]), float(x[2]), float(y[2]), u[0], v[0], u[2],
                    v[2], MulColor, Opacity, Mode, ClipTop, ClipBottom);
    }
    return;
  }
  if (!Sampleable(*this)) return;
  const TPrepared prepared = Prepare(Quad, *this, nullptr);
  const uint32_t add = AddColor & 0xFFFFFF;
  const uint32_t mul = (MulColor & 0xFFFFFF) | uint32_t(Opacity) << 24;
  const uint8_t mode = SubstituteImageMode(Mode, HasAlpha(), Opacity);
  const TImageRowKernel kernel = SelectImageRowKernel(SelectBlendKernel(mode), SelectTintKernel(mul, add));
  const TSource source = SourceOf(*this);
  ScanQuad(*Dest, prepared, &source, 1, ClipTop, ClipBottom,
           [&](int32_t Y, int32_t Left, int32_t Count, const TRowSteps* Steps) {
             uint32_t* sampled = BufferFor(0, Count);
             SampleRun(source, Steps[0], sampled, Count);
             kernel(Dest->ScanLine(Y) + Left, sampled, Count, mul, add);
           });
}

namespace {

// Moves the two edges Lo, Hi of one axis into 0..Max and the other
// rectangle's edges OtherLo, OtherHi with them, linearly.
void LimitEdges(double& Lo, double& Hi, double& OtherLo, double& OtherHi, double Max) {
  const double lo = Lo, hi = Hi, otherLo = OtherLo, otherHi = OtherHi;
  const double newLo = std::clamp(lo, 0.0, Max), newHi = std::clamp(hi, 0.0, Max);
  if (newLo != lo) OtherLo = ((newLo - lo) * otherHi + (hi - newLo) * otherLo) / (hi - lo);
  if (newHi != hi) OtherHi = ((newHi - lo) * otherHi + (hi - newHi) * otherLo) / (hi - lo);
  Lo = newLo;
  Hi = newHi;
}

}  // namespace

void TARGB8888::StretchRectTo(TARGB8888* Dest, uint32_t AddColor, float DestLeft, float DestTop,
                              float DestRight, float DestBottom, float SrcLeft, float SrcTop, float SrcRight,
                              float SrcBottom, uint32_t MulColor, uint8_t Opacity, uint8_t Mode,
                              int32_t ClipTop, int32_t ClipBottom) const {
  if (Empty() || Opacity == 0 || !Dest || Dest->Empty()) return;
  for (float value : {DestLeft, DestTop, DestRight, DestBottom, SrcLeft, SrcTop, SrcRight, SrcBottom})
    if (!std::isfinite(value)) return;
  if (RoundPos((SrcRight - SrcLeft) - (DestRight - DestLeft)) == 0 &&
      RoundPos((SrcBottom - SrcTop) - (DestBottom - DestTop)) == 0) {
    BlendRectTo(Dest, AddColor, DestLeft, DestTop, SrcLeft, SrcTop, SrcRight, SrcBottom, MulColor, Opacity,
                Mode, ClipTop, ClipBottom);
    return;
  }
  if (!Sampleable(*this)) return;
  // Both rectangles clipped in floating point (double: no edge of any finite
  // float overflows).
  double dl = DestLeft, dt = DestTop, dr = DestRight, db = DestBottom;
  double sl = SrcLeft, st = SrcTop, sr = SrcRight, sb = SrcBottom;
  if (dl > dr) std::swap(dl, dr);
  if (dt > db) std::swap(dt, db);
  if (sl > sr) std::swap(sl, sr);
  if (st > sb) std::swap(st, sb);
  auto sizesFail = [&] { return sr - sl < 0.1 || sb - st < 0.1 || dr - dl < 1.0 || db - dt < 1.0; };
  if (sizesFail()) return;
  const double destW = Dest->Width(), destH = Dest->Height(), srcW = Width(), srcH = Height();
  if (dl > destW || dt > destH || dr < 0 || db < 0) return;
  LimitEdges(dl, dr, sl, sr, destW);
  LimitEdges(dt, db, st, sb, destH);
  if (sizesFail()) return;
  if (sl > srcW || st > srcH || sr < 0 || sb < 0) return;
  LimitEdges(sl, sr, dl, dr, srcW);
  LimitEdges(st, sb, dt, db, srcH);

  const double maxU = (srcW - 0.5) - 0.2, maxV = (srcH - 0.5) - 0.2;
  sl = std::clamp(sl + 0.2, 0.0, maxU);
  sr = std::clamp(sr + 0.2, 0.0, maxU);
  st = std::clamp(st + 0.2, 0.0, maxV);
  sb = std::clamp(sb + 0.2, 0.0, maxV);

  const uint32_t add = AddColor & 0xFFFFFF;
  const uint32_t mul = (MulColor & 0xFFFFFF) | uint32_t(Opacity) << 24;
  const uint8_t mode = SubstituteImageMode(Mode, HasAlpha(), Opacity);

  const int32_t left = RoundPos(float(dl)), right = RoundPos(float(dr));
  int32_t top = RoundPos(float(dt)), bottom = RoundPos(float(db));
  int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (w < 1 || h < 1) return;
  // The source range spread over the pixels 0 .. w - 1, both ends met.
  const int64_t uStart = int64_t(std::trunc(sl * 4096.0));
  int64_t vStart = int64_t(std::trunc(st * 4096.0));
  const int64_t du = w == 1 ? 0 : int64_t(std::trunc((sr - sl) / double(w - 1) * 4096.0));
  const int64_t dv = h == 1 ? 0 : int64_t(std::trunc((sb - st) / double(h - 1) * 4096.0));
  if (top < ClipTop) {
    vStart += (int64_t(ClipTop) - top) * dv;
    top = ClipTop;
  }
  bottom = std::min({bottom, ClipBottom, Dest->Height()});
  h = int64_t(bottom) - top;
  const int64_t uLimit = int64_t(Width()) * 4096, vLimit = int64_t(Height()) * 4096;
  if (h < 1 || uStart >= uLimit || vStart >= vLimit) return;
  w = std::min(w, StepsInside(uStart, du, uLimit) + 1);
  h = std::min(h, StepsInside(vStart, dv, vLimit) + 1);

  thread_local std::vector<int32_t> columns;
  if (columns.size() < size_t(w)) columns.resize(size_t(w));
  for (int64_t j = 0; j < w; ++j) columns[size_t(j)] = int32_t((uStart + j * du) >> 12);
  const bool copy = mode == bmCopy && mul == NoMultiply && add == 0;
  const TImageRowKernel kernel = SelectImageRowKernel(SelectBlendKernel(mode), SelectTintKernel(mul, add));
  const TGatherRowKernel gather = ActiveDrawKernels().Gather;
  uint32_t* sampled = BufferFor(0, int32_t(w));
  int64_t sampledRow = -1;
  for (int64_t i = 0; i < h; ++i) {
    const int32_t y = int32_t(top + i);
    if (!RowIsDrawn(y)) continue;
    // Rows that show the same source row share one fetch.
    const int64_t sourceRow = (vStart + i * dv) >> 12;
    if (sourceRow != sampledRow) {
      gather(sampled, ScanLine(int32_t(sourceRow)), Width(), columns.data(), int32_t(w));
      sampledRow = sourceRow;
    }
    uint32_t* out = Dest->ScanLine(y) + left;
    if (copy) {
      std::memcpy(out, sampled, size_t(w) * sizeof(uint32_t));
    } else {
      kernel(out, sampled, int32_t(w), mul, add);
    }
  }
}

void TARGB8888::DrawCrossFadeQuadTo(TARGB8888* Dest, const TARGB8888* Image2, const TQuad& Quad,
                                    uint32_t AddColor, uint32_t MulColor, uint8_t Opacity, uint8_t Factor,
                                    uint8_t Mode, int32_t ClipTop, int32_t ClipBottom) const {
  if (!Dest || !Image2 || Empty() || !UsableQuad(Quad, true)) return;
  if (Factor == 0) return DrawQuadTo(Dest, Quad, AddColor, MulColor, Opacity, Mode, ClipTop, ClipBottom);
  if (Factor == 255)
    return Image2->DrawQuadTo(Dest, SecondImageQuad(Quad), AddColor, MulColor, Opacity, Mode, ClipTop,
                              ClipBottom);
  const int k = (255 - Factor) >> 1;
  DrawTwoImageQuad(*this, *Dest, *Image2, Quad, AddColor, MulColor, Opacity, Mode, ClipTop, ClipBottom,
                   [k](uint32_t* C, const uint32_t* P, const uint32_t* Q, int32_t Count) {
                     for (int32_t j = 0; j < Count; ++j) {
                       uint32_t p = P[j], q = Q[j];
                       // A transparent pixel takes the other's colour, so that
                       // the fade does not pass through its black.
                       if ((q >> 24) == 0) q = p & 0x00FFFFFF;
                       if ((p >> 24) == 0) p = q & 0x00FFFFFF;
                       C[j] = MixPixel(q, p, k);
                     }
                   });
}

void TARGB8888::DrawRuleQuadTo(TARGB8888* Dest, const TARGB8888* Image2, const TQuad& Quad, uint32_t AddColor,
                               uint32_t MulColor, uint8_t Opacity, uint8_t Progress, uint8_t Softness,
                               uint8_t Mode, int32_t ClipTop, int32_t ClipBottom) const {
  if (!Dest || !Image2 || Empty() || !UsableQuad(Quad, true)) return;
  if (Progress == 0) return;
  if (Progress == 255) return DrawQuadTo(Dest, Quad, AddColor, MulColor, Opacity, Mode, ClipTop, ClipBottom);
  // Softness 0..7 sharpens the edge by 2^Softness; any other value by 16.
  const int32_t exponent = Softness <= 7 ? Softness : 4;
  const int32_t c = 256 >> exponent;
  const TRuleWeight weight{(255 - Progress) * (c + 255) / 255 - c, exponent};
  DrawTwoImageQuad(*this, *Dest, *Image2, Quad, AddColor, MulColor, Opacity, Mode, ClipTop, ClipBottom,
                   [weight](uint32_t* C, const uint32_t* P, const uint32_t* Q, int32_t Count) {
                     for (int32_t j = 0; j < Count; ++j) {
                       const uint32_t h = uint32_t(RuleWeightOf(int32_t(Q[j] & 0xFF), weight) >> 1);
                       C[j] = (P[j] & 0x00FFFFFF) | ((P[j] >> 24) * h >> 7) << 24;
                     }
                   });
}

void TARGB8888::DrawMaskQuadTo(TARGB8888* Dest, const TARGB8888* Image2, const TQuad& Quad, uint32_t AddColor,
                               uint32_t MulColor, uint8_t Opacity, uint8_t Factor, uint8_t Mode,
                               int32_t ClipTop, int32_t ClipBottom) const {
  if (!Dest || !Image2 || Empty() || !UsableQuad(Quad, true)) return;
  if (Factor == 0) return DrawQuadTo(Dest, Quad, AddColor, MulColor, Opacity, Mode, ClipTop, ClipBottom);
  const int32_t k = (255 - Factor) >> 1;
  DrawTwoImageQuad(*this, *Dest, *Image2, Quad, AddColor, MulColor, Opacity, Mode, ClipTop, ClipBottom,
                   [k](uint32_t* C, const uint32_t* P, const uint32_t* Q, int32_t Count) {
                     for (int32_t j = 0; j < Count; ++j) {
                       const int32_t alpha = int32_t(P[j] >> 24);
                       const int32_t masked = int32_t(Q[j] & 0xFF) * alpha >> 8;
                       const int32_t a = masked + ((alpha - masked) * k >> 7);
                       C[j] = (P[j] & 0x00FFFFFF) | uint32_t(a) << 24;
                     }
                   });
}

}  // namespace kiv
