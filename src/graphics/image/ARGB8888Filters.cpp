// Whole-image filters: bilinear zoom, box blur, tone tables, saturation,
// colour overlays, and the area-average reduction of thumbnails.
#include "graphics/image/ARGB8888Filters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

// Clamps to 0..255 so out-of-range sums and table values store as the nearest byte.
uint8_t Limit(int64_t Value) {
  return static_cast<uint8_t>(Value < 0 ? 0 : Value > 255 ? 255 : Value);
}

// Limits one axis of the destination to 0..Size and lets the source edges
// follow linearly; false when less than one pixel remains.
bool LimitAxis(int32_t& Lo, int32_t& Hi, int32_t& OtherLo, int32_t& OtherHi, int32_t Size) {
  // The other edges are interpolated in 64 bits from where the clipped edges fall on the old span,
  // with truncating division. Example: Lo -2 and Hi 8 over source 0..100 become Lo 0 and source
  // 20..100. The callers' width checks keep oldHi - oldLo at least 1.
  const int64_t oldLo = Lo, oldHi = Hi, otherLo = OtherLo, otherHi = OtherHi;
  const int64_t newLo = std::max<int64_t>(oldLo, 0), newHi = std::min<int64_t>(oldHi, Size);
  if (newHi - newLo < 1) return false;
  OtherLo = static_cast<int32_t>(((newLo - oldLo) * otherHi + (oldHi - newLo) * otherLo) / (oldHi - oldLo));
  OtherHi = static_cast<int32_t>(((newHi - oldLo) * otherHi + (oldHi - newHi) * otherLo) / (oldHi - oldLo));
  Lo = static_cast<int32_t>(newLo);
  Hi = static_cast<int32_t>(newHi);
  return true;
}

// A + B held within the 32-bit range: far-out zooms stay far out.
int32_t AddHeld(int32_t A, int32_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{A} + B, INT32_MIN, INT32_MAX));
}

}  // namespace

// The destination is clipped first, which moves the source edges in proportion. The source is
// clipped second, which moves the destination edges back.
bool ClipScaledRect(TScaledRect& R, int32_t DestWidth, int32_t DestHeight, int32_t SrcWidth,
                    int32_t SrcHeight) {
  if (R.DestLeft > R.DestRight) std::swap(R.DestLeft, R.DestRight);
  if (R.DestTop > R.DestBottom) std::swap(R.DestTop, R.DestBottom);
  if (R.SrcLeft > R.SrcRight) std::swap(R.SrcLeft, R.SrcRight);
  if (R.SrcTop > R.SrcBottom) std::swap(R.SrcTop, R.SrcBottom);
  // The difference is taken in 64 bits, so edges near the ends of the 32-bit range do not
  // overflow.
  auto wide = [](int32_t A, int32_t B) { return int64_t{B} - A >= 1; };
  if (!wide(R.DestLeft, R.DestRight) || !wide(R.DestTop, R.DestBottom) || !wide(R.SrcLeft, R.SrcRight) ||
      !wide(R.SrcTop, R.SrcBottom))
    return false;
  if (!LimitAxis(R.DestLeft, R.DestRight, R.SrcLeft, R.SrcRight, DestWidth)) return false;
  if (!LimitAxis(R.DestTop, R.DestBottom, R.SrcTop, R.SrcBottom, DestHeight)) return false;
  // The destination clip can narrow the source below one pixel by integer division. This must be
  // caught here, because the next LimitAxis calls divide by the source span.
  if (!wide(R.SrcLeft, R.SrcRight) || !wide(R.SrcTop, R.SrcBottom)) return false;
  if (!LimitAxis(R.SrcLeft, R.SrcRight, R.DestLeft, R.DestRight, SrcWidth)) return false;
  if (!LimitAxis(R.SrcTop, R.SrcBottom, R.DestTop, R.DestBottom, SrcHeight)) return false;
  // The destination edges follow by integer division and may meet: nothing
  // is drawn then (the steps would divide by zero).
  return wide(R.DestLeft, R.DestRight) && wide(R.DestTop, R.DestBottom);
}

namespace filter_kernels {

// Positions are 22.10 fixed point: the column is X >> 10 and the top 7 bits of the fraction become
// fx. For example, X 2560 gives column 2 and fx 64. Each weight pair sums to 127 and each product
// is shifted right by 7.
void ZoomRowScalar(const uint32_t* Row0, const uint32_t* Row1, uint32_t* Out, int32_t Count, int64_t X,
                   int64_t StepX, int32_t SrcWidth, uint32_t Fy) {
  int64_t lastColumn = -1;
  uint32_t p00 = 0, p01 = 0, p10 = 0, p11 = 0;
  for (int32_t j = 0; j < Count; ++j, X += StepX) {
    int64_t c = X >> 10;
    const uint32_t fx = static_cast<uint32_t>(X & 1023) >> 3;
    // The neighbours are fetched again only when the column changes.
    if (c != lastColumn) {
      lastColumn = c;
      int64_t c1 = c + 1;
      // At or past the last column, both neighbours become the last column, so no read passes the
      // end of the row.
      if (c >= SrcWidth - 1) c = c1 = SrcWidth - 1;
      p00 = Row0[c];
      p01 = Row0[c1];
      p10 = Row1[c];
      p11 = Row1[c1];
    }
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      // Each channel is blended across in both rows, then down with Fy, and every step is
      // truncated by the shift.
      const uint32_t top = (((p00 >> shift) & 255) * (127 - fx) + ((p01 >> shift) & 255) * fx) >> 7;
      const uint32_t bottom = (((p10 >> shift) & 255) * (127 - fx) + ((p11 >> shift) & 255) * fx) >> 7;
      result |= ((top * (127 - Fy) + bottom * Fy) >> 7) << shift;
    }
    Out[j] = result;
  }
}

// Results stay as 16-bit channels below 256, so the down stage blends them without unpacking bytes
// again.
void ZoomAcrossScalar(const uint32_t* Row, const TZoomColumns& Columns, uint16_t* Out) {
  for (int32_t j = 0; j < Columns.Count(); ++j, Out += 4) {
    const uint32_t left = Row[Columns.Left[j]], right = Row[Columns.Right[j]];
    // Only the high half of the weight pair (fx) is read here. The SSE2 stage multiplies both
    // halves at once.
    const uint32_t fx = Columns.Weights[j] >> 16;
    for (int ch = 0; ch < 4; ++ch)
      Out[ch] = static_cast<uint16_t>(
          (((left >> (8 * ch)) & 255) * (127 - fx) + ((right >> (8 * ch)) & 255) * fx) >> 7);
  }
}

// Each input value is below 256 and the weights sum to 127, so the shifted result always fits a
// byte.
void ZoomDownScalar(const uint16_t* Top, const uint16_t* Bottom, uint32_t* Out, int32_t Count, uint32_t Fy) {
  for (int32_t j = 0; j < Count; ++j, Top += 4, Bottom += 4) {
    uint32_t result = 0;
    for (int ch = 0; ch < 4; ++ch) result |= ((Top[ch] * (127 - Fy) + Bottom[ch] * Fy) >> 7) << (8 * ch);
    Out[j] = result;
  }
}

// A sliding-window box mean. Each column keeps a running sum over 2Ry + 1 rows, updated by adding
// the entering row and subtracting the leaving one. Each output row then slides a sum of 2Rx + 1
// column sums along. Out-of-range rows and columns clamp to the edge, so border pixels are counted
// repeatedly.
void BoxPassScalar(const TARGB8888& Src, TARGB8888& Dst, int32_t Rx, int32_t Ry) {
  const int32_t width = Src.Width(), height = Src.Height();
  // 64-bit sums: a box as large as a big image passes 32 bits.
  const uint64_t area =
      static_cast<uint64_t>(2 * int64_t{Rx} + 1) * static_cast<uint64_t>(2 * int64_t{Ry} + 1);
  auto clampX = [width](int64_t X) { return static_cast<int32_t>(X < 0 ? 0 : X >= width ? width - 1 : X); };
  auto clampY = [height](int64_t Y) {
    return static_cast<int32_t>(Y < 0 ? 0 : Y >= height ? height - 1 : Y);
  };
  // Sums of each column over the current window of rows, four channels.
  std::vector<uint64_t> columns(static_cast<size_t>(width) * 4, 0);
  auto addRow = [&](int32_t Y, bool Add) {
    const uint32_t* row = Src.ScanLine(Y);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      uint64_t* s = &columns[static_cast<size_t>(x) * 4];
      for (int ch = 0; ch < 4; ++ch) {
        if (Add)
          s[ch] += (p >> (8 * ch)) & 255;
        else
          s[ch] -= (p >> (8 * ch)) & 255;
      }
    }
  };
  // The column sums start from rows -Ry..Ry. With Ry 2, rows -2 and -1 clamp to 0, so row 0 is
  // counted three times.
  for (int64_t k = -Ry; k <= Ry; ++k) addRow(clampY(k), true);
  for (int32_t y = 0; y < height; ++y) {
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int64_t k = -Rx; k <= Rx; ++k)
      for (int ch = 0; ch < 4; ++ch) sum[ch] += columns[static_cast<size_t>(clampX(k)) * 4 + ch];
    uint32_t* out = Dst.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      // The integer division truncates: a sum of 1000 over a 3x3 box (area 9) gives 111.
      for (int ch = 0; ch < 4; ++ch) pixel |= static_cast<uint32_t>(sum[ch] / area) << (8 * ch);
      out[x] = pixel;
      // After writing x, the window moves right: column x + Rx + 1 enters and x - Rx leaves. The
      // unsigned difference may wrap, but the running sum still comes out exact.
      const size_t enter = static_cast<size_t>(clampX(int64_t{x} + Rx + 1)) * 4;
      const size_t leave = static_cast<size_t>(clampX(int64_t{x} - Rx)) * 4;
      for (int ch = 0; ch < 4; ++ch) sum[ch] += columns[enter + ch] - columns[leave + ch];
    }
    // The column sums move down only when another output row follows.
    if (y + 1 < height) {
      addRow(clampY(int64_t{y} + Ry + 1), true);
      addRow(clampY(int64_t{y} - Ry), false);
    }
  }
}

}  // namespace filter_kernels

// Computes the two source columns and the packed weights for each output column once, so every
// destination row reuses them. The column arithmetic matches ZoomRowScalar. In the SSE2 madd, the
// low half (127 - fx) multiplies the left byte and the high half (fx) multiplies the right byte.
TZoomColumns ZoomColumnsOf(int32_t Count, int64_t X, int64_t StepX, int32_t SrcWidth) {
  TZoomColumns columns;
  columns.Left.resize(static_cast<size_t>(Count));
  columns.Right.resize(static_cast<size_t>(Count));
  columns.Weights.resize(static_cast<size_t>(Count));
  for (int32_t j = 0; j < Count; ++j, X += StepX) {
    int64_t c = X >> 10, c1 = c + 1;
    if (c >= SrcWidth - 1) c = c1 = SrcWidth - 1;
    const uint32_t fx = static_cast<uint32_t>(X & 1023) >> 3;
    columns.Left[static_cast<size_t>(j)] = static_cast<int32_t>(c);
    columns.Right[static_cast<size_t>(j)] = static_cast<int32_t>(c1);
    columns.Weights[static_cast<size_t>(j)] = fx << 16 | (127 - fx);
  }
  return columns;
}

// Clips the scaled rectangle and derives 22.10 steps from the two spans. For each destination row,
// it blends two source rows across with the active kernel and then blends that pair down.
void TARGB8888::ZoomRectTo(TARGB8888* Dest, int32_t DestLeft, int32_t DestTop, int32_t DestRight,
                           int32_t DestBottom, int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight,
                           int32_t SrcBottom) const {
  if (Empty() || !Dest || Dest->Empty()) return;
  TScaledRect r{DestLeft, DestTop, DestRight, DestBottom, SrcLeft, SrcTop, SrcRight, SrcBottom};
  if (!ClipScaledRect(r, Dest->Width(), Dest->Height(), Width(), Height())) return;
  const int32_t width = Width(), height = Height();
  // When the clipped destination does not reach within two pixels of this image's edges, the
  // overlap of both images' sizes is first cleared to zero.
  if (r.DestLeft > 1 || r.DestTop > 1 || r.DestRight < width - 2 || r.DestBottom < height - 2) {
    const int32_t w = std::min(width, Dest->Width()), h = std::min(height, Dest->Height());
    for (int32_t y = 0; y < h; ++y) std::memset(Dest->ScanLine(y), 0, static_cast<size_t>(w) * 4);
  }
  // The step is source pixels per destination pixel in 22.10: a source span of 100 drawn over 400
  // gives 256, a quarter pixel.
  const int64_t stepX = (int64_t{r.SrcRight - r.SrcLeft} * 1024) / (r.DestRight - r.DestLeft);
  const int64_t stepY = (int64_t{r.SrcBottom - r.SrcTop} * 1024) / (r.DestBottom - r.DestTop);
  const TZoomColumns columns =
      ZoomColumnsOf(r.DestRight - r.DestLeft, int64_t{r.SrcLeft} * 1024, stepX, width);
  const auto across = ActiveZoomAcross();
  const auto down = ActiveZoomDown();
  // Two source rows blended across, kept while the destination rows below
  // still use them: an enlargement blends each source row across once.
  const size_t rowSize = static_cast<size_t>(columns.Count()) * 4;
  std::vector<uint16_t> blended(rowSize * 2);
  int32_t blendedRow[2] = {-1, -1};
  // Returns a slot that already holds SourceRow. Otherwise it overwrites the slot not holding
  // Keep, the partner row of the current pair, so the two rows needed together never evict each
  // other.
  auto acrossRow = [&](int32_t SourceRow, int32_t Keep) -> const uint16_t* {
    for (int k = 0; k < 2; ++k)
      if (blendedRow[k] == SourceRow) return &blended[rowSize * k];
    const int k = blendedRow[0] == Keep ? 1 : 0;
    across(ScanLine(SourceRow), columns, &blended[rowSize * k]);
    blendedRow[k] = SourceRow;
    return &blended[rowSize * k];
  };
  // Every row of the destination is drawn from its own source rows, however
  // tall the image.
  for (int32_t i = 0; i < r.DestBottom - r.DestTop; ++i) {
    const int64_t y = int64_t{r.SrcTop} * 1024 + i * stepY;
    // The row is capped at the last row, and r1 repeats r0 there, so the bottom edge never reads
    // past the image.
    const int32_t r0 = static_cast<int32_t>(std::min<int64_t>(y >> 10, height - 1));
    const int32_t r1 = r0 >= height - 1 ? r0 : r0 + 1;
    const uint32_t fy = static_cast<uint32_t>(y & 1023) >> 3;
    // Each row keeps its partner, so in an enlargement consecutive destination rows usually find
    // both rows already blended.
    const uint16_t* top = acrossRow(r0, r1);
    const uint16_t* bottom = acrossRow(r1, r0);
    down(top, bottom, Dest->ScanLine(r.DestTop + i) + r.DestLeft, columns.Count(), fy);
  }
}

// Zooms in place about CX, CY. A copy serves as the source, and the destination rectangle is the
// image size times ZoomX and ZoomY, centred on that point.
void TARGB8888::ZoomFilter(int32_t CX, int32_t CY, float ZoomX, float ZoomY) {
  if (Empty()) return;
  TARGB8888 copy;
  copy.Assign(this);
  const int32_t left = AddHeld(RoundPos(-static_cast<float>(Width()) / 2 * ZoomX), CX);
  const int32_t top = AddHeld(RoundPos(-static_cast<float>(Height()) / 2 * ZoomY), CY);
  const int32_t right = AddHeld(left, RoundPos(static_cast<float>(Width()) * ZoomX));
  const int32_t bottom = AddHeld(top, RoundPos(static_cast<float>(Height()) * ZoomY));
  copy.ZoomRectTo(this, left, top, right, bottom, 0, 0, copy.Width(), copy.Height());
}

// Places source point X, Y at the image centre, scaled by ZoomX and ZoomY. Left is where source
// column 0 lands and right is where column Width lands.
void TARGB8888::Zoom2Filter(int32_t X, int32_t Y, float ZoomX, float ZoomY) {
  if (Empty()) return;
  TARGB8888 copy;
  copy.Assign(this);
  const float cx = static_cast<float>(Width() / 2), cy = static_cast<float>(Height() / 2);
  const int32_t left = RoundPos(-static_cast<float>(X) * ZoomX + cx);
  const int32_t top = RoundPos(-static_cast<float>(Y) * ZoomY + cy);
  // The far edges in 64 bits: a point far outside the image (X or Y near
  // the 32-bit ends) keeps the picture far outside instead of wrapping.
  const int32_t right = RoundPos(static_cast<float>(int64_t{Width()} - X) * ZoomX + cx);
  const int32_t bottom = RoundPos(static_cast<float>(int64_t{Height()} - Y) * ZoomY + cy);
  copy.ZoomRectTo(this, left, top, right, bottom, 0, 0, copy.Width(), copy.Height());
}

void TARGB8888::StretchFilter(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // Empty or reversed windows are rejected before the copy is made. Otherwise the window
  // Left..Right by Top..Bottom is stretched over the whole image.
  if (Empty() || Left >= Right || Bottom <= Top) return;
  TARGB8888 copy;
  copy.Assign(this);
  copy.ZoomRectTo(this, 0, 0, Width(), Height(), Left, Top, Right, Bottom);
}

void TARGB8888::MirrorFilter(bool Horizontal, bool Vertical) {
  if (Empty()) return;
  // Reading from a copy matters because a vertically mirrored row would otherwise be overwritten
  // before it is read.
  TARGB8888 copy;
  copy.Assign(this);
  const int32_t width = Width(), height = Height();
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* in = copy.ScanLine(Vertical ? height - 1 - y : y);
    uint32_t* out = ScanLine(y);
    if (Horizontal)
      std::reverse_copy(in, in + width, out);
    else
      std::copy(in, in + width, out);
  }
}

void TARGB8888::BlurFilter(int32_t SizeX, int32_t SizeY) {
  if (Empty()) return;
  int32_t rx = SizeX / 2, ry = SizeY / 2;
  // Once either radius is at least 1, the other is raised to 1, so SizeX 5 with SizeY 0 still
  // averages 3 rows.
  if (rx < 1 && ry < 1) return;
  // A radius beyond the image is held at the image's size: the box then
  // covers the whole row or column with its edges repeated.
  rx = std::clamp(rx, 1, Width());
  ry = std::clamp(ry, 1, Height());
  TARGB8888 temp;
  temp.SetSize(Width(), Height());
  // The kernel is picked by the clamped radii, since the SSE2 pass needs channel sums within 31
  // bits. The second pass runs from temp back into the image.
  const auto pass = ActiveBoxPass(rx, ry);
  pass(*this, temp, rx, ry);
  pass(temp, *this, rx, ry);
}

void TARGB8888::ApplyToneTable(const uint8_t* Table) {
  ApplyChannelTables(Table, Table, Table);
}

void TARGB8888::ApplyChannelTables(const uint8_t* RedTable, const uint8_t* GreenTable,
                                   const uint8_t* BlueTable) {
  // Alpha is kept, and each colour byte is looked up in its own table.
  if (Empty() || !RedTable || !GreenTable || !BlueTable) return;
  for (int32_t y = 0; y < Height(); ++y) {
    uint32_t* row = ScanLine(y);
    for (int32_t x = 0; x < Width(); ++x) {
      const uint32_t p = row[x];
      row[x] = (p & 0xFF000000u) | uint32_t{RedTable[(p >> 16) & 255]} << 16 |
               uint32_t{GreenTable[(p >> 8) & 255]} << 8 | BlueTable[p & 255];
    }
  }
}

// Builds a byte table for the line through (InLow, OutLow) and (InHigh, OutHigh), clamped to
// 0..255, and applies it to the colour channels. Example: 0,0 to 127,255 has slope about 2.008, so
// 100 maps to about 201.
void TARGB8888::ToneLineFilter(int32_t InLow, int32_t OutLow, int32_t InHigh, int32_t OutHigh) {
  uint8_t table[256];
  if (OutLow == OutHigh) {
    std::memset(table, Limit(OutLow), sizeof table);
  } else if (InLow == InHigh) {
    // A threshold; one outside 0..255 makes the table all black or all white.
    for (int i = 0; i < 256; ++i) table[i] = i < InLow ? 0 : 255;
  } else {
    // The differences in 64 bits: levels far apart must not wrap.
    const float slope =
        static_cast<float>(int64_t{OutHigh} - OutLow) / static_cast<float>(int64_t{InHigh} - InLow);
    const float offset = static_cast<float>(OutLow) - static_cast<float>(InLow) * slope;
    for (int i = 0; i < 256; ++i) table[i] = Limit(RoundPos(static_cast<float>(i) * slope + offset));
  }
  ApplyToneTable(table);
}

// Stretches Low..High over 0..255, in whichever order they come.
void TARGB8888::RangeFilter(int32_t Low, int32_t High) {
  ToneLineFilter(std::min(Low, High), 0, std::max(Low, High), 255);
}

// Positive contrast narrows the input range, which steepens the line. Negative contrast narrows
// the output range. Brightness then lifts both output ends by Brightness x 100. Example: Contrast
// 0.5 maps inputs of roughly 63.5 and 191.5, before rounding, to 0 and 255.
void TARGB8888::BrightFilter(float Brightness, float Contrast) {
  int32_t inLow = 0, outLow = 0, inHigh = 255, outHigh = 255;
  if (Contrast > 0) {
    inLow = RoundPos(127 * Contrast);
    inHigh = RoundPos(255 - 127 * Contrast);
  } else if (Contrast < 0) {
    outLow = RoundPos(-127 * Contrast);
    outHigh = RoundPos(255 + 127 * Contrast);
  }
  const int32_t lift = RoundPos(Brightness * 100);
  // The lift is added in 64 bits and held to the 32-bit range so that it cannot wrap.
  outLow = static_cast<int32_t>(std::clamp<int64_t>(int64_t{outLow} + lift, INT32_MIN, INT32_MAX));
  outHigh = static_cast<int32_t>(std::clamp<int64_t>(int64_t{outHigh} + lift, INT32_MIN, INT32_MAX));
  ToneLineFilter(inLow, outLow, inHigh, outHigh);
}

// Maps i to 255 x (i / 255)^(1 / Gamma). Gamma 2 maps 64 to about 128.
void TARGB8888::GammaFilter(float Gamma) {
  uint8_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = Limit(RoundPos(static_cast<float>(std::pow(i / 255.0, 1.0 / Gamma) * 255.0)));
  ApplyToneTable(table);
}

void TARGB8888::ChromaFilter(float Amount) {
  if (Empty()) return;
  // Each channel becomes (own x w + other two x k) >> 8, with weights summing to 255. Amount 1
  // gives k -85 and w 425, so grey 100,100,100 becomes 99 in each channel and stays grey, while
  // colours spread apart.
  const int64_t k = RoundPos(-Amount * 85);
  const int64_t w = 255 - 2 * k;
  for (int32_t y = 0; y < Height(); ++y) {
    uint32_t* row = ScanLine(y);
    for (int32_t x = 0; x < Width(); ++x) {
      const uint32_t p = row[x];
      const int64_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      // More saturation can push a sum below 0: such a channel is held at 0.
      const uint32_t r2 = Limit((r * w + (g + b) * k) >> 8);
      const uint32_t g2 = Limit((g * w + (r + b) * k) >> 8);
      const uint32_t b2 = Limit((b * w + (r + g) * k) >> 8);
      row[x] = (p & 0xFF000000u) | r2 << 16 | g2 << 8 | b2;
    }
  }
}

// Modes 2 to 7 each precompute a table per colour channel, and any other mode does nothing. p is
// the colour scaled by its alpha a. m is the colour faded toward white by 255 - a. For example, c
// 255 with a 128 gives p 128.
void TARGB8888::ColorFilter(uint32_t Color, uint8_t Mode) {
  if (Empty() || Mode < 2 || Mode > 7) return;
  const uint32_t a = Color >> 24;
  uint8_t tables[3][256];
  for (int t = 0; t < 3; ++t) {
    const uint32_t c = (Color >> (16 - 8 * t)) & 255;
    const uint32_t p = c * a / 255;
    const uint32_t m = (255 * (255 - a) + c * a) / 255;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = 0;
      switch (Mode) {
        case 2:
          // Mixes i toward c by a: i 0, c 255, a 255 gives 65025 >> 8 = 254.
          v = (i * (255 - a) + c * a) >> 8;
          break;
        case 3:
          // Screen with p: p + i - i x p / 255 never exceeds 255.
          v = p + i - (i * p) / 255;
          break;
        case 4:
          v = (i * m) >> 8;
          break;
        case 5:
          v = i > p ? i - p : p - i;
          break;
        case 6:
          v = std::max(i, p);
          break;
        case 7:
          v = std::min(i, p);
          break;
      }
      tables[t][i] = static_cast<uint8_t>(v);
    }
  }
  ApplyChannelTables(tables[0], tables[1], tables[2]);
}

// Area-average reduction: each destination pixel sums a bw x bh block of source pixels from its
// scaled position. The block size is the integer ratio of the spans.
void TARGB8888::ShrinkTo(TARGB8888* Dest, int32_t DestLeft, int32_t DestTop, int32_t DestRight,
                         int32_t DestBottom, int32_t SrcLeft, int32_t SrcTop, int32_t SrcRight,
                         int32_t SrcBottom) const {
  if (Empty() || !Dest || Dest->Empty()) return;
  TScaledRect r{DestLeft, DestTop, DestRight, DestBottom, SrcLeft, SrcTop, SrcRight, SrcBottom};
  if (!ClipScaledRect(r, Dest->Width(), Dest->Height(), Width(), Height())) return;
  const int32_t dw = r.DestRight - r.DestLeft, dh = r.DestBottom - r.DestTop;
  const int32_t sw = r.SrcRight - r.SrcLeft, sh = r.SrcBottom - r.SrcTop;
  // Only reductions are handled, so an enlargement on either axis draws nothing.
  if (dw > sw || dh > sh) return;
  const int32_t bw = sw / dw, bh = sh / dh;
  const int64_t stepX = (int64_t{sw} * 1024) / dw, stepY = (int64_t{sh} * 1024) / dh;
  // q is 4096 divided by the block area, so sum x q / 4096 is a fixed-point mean. A 3x3 block
  // gives q 455, and a sum of 900 yields 99.
  const uint64_t q = 4096 / (uint64_t{static_cast<uint32_t>(bw)} * static_cast<uint32_t>(bh));
  for (int32_t i = 0; i < dh; ++i) {
    const int32_t top = r.SrcTop + static_cast<int32_t>(i * stepY / 1024);
    uint32_t* out = Dest->ScanLine(r.DestTop + i) + r.DestLeft;
    for (int32_t j = 0; j < dw; ++j) {
      const int32_t left = r.SrcLeft + static_cast<int32_t>(j * stepX / 1024);
      uint64_t sum[4] = {0, 0, 0, 0};
      // Blocks are cut at the image edge, while q still divides by the full block area.
      for (int32_t y = top; y < std::min(top + bh, Height()); ++y) {
        const uint32_t* in = ScanLine(y);
        for (int32_t x = left; x < std::min(left + bw, Width()); ++x)
          for (int ch = 0; ch < 4; ++ch) sum[ch] += (in[x] >> (8 * ch)) & 255;
      }
      uint32_t result = 0;
      for (int ch = 0; ch < 4; ++ch)
        result |= static_cast<uint32_t>(std::min<uint64_t>(sum[ch] * q / 4096, 255)) << (8 * ch);
      out[j] = result;
    }
  }
}

}  // namespace kiv
