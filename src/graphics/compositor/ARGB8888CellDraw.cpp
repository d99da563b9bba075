// The frame compositor: queue, depth sort, strip lists and the drawing of
// changed strips, and the presents of the strips drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Bitmap.h"

namespace kiv {

namespace {

constexpr int32_t Rows = TARGB8888CellDraw::StripRows;

// Depths are held where RoundCoord(Z) x 256 + 255 still fits a signed
// 32-bit sort key.
constexpr int32_t MaxSortDepth = 8388607;
constexpr int32_t MinSortDepth = -8388608;

// The background's depth: below every other command's.
constexpr float BackgroundZ = -65537.0f;
// Sort keys above this (depth -65536 and nearer) may be zoomed.
constexpr int64_t ZoomKeyFloor = -65536 * 256;

int32_t HeldToInt32(double V) {
  if (V >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (V <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(V);
}

// Trunc of a float as a 64-bit integer (the float is finite).
int64_t TruncOf(float V) {
  const double t = std::trunc(double(V));
  if (t >= 9.0e18) return int64_t(9.0e18);
  if (t <= -9.0e18) return int64_t(-9.0e18);
  return int64_t(t);
}

bool AllFinite(const float* Values, int Count) {
  for (int i = 0; i < Count; ++i)
    if (!std::isfinite(Values[i])) return false;
  return true;
}

bool AllFinite(const TQuad& Q) {
  // A float is finite unless its exponent bits are all set; the 24 words
  // are tested together, without a branch per value.
  uint32_t words[24];
  std::memcpy(words, &Q, sizeof words);
  uint32_t infinite = 0;
  for (uint32_t w : words) infinite |= uint32_t((w & 0x7F800000u) == 0x7F800000u);
  return infinite == 0;
}

inline int32_t RoundCoordOf(float V) {
  if (!std::isfinite(V)) return 0;
  // The half is added exactly (in double): a float sum would round
  // 0.49999997 up to 1 and odd values from 2^23 up to the next even one.
  // HeldToInt32 truncates towards zero itself, and its limits are whole
  // numbers, so the sum goes to it untruncated.
  if (V >= 0) return HeldToInt32(double(V) + 0.5);
  // Below zero the value is taken from 65536 up, in single precision, so
  // that -0.5 rounds up to 0 like the positive halves.
  const float w = V + 65536.0f;
  if (w >= 0) return HeldToInt32(std::trunc(double(w) + 0.5) - 65536.0);
  return HeldToInt32(std::trunc(double(w) - 0.5) - 65536.0);
}

float Rounded(float V) {
  return float(RoundCoordOf(V));
}

uint8_t Byte(int32_t V) {
  return uint8_t(std::clamp(V, 0, 255));
}

uint32_t SerialOf(const TARGB8888* Image) {
  return Image ? uint32_t(Image->ChangeSerial()) : 0;
}

// A rectangle's corners in the order top-left, top-right, bottom-right,
// bottom-left.
void SetRectCorners(float (&X)[4], float (&Y)[4], float Left, float Top, float Right, float Bottom) {
  X[0] = Left, X[1] = Right, X[2] = Right, X[3] = Left;
  Y[0] = Top, Y[1] = Top, Y[2] = Bottom, Y[3] = Bottom;
}

// 0 invisible, 1 opaque (covers what lies below it), 2 translucent.
int32_t OpacityClass(const TCellDrawCommand& C) {
  if (C.Opacity == 0) return 0;
  if (C.Kind != cdkQuad || C.Opacity != 255) return 2;
  const uint32_t mode = C.Mode & 0x7F;
  const uint32_t add = C.AddColor & 0xFFFFFF;
  if (!C.Image1) {
    const uint32_t color = AddColorSaturated(C.MulColor, C.AddColor) & 0xFFFFFF;
    switch (mode) {
      case bmCopy:
      case bmAlpha:
        return 1;
      case 3:
      case 6:
      case 8:
      case 9:
        return color == 0xFFFFFF ? 1 : 2;
      case 4:
      case 7:
        return color == 0 ? 1 : 2;
      default:
        return 2;
    }
  }
  if (C.Image1->HasAlpha()) return 2;
  bool opaque = false;
  switch (mode) {
    case bmCopy:
    case bmAlpha:
      opaque = true;
      break;
    case 3:
    case 6:
    case 8:
    case 9:
      opaque = add == 0xFFFFFF;
      break;
    case 4:
    case 7:
      opaque = (C.MulColor & 0xFFFFFF) == 0 && add == 0;
      break;
    default:
      break;
  }
  if (!opaque) return 2;
  // Source positions outside the image leave pixels of the quad undrawn.
  const float w = float(C.Image1->Width()), h = float(C.Image1->Height());
  for (int i = 0; i < 4; ++i)
    if (!(C.U1[i] >= 0 && C.U1[i] <= w && C.V1[i] >= 0 && C.V1[i] <= h)) return 2;
  return 1;
}

// Whether the quad holds the point: on the inner side of every edge taken
// 0-3, 3-2, 2-1, 1-0, or on it.
bool QuadHolds(const TCellDrawCommand& C, double Px, double Py) {
  static constexpr int Order[5] = {0, 3, 2, 1, 0};
  for (int e = 0; e < 4; ++e) {
    const int a = Order[e], b = Order[e + 1];
    const double xa = C.X[a], ya = C.Y[a], xb = C.X[b], yb = C.Y[b];
    if (-(yb - ya) * (Px - xa) + (xb - xa) * (Py - ya) > 0) return false;
  }
  return true;
}

void CallFrameHooks(const TCellDrawCommand& C) {
  if (C.Image1 && C.Image1->FrameHook) C.Image1->FrameHook(C.FramePos1);
  if (C.Image2 && C.Image2->FrameHook) C.Image2->FrameHook(C.FramePos2);
}

// Draws the command into Dest moved up by Shift rows, writing only rows
// [ClipTop, ClipBottom).
void DrawCommand(const TCellDrawCommand& C, TARGB8888& Dest, int32_t Shift, int32_t ClipTop,
                 int32_t ClipBottom) {
  TQuad q = C.Geometry();
  if (Shift != 0)
    for (float& y : q.Y) y -= float(Shift);
  const uint8_t opacity = Byte(C.Opacity);
  const uint8_t mode = uint8_t(C.Mode);
  switch (C.Kind) {
    case cdkQuad:
      if (C.Image1)
        C.Image1->DrawQuadTo(&Dest, q, C.AddColor, C.MulColor, opacity, mode, ClipTop, ClipBottom);
      else
        Dest.FillQuad(q, C.AddColor, C.MulColor, opacity, mode, ClipTop, ClipBottom);
      break;
    case cdkRuleBlit:
      if (C.Image1)
        C.Image1->RuleBlitTo(&Dest, RoundCoord(q.X[0]), RoundCoord(q.Y[0]), RoundCoord(q.U1[0]),
                             RoundCoord(q.V1[0]), RoundCoord(q.U1[2]), RoundCoord(q.V1[2]), C.AddColor,
                             C.MulColor, opacity, Byte(C.Param1), mode, ClipTop, ClipBottom);
      break;
    case cdkCrossFade:
      if (C.Image1 && C.Image2)
        C.Image1->DrawCrossFadeQuadTo(&Dest, C.Image2, q, C.AddColor, C.MulColor, opacity, Byte(C.Param1),
                                      mode, ClipTop, ClipBottom);
      break;
    case cdkRule:
      if (C.Image1 && C.Image2)
        C.Image1->DrawRuleQuadTo(&Dest, C.Image2, q, C.AddColor, C.MulColor, opacity, Byte(C.Param1),
                                 Byte(C.Param2), mode, ClipTop, ClipBottom);
      break;
    case cdkMask:
      if (C.Image1 && C.Image2)
        C.Image1->DrawMaskQuadTo(&Dest, C.Image2, q, C.AddColor, C.MulColor, opacity, Byte(C.Param1), mode,
                                 ClipTop, ClipBottom);
      break;
    default:
      break;
  }
}

}  // namespace

int32_t RoundCoord(float V) {
  return RoundCoordOf(V);
}

TQuad TCellDrawCommand::Geometry() const {
  TQuad q;
  std::memcpy(q.X, X, sizeof X);
  std::memcpy(q.Y, Y, sizeof Y);
  std::memcpy(q.U1, U1, sizeof U1);
  std::memcpy(q.V1, V1, sizeof V1);
  std::memcpy(q.U2, U2, sizeof U2);
  std::memcpy(q.V2, V2, sizeof V2);
  return q;
}

void TCellDrawCommand::SetGeometry(const TQuad& Quad) {
  std::memcpy(X, Quad.X, sizeof X);
  std::memcpy(Y, Quad.Y, sizeof Y);
  std::memcpy(U1, Quad.U1, sizeof U1);
  std::memcpy(V1, Quad.V1, sizeof V1);
  std::memcpy(U2, Quad.U2, sizeof U2);
  std::memcpy(V2, Quad.V2, sizeof V2);
}

bool TCellDrawCommand::SamePicture(const TCellDrawCommand& Other) const {
  // Kind through Param2 hold no padding (checked where the record is
  // declared), so the bytes are the words.
  return std::memcmp(this, &Other, offsetof(TCellDrawCommand, FramePos1)) == 0;
}

bool TCellDrawStrip::SameAs(const TCellDrawStrip& Other) const {
  if (Count != Other.Count) return false;
  for (int32_t i = 0; i < Count; ++i)
    if (!Commands[i].SamePicture(Other.Commands[i])) return false;
  return true;
}

TARGB8888CellDraw::TARGB8888CellDraw() : Commands(MaxCommands + 1), SortIndex(MaxCommands + 1) {
  FrameImage.SetSize(128, 128, FramePageOffset);
  ZoomDepthLimit = 70000;
  AfterimageRequest = false;
  Restart();
}

TARGB8888CellDraw::~TARGB8888CellDraw() = default;

inline void TARGB8888CellDraw::FillCommand(TCellDrawCommand& C, uint32_t Kind, uint8_t Mode, float Z,
                                           int32_t Opacity, uint32_t AddColor, uint32_t MulColor,
                                           const TARGB8888* Image1, const TARGB8888* Image2,
                                           int32_t FramePos1, int32_t FramePos2, int32_t Param1,
                                           int32_t Param2) {
  // Every field outside the geometry is set here, so the slot needs no
  // clearing first.
  C.Kind = Kind;
  C.Mode = Mode;
  C.Image1 = Image1;
  C.Image2 = Image2;
  const int32_t depth = std::clamp(RoundCoordOf(Z), MinSortDepth, MaxSortDepth);
  C.SortKey = depth * 256 + CommandCount;
  C.AddColor = AddColor;
  C.MulColor = MulColor;
  C.Opacity = std::clamp(Opacity, 0, 255);
  C.ChangeWord = uint64_t(SerialOf(Image1)) | uint64_t(SerialOf(Image2)) << 32;
  C.Param1 = Param1;
  C.Param2 = Param2;
  C.FramePos1 = FramePos1;
  C.FramePos2 = FramePos2;
  ++CommandCount;
}

void TARGB8888CellDraw::AddCommand(uint32_t Kind, uint8_t Mode, const TQuad& Geometry, float Z,
                                   int32_t Opacity, uint32_t AddColor, uint32_t MulColor,
                                   const TARGB8888* Image1, const TARGB8888* Image2, int32_t FramePos1,
                                   int32_t FramePos2, int32_t Param1, int32_t Param2) {
  // The last slot is kept for the background that Render queues.
  if (CommandCount >= MaxCommands) return;
  if (!std::isfinite(Z) || !AllFinite(Geometry)) return;
  TCellDrawCommand& c = Commands[size_t(CommandCount)];
  c.SetGeometry(Geometry);
  FillCommand(c, Kind, Mode, Z, Opacity, AddColor, MulColor, Image1, Image2, FramePos1, FramePos2, Param1,
              Param2);
}

namespace {

// X, Y, U1 and V1 of Quad rounded into C, U2 and V2 copied; false when a
// value of the quad is not finite.
bool RoundQuadInto(const TQuad& Quad, TCellDrawCommand& C) {
#if defined(__SSE2__)
  // From -65536 up to 2^24 a value rounds as RoundCoordOf has it, four at
  // a time: below zero it is taken from 65536 up in single precision, and
  // the sum w (not negative, below 2^24) rounds half up as its truncation
  // plus one where the fraction w - trunc(w), exact in single precision, is
  // a half or more. The whole result is exact as a float. A quad with any
  // value outside that range (or not finite) takes the scalar path.
  const __m128 low = _mm_set1_ps(-65536.0f), high = _mm_set1_ps(16777216.0f);
  const __m128 offset = _mm_set1_ps(65536.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
  const __m128i offsetInt = _mm_set1_epi32(65536);
  const __m128 v[4] = {_mm_loadu_ps(Quad.X), _mm_loadu_ps(Quad.Y), _mm_loadu_ps(Quad.U1),
                       _mm_loadu_ps(Quad.V1)};
  __m128 inRange = _mm_and_ps(_mm_cmpge_ps(v[0], low), _mm_cmplt_ps(v[0], high));
  for (int r = 1; r < 4; ++r)
    inRange = _mm_and_ps(inRange, _mm_and_ps(_mm_cmpge_ps(v[r], low), _mm_cmplt_ps(v[r], high)));
  if (_mm_movemask_ps(inRange) == 0xF) {
    float* out[4] = {C.X, C.Y, C.U1, C.V1};
    for (int r = 0; r < 4; ++r) {
      const __m128 negative = _mm_cmplt_ps(v[r], zero);
      const __m128 w = _mm_add_ps(v[r], _mm_and_ps(negative, offset));
      const __m128i whole = _mm_cvttps_epi32(w);
      // All ones (-1) where the fraction is a half or more.
      const __m128i up = _mm_castps_si128(_mm_cmpge_ps(_mm_sub_ps(w, _mm_cvtepi32_ps(whole)), half));
      const __m128i rounded =
          _mm_sub_epi32(_mm_sub_epi32(whole, up), _mm_and_si128(_mm_castps_si128(negative), offsetInt));
      _mm_storeu_ps(out[r], _mm_cvtepi32_ps(rounded));
    }
    // x - x is 0 for a finite x and NaN otherwise.
    const __m128 u2 = _mm_loadu_ps(Quad.U2), v2 = _mm_loadu_ps(Quad.V2);
    if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(u2, u2), zero),
                                   _mm_cmpeq_ps(_mm_sub_ps(v2, v2), zero))) != 0xF)
      return false;
    std::memcpy(C.U2, Quad.U2, sizeof C.U2);
    std::memcpy(C.V2, Quad.V2, sizeof C.V2);
    return true;
  }
#endif
  if (!AllFinite(Quad)) return false;
  for (int i = 0; i < 4; ++i) {
    C.X[i] = Rounded(Quad.X[i]);
    C.Y[i] = Rounded(Quad.Y[i]);
    C.U1[i] = Rounded(Quad.U1[i]);
    C.V1[i] = Rounded(Quad.V1[i]);
  }
  std::memcpy(C.U2, Quad.U2, sizeof C.U2);
  std::memcpy(C.V2, Quad.V2, sizeof C.V2);
  return true;
}

}  // namespace

void TARGB8888CellDraw::AddQuad(const TQuad& Quad, const TARGB8888* Image, float Z, int32_t FramePos,
                                int32_t Opacity, uint32_t AddColor, uint32_t MulColor, uint8_t Mode) {
  if (CommandCount >= MaxCommands || !std::isfinite(Z)) return;
  // Rounded straight into the next slot, which counts only once filled.
  TCellDrawCommand& c = Commands[size_t(CommandCount)];
  if (!RoundQuadInto(Quad, c)) return;
  FillCommand(c, cdkQuad, Mode, Z, Opacity, AddColor, MulColor, Image, nullptr, FramePos, 0, 0, 0);
}

namespace {

// The geometry of a source rectangle placed at X, Y at its own size, every
// coordinate rounded; false when a value is not finite.
bool ImageRectGeometry(TQuad& Q, float X, float Y, float SrcLeft, float SrcTop, float SrcRight,
                       float SrcBottom) {
  const float values[6] = {X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom};
  if (!AllFinite(values, 6)) return false;
  const float w = SrcRight - SrcLeft, h = SrcBottom - SrcTop;
  Q = TQuad{};
  SetRectCorners(Q.X, Q.Y, Rounded(X), Rounded(Y), Rounded(X + w), Rounded(Y + h));
  SetRectCorners(Q.U1, Q.V1, Rounded(SrcLeft), Rounded(SrcTop), Rounded(SrcRight), Rounded(SrcBottom));
  return true;
}

}  // namespace

void TARGB8888CellDraw::AddImageRect(const TARGB8888* Image, int32_t FramePos, float X, float Y,
                                     float SrcLeft, float SrcTop, float SrcRight, float SrcBottom, float Z,
                                     float /*Unused*/, int32_t Opacity, uint32_t AddColor, uint32_t MulColor,
                                     uint8_t Mode) {
  TQuad q;
  if (!std::isfinite(Z) || !ImageRectGeometry(q, X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom)) return;
  AddCommand(cdkQuad, Mode, q, Rounded(Z), Opacity, AddColor, MulColor, Image, nullptr, FramePos, 0, 0, 0);
}

void TARGB8888CellDraw::AddImageBlit(const TARGB8888* Image, int32_t Opacity, float X, float Y, float SrcLeft,
                                     float SrcTop, float SrcRight, float SrcBottom, float Z, float /*Unused*/,
                                     uint32_t AddColor, uint32_t MulColor, uint8_t Mode, int32_t Param1) {
  TQuad q;
  if (!std::isfinite(Z) || !ImageRectGeometry(q, X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom)) return;
  AddCommand(cdkRuleBlit, Mode, q, Rounded(Z), Opacity, AddColor, MulColor, Image, nullptr, 0, 0, Param1, 0);
}

void TARGB8888CellDraw::AddSolidRect(int32_t Opacity, uint32_t AddColor, float Left, float Top, float Right,
                                     float Bottom, float Z, float /*Unused*/, uint32_t Color, uint8_t Mode) {
  const float values[5] = {Left, Top, Right, Bottom, Z};
  if (!AllFinite(values, 5)) return;
  TQuad q{};
  SetRectCorners(q.X, q.Y, Rounded(Left), Rounded(Top), Rounded(Right), Rounded(Bottom));
  AddCommand(cdkQuad, Mode, q, Rounded(Z), Opacity, AddColor, Color, nullptr, nullptr, 0, 0, 0, 0);
}

void TARGB8888CellDraw::AddFillRect(uint32_t Color, uint8_t Mode, float Left, float Top, float Right,
                                    float Bottom, float Z, float Unused) {
  AddSolidRect(int32_t(Color >> 24), 0, Left, Top, Right, Bottom, Z, Unused, Color & 0xFFFFFF, Mode);
}

namespace {

TQuad RoundedQuad(const TQuad& Quad) {
  TQuad q = Quad;
  for (float* values : {q.X, q.Y, q.U1, q.V1, q.U2, q.V2})
    for (int i = 0; i < 4; ++i) values[i] = Rounded(values[i]);
  return q;
}

}  // namespace

void TARGB8888CellDraw::AddCrossFadeQuad(const TQuad& Quad, const TARGB8888* Image1, float Z,
                                         const TARGB8888* Image2, int32_t FramePos, int32_t Opacity,
                                         int32_t Factor, uint32_t AddColor, uint32_t MulColor, uint8_t Mode) {
  if (!Image2) return AddQuad(Quad, Image1, Z, FramePos, Opacity, AddColor, MulColor, Mode);
  if (Opacity == 0 || !AllFinite(Quad)) return;
  AddCommand(cdkCrossFade, Mode, RoundedQuad(Quad), Z, Opacity, AddColor, MulColor, Image1, Image2, FramePos,
             0, Factor, 0);
}

void TARGB8888CellDraw::AddRuleQuad(const TQuad& Quad, const TARGB8888* Image1, float Z,
                                    const TARGB8888* Image2, int32_t FramePos, int32_t Opacity,
                                    int32_t Progress, int32_t Param2, uint32_t AddColor, uint32_t MulColor,
                                    uint8_t Mode) {
  if (!Image2) return AddQuad(Quad, Image1, Z, FramePos, Opacity, AddColor, MulColor, Mode);
  if (Opacity == 0 || Progress == 0 || !AllFinite(Quad)) return;
  AddCommand(cdkRule, Mode, RoundedQuad(Quad), Z, Opacity, AddColor, MulColor, Image1, Image2, FramePos, 0,
             Progress, Param2);
}

void TARGB8888CellDraw::AddMaskQuad(const TQuad& Quad, const TARGB8888* Image1, float Z,
                                    const TARGB8888* Image2, int32_t FramePos, int32_t Opacity,
                                    int32_t Factor, uint32_t AddColor, uint32_t MulColor, uint8_t Mode) {
  if (!Image2) return AddQuad(Quad, Image1, Z, FramePos, Opacity, AddColor, MulColor, Mode);
  if (Opacity == 0 || !AllFinite(Quad)) return;
  AddCommand(cdkMask, Mode, RoundedQuad(Quad), Z, Opacity, AddColor, MulColor, Image1, Image2, FramePos, 0,
             Factor, 0);
}

void TARGB8888CellDraw::SetSize(int32_t NewWidth, int32_t NewHeight) {
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  FrameImage.SetSize(NewWidth, NewHeight, FramePageOffset);
  AllocStrips(NewWidth, NewHeight);
  Restart();
}

void TARGB8888CellDraw::AllocStrips(int32_t NewWidth, int32_t NewHeight) {
  Width = std::max(NewWidth, 0);
  Height = std::max(NewHeight, 0);
  StripBuffer.SetSize(Width, Rows, FramePageOffset);
  StripCount = Height / Rows + (Height % Rows > 0 ? 1 : 0);
  const size_t n = size_t(StripCount);
  PreviousStrips.resize(n, TCellDrawStrip{});
  CurrentStrips.resize(n, TCellDrawStrip{});
  DirtyFlags.resize(n, 0);
  AfterimageCount.resize(n, 0);
  RedrawCount.resize(n, 0);
}

void TARGB8888CellDraw::AssignToStrips(const TCellDrawCommand& Command, int32_t Class) {
  int64_t top = 100000, bottom = 0;
  for (const float y : Command.Y) {
    top = std::min(top, TruncOf(y));
    bottom = std::max(bottom, TruncOf(y));
  }
  CallFrameHooks(Command);
  // A frame without rows has no strip to take the command.
  if (StripCount <= 0) return;
  const int32_t last = StripCount - 1;
  const int32_t first = int32_t(std::clamp<int64_t>(top / Rows, 0, last));
  const int32_t end = int32_t(std::clamp<int64_t>(bottom / Rows, 0, last));
  for (int32_t s = first; s <= end; ++s) {
    TCellDrawStrip& strip = CurrentStrips[size_t(s)];
    if (Class == 1) {
      const double y0 = double(s) * Rows;
      const double y1 = double(std::min((s + 1) * Rows, Height) - 1);
      const double x1 = double(Width - 1);
      // An opaque command over the whole strip hides everything below it.
      if (QuadHolds(Command, 0, y0) && QuadHolds(Command, x1, y0) && QuadHolds(Command, x1, y1) &&
          QuadHolds(Command, 0, y1))
        strip.Count = 0;
    }
    if (strip.Count >= TCellDrawStrip::MaxCommands) continue;
    TCellDrawCommand& copy = strip.Commands[strip.Count++];
    copy = Command;
    copy.SortKey = 0;
  }
}

void TARGB8888CellDraw::Render(uint32_t BackColor, bool Interlace, float CameraX, float CameraY, float ZoomX,
                               float ZoomY, int32_t MaxZ) {
  const uint8_t savedInterlace = InterlaceDrawing;
  InterlaceDrawing = Interlace ? 1 : 0;

  // The background, in the slot kept for it: an opaque fill below
  // everything.
  {
    TCellDrawCommand& c = Commands[size_t(CommandCount)];
    c = TCellDrawCommand{};
    c.Kind = cdkQuad;
    c.Mode = bmAlpha;
    SetRectCorners(c.X, c.Y, 0, 0, float(Width), float(Height));
    c.MulColor = BackColor & 0xFFFFFF;
    c.Opacity = 255;
    c.SortKey = RoundCoord(BackgroundZ) * 256 + std::min(CommandCount, MaxCommands - 1);
    ++CommandCount;
  }

  const bool tookAfterimage = AfterimageRequest;
  AfterimageRequest = false;
  for (TCellDrawStrip& strip : CurrentStrips) strip.Count = 0, strip.Changed = 0;

  if (!(ZoomX == 1.0f && ZoomY == 1.0f && CameraX == 0.0f && CameraY == 0.0f)) {
    // Worked out in double and rounded to float once: rounding the product
    // first would put a corner such as (45 - 400) x 1.1 + 400 on 9.5 exactly
    // instead of just below it, a pixel off.
    const double cx = double(Width) / 2, cy = double(Height) / 2;
    const int64_t keyLimit = int64_t(ZoomDepthLimit) * 256;
    for (int32_t i = 0; i < CommandCount; ++i) {
      TCellDrawCommand& c = Commands[size_t(i)];
      if (c.Kind == cdkRuleBlit || c.SortKey <= ZoomKeyFloor || c.SortKey >= keyLimit) continue;
      for (int k = 0; k < 4; ++k) {
        if (ZoomX != 1.0f) c.X[k] = float((double(c.X[k]) - cx) * double(ZoomX) + cx);
        if (ZoomY != 1.0f) c.Y[k] = float((double(c.Y[k]) - cy) * double(ZoomY) + cy);
      }
    }
  }

  for (int32_t i = 0; i < CommandCount; ++i) SortIndex[size_t(i)] = i;
  // Keys are unique but for the background of a full queue; the queue
  // index settles that tie.
  std::sort(SortIndex.begin(), SortIndex.begin() + CommandCount, [this](int32_t a, int32_t b) {
    const int32_t ka = Commands[size_t(a)].SortKey, kb = Commands[size_t(b)].SortKey;
    return ka != kb ? ka < kb : a < b;
  });

  const int64_t maxKey = int64_t(MaxZ) * 256;
  for (int32_t i = 0; i < CommandCount; ++i) {
    const TCellDrawCommand& c = Commands[size_t(SortIndex[size_t(i)])];
    if (c.SortKey >= maxKey) continue;
    // A zoom may have taken a corner out of the finite range.
    if (!AllFinite(c.X, 4) || !AllFinite(c.Y, 4)) continue;
    bool flatX = true, flatY = true;
    const int32_t rx = RoundCoord(c.X[0]), ry = RoundCoord(c.Y[0]);
    for (int k = 1; k < 4; ++k) {
      flatX = flatX && RoundCoord(c.X[k]) == rx;
      flatY = flatY && RoundCoord(c.Y[k]) == ry;
    }
    if (flatX || flatY) continue;
    int64_t left = TruncOf(c.X[0]), right = left, top = TruncOf(c.Y[0]), bottom = top;
    for (int k = 1; k < 4; ++k) {
      left = std::min(left, TruncOf(c.X[k]));
      right = std::max(right, TruncOf(c.X[k]));
      top = std::min(top, TruncOf(c.Y[k]));
      bottom = std::max(bottom, TruncOf(c.Y[k]));
    }
    if (right < 0 || bottom < 0 || left > Width - 1 || top > Height - 1) continue;
    const int32_t cls = OpacityClass(c);
    if (cls == 0) continue;
    AssignToStrips(c, cls);
  }

  for (int32_t s = 0; s < StripCount; ++s) {
    if (DirtyFlags[size_t(s)]) CurrentStrips[size_t(s)].Changed = 1;
    DirtyFlags[size_t(s)] = 0;
  }

  for (int32_t s = 0; s < StripCount; ++s) {
    const size_t k = size_t(s);
    const TCellDrawStrip& current = CurrentStrips[k];
    if (current.Changed == 1 || AfterimageCount[k] > 0 || !current.SameAs(PreviousStrips[k]))
      RedrawCount[k] = RedrawFrames;
    if (RedrawCount[k] > 0) --RedrawCount[k];
    if (RedrawCount[k] <= 0) continue;
    if (AfterimageCount[k] > 0) --AfterimageCount[k];
    if (tookAfterimage) AfterimageCount[k] = AfterimageFrames;
    DrawStrip(s, AfterimageCount[k] > 0);
  }

  // The lists just drawn become the previous ones; the other table is
  // emptied at the start of the next Render.
  PreviousStrips.swap(CurrentStrips);
  ResetQueue();
  InterlaceDrawing = savedInterlace;
}

void TARGB8888CellDraw::DrawStrip(int32_t Strip, bool Afterimage) {
  TCellDrawStrip& strip = CurrentStrips[size_t(Strip)];
  strip.Changed = 1;
  const int32_t top = Strip * Rows;
  TARGB8888& dest = Afterimage ? StripBuffer : FrameImage;
  const int32_t shift = Afterimage ? top : 0;
  const int32_t clipTop = Afterimage ? 0 : top;
  const int32_t clipBottom = Afterimage ? Rows : top + Rows;
  for (int32_t i = 0; i < strip.Count; ++i) {
    const TCellDrawCommand& c = strip.Commands[i];
    CallFrameHooks(c);
    DrawCommand(c, dest, shift, clipTop, clipBottom);
  }
  if (Afterimage) StripBuffer.AverageRectTo(&FrameImage, 0, top, 0, 0, Width, Rows);
}

bool TARGB8888CellDraw::PresentStraight(TDDDD7& Draw, int32_t X, int32_t Y, bool Whole) {
  TSurfaceDesc desc;
  if (Whole) {
    if (!Draw.LockShownRows(0, Draw.GameHeight, desc)) return false;
    CopyToSurface(FrameImage, desc, X, Y, 0, 0, Width, Height);
    Draw.UnlockShownRows();
    Draw.ShowRows(0, Draw.GameHeight);
    return true;
  }
  int32_t top = Draw.GameHeight, bottom = 0;
  for (int32_t s = 0; s < StripCount; ++s) {
    if (RedrawCount[size_t(s)] <= 0) continue;
    const int32_t first = s * Rows, end = std::min(first + Rows, Height);
    // The rows the strip lands on, from an even row so that an interlaced
    // copy keeps the parity of the display's rows.
    const int64_t landTop = std::max<int64_t>(int64_t(Y) + first, 0) & ~int64_t(1);
    const int64_t landBottom = std::min<int64_t>(int64_t(Y) + end, Draw.GameHeight);
    if (landTop >= landBottom) continue;
    if (!Draw.LockShownRows(int32_t(landTop), int32_t(landBottom), desc)) continue;
    CopyToSurface(FrameImage, desc, X, int32_t(int64_t(Y) + first - landTop), 0, first, Width, end);
    Draw.UnlockShownRows();
    top = std::min(top, int32_t(landTop));
    bottom = std::max(bottom, int32_t(landBottom));
  }
  // A frame that drew nothing shows nothing but a new picture of a movie
  // shown over it.
  if (top >= bottom) top = bottom = 0;
  Draw.ShowRows(top, bottom);
  return true;
}

void TARGB8888CellDraw::PresentToDirectDraw(TDDDD7& Draw, int32_t X, int32_t Y, bool Interlace, bool Full) {
  if (!Draw.BackSurface) return;
  const uint8_t savedInterlace = InterlaceDrawing;
  InterlaceDrawing = Interlace ? 1 : 0;
  // Straight into the picture the display shows, when it keeps one: only
  // the strips drawn while it holds the last frame, the whole frame when it
  // does not.
  if (PresentStraight(Draw, X, Y, Full || !Draw.HoldsShownFrame())) {
    InterlaceDrawing = savedInterlace;
    return;
  }
  TSurfaceDesc desc;
  if (!Draw.BackSurface->Lock(desc)) {
    InterlaceDrawing = savedInterlace;
    return;
  }
  int64_t top = std::numeric_limits<int64_t>::max(), bottom = std::numeric_limits<int64_t>::min();
  if (Full) {
    CopyToSurface(FrameImage, desc, X, Y, 0, 0, Width, Height);
  } else {
    for (int32_t s = 0; s < StripCount; ++s) {
      if (RedrawCount[size_t(s)] <= 0) continue;
      const int32_t first = s * Rows, end = std::min(first + Rows, Height);
      CopyToSurface(FrameImage, desc, X, Y + first, 0, first, Width, end);
      top = std::min<int64_t>(top, int64_t(Y) + first);
      bottom = std::max<int64_t>(bottom, int64_t(Y) + end);
    }
  }
  InterlaceDrawing = savedInterlace;
  Draw.BackSurface->Unlock();
  if (Full) {
    Draw.Flip(true);
  } else {
    // Only the rows copied go to the display; a frame that drew nothing
    // sends nothing but a new picture of a movie shown over it.
    if (top >= bottom) top = bottom = 0;
    Draw.FlipRows(int32_t(std::clamp<int64_t>(top, 0, std::numeric_limits<int32_t>::max())),
                  int32_t(std::clamp<int64_t>(bottom, 0, std::numeric_limits<int32_t>::max())));
  }
}

int32_t TARGB8888CellDraw::PresentToDC(TBitmap& DC, int32_t X, int32_t Y, bool Full) {
  int32_t drawn = 0;
  for (int32_t s = 0; s < StripCount; ++s)
    if (RedrawCount[size_t(s)] > 0) ++drawn;
  const int32_t n = Full ? 255 : drawn;
  if (n == 0) return 0;
  if (n >= 2 * StripCount / 3) {
    BlitToDC(FrameImage, DC, X, Y, 0, 0, Width, Height);
    return 1;
  }
  for (int32_t s = 0; s < StripCount; ++s)
    if (RedrawCount[size_t(s)] > 0)
      BlitToDC(FrameImage, DC, X, Y + s * Rows, 0, s * Rows, Width, s * Rows + Rows);
  return drawn;
}

void TARGB8888CellDraw::InvalidateRect(float /*Left*/, float Top, float /*Right*/, float Bottom) {
  if (StripCount == 0 || std::isnan(Top) || std::isnan(Bottom)) return;
  // A bottom on the frame's last row boundary names the strip past the
  // last one: held to the strips that exist.
  const double last = StripCount - 1;
  const int32_t first = int32_t(std::clamp(std::trunc(double(Top / float(Rows))), 0.0, last));
  const int32_t end = int32_t(std::clamp(std::trunc(double(Bottom / float(Rows))), 0.0, last));
  for (int32_t s = first; s <= end; ++s) DirtyFlags[size_t(s)] = 1;
}

void TARGB8888CellDraw::InvalidateAll() {
  InvalidateRect(0, 0, float(Width), float(Height));
}

void TARGB8888CellDraw::ResetQueue() {
  CommandCount = 0;
  AfterimageRequest = false;
}

void TARGB8888CellDraw::Restart() {
  ResetQueue();
  for (TCellDrawStrip& strip : PreviousStrips) strip.Count = 0, strip.Changed = 0;
}

void TARGB8888CellDraw::Reset() {
  ResetQueue();
  for (TCellDrawStrip& strip : PreviousStrips) strip.Count = 0, strip.Changed = 0;
  for (TCellDrawStrip& strip : CurrentStrips) strip.Count = 0, strip.Changed = 0;
  ClearAfterimage();
  InvalidateAll();
}

void TARGB8888CellDraw::ClearAfterimage() {
  std::fill(AfterimageCount.begin(), AfterimageCount.end(), 0);
  AfterimageRequest = false;
}

bool TARGB8888CellDraw::SaveFrameToStream(TStream* Stream) {
  for (int32_t y = 0; y < FrameImage.Height(); ++y) {
    uint32_t* row = FrameImage.ScanLine(y);
    for (int32_t x = 0; x < FrameImage.Width(); ++x) row[x] |= 0xFF000000u;
  }
  return FrameImage.SaveToStream(Stream);
}

}  // namespace kiv
