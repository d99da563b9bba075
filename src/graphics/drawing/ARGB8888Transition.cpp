// The whole-rectangle transitions of the image: cross-fade and rule fade
// between two images, the rule blit over the destination, and the average of
// the compositor's afterimage. They work on pairs of pixels only (an odd last
// column is left as it is), with no colour stage and no transparent-pixel
// skip; all four channels, alpha included, are computed.
#include <algorithm>
#include <limits>

#include "graphics/drawing/ARGB8888Draw.h"
#include "graphics/drawing/ARGB8888DrawKernels.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

namespace {

constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// The clipped blit of a transition: its rectangle and its width in pairs.
struct TPairBlit {
  TBlitRect Rect;
  int32_t Width;  // even
};

bool ClipPairBlit(TPairBlit& Blit, const TARGB8888& Source, const TARGB8888& Dest) {
  if (Dest.Empty()) return false;
  if (!ClipBlitRect(Blit.Rect, Source.Width(), Source.Height(), Dest.Width(), Dest.Height())) return false;
  Blit.Width = Blit.Rect.Width() & ~1;
  return Blit.Width >= 2;
}

// The second image must hold the whole clipped source rectangle.
bool Covers(const TARGB8888* Target, const TBlitRect& Rect) {
  return Target && !Target->Empty() && Target->Width() >= Rect.SrcRight && Target->Height() >= Rect.SrcBottom;
}

// The rule's offset for a progress: c = 256 / m, o = (c + 255) x Progress / 255 - c.
TRuleWeight RuleWeightFor(uint8_t Progress, uint8_t Softness) {
  const int32_t exponent = Softness & 31;
  const int32_t c = exponent > 8 ? 0 : 256 >> exponent;
  return {(c + 255) * Progress / 255 - c, exponent};
}

}  // namespace

void TARGB8888::CrossFadeTo(TARGB8888* Dest, const TARGB8888* Target, int32_t X, int32_t Y, int32_t SrcLeft,
                            int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, uint8_t Factor) const {
  if (Empty() || !Dest) return;
  TPairBlit blit{{X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom}, 0};
  if (!ClipPairBlit(blit, *this, *Dest) || !Covers(Target, blit.Rect)) return;
  const TBlitRect& r = blit.Rect;
  const int k = (255 - Factor) >> 1;
  const TMixRowKernel mix = ActiveDrawKernels().Mix;
  const TRowWalk rows = WalkRows(r.Y, r.Y + r.Height(), Min32, Max32);
  for (int32_t y = rows.First; y < rows.End; y += rows.Step) {
    const int32_t sy = r.SrcTop + (y - r.Y);
    mix(Dest->ScanLine(y) + r.X, ScanLine(sy) + r.SrcLeft, Target->ScanLine(sy) + r.SrcLeft, blit.Width, k);
  }
}

void TARGB8888::RuleFadeTo(TARGB8888* Dest, const TARGB8888* Target, int32_t X, int32_t Y, int32_t SrcLeft,
                           int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, uint8_t Progress,
                           uint8_t Softness) const {
  if (Empty() || !Dest || Progress < 1) return;
  TPairBlit blit{{X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom}, 0};
  if (!ClipPairBlit(blit, *this, *Dest) || !Covers(Target, blit.Rect)) return;
  const TBlitRect& r = blit.Rect;
  const TRuleWeight weight = RuleWeightFor(Progress, Softness);
  const TRuleRowKernel rule = ActiveDrawKernels().Rule;
  const TRowWalk rows = WalkRows(r.Y, r.Y + r.Height(), Min32, Max32);
  for (int32_t y = rows.First; y < rows.End; y += rows.Step) {
    const int32_t sy = r.SrcTop + (y - r.Y);
    rule(Dest->ScanLine(y) + r.X, ScanLine(sy) + r.SrcLeft, Target->ScanLine(sy) + r.SrcLeft, blit.Width,
         weight);
  }
}

void TARGB8888::RuleBlitTo(TARGB8888* Dest, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop,
                           int32_t SrcRight, int32_t SrcBottom, uint32_t /*AddColor*/, uint32_t /*MulColor*/,
                           uint8_t Opacity, uint8_t Softness, uint8_t /*Mode*/, int32_t ClipTop,
                           int32_t ClipBottom) const {
  if (Empty() || !Dest || Opacity == 0) return;
  TPairBlit blit{{X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom}, 0};
  if (!ClipPairBlit(blit, *this, *Dest)) return;
  const TBlitRect& r = blit.Rect;
  const TRuleWeight weight = RuleWeightFor(Opacity, Softness);
  const TRuleRowKernel rule = ActiveDrawKernels().Rule;
  const TRowWalk rows = WalkRows(r.Y, r.Y + r.Height(), ClipTop, ClipBottom);
  for (int32_t y = rows.First; y < rows.End; y += rows.Step) {
    uint32_t* out = Dest->ScanLine(y) + r.X;
    rule(out, ScanLine(r.SrcTop + (y - r.Y)) + r.SrcLeft, out, blit.Width, weight);
  }
}

void TARGB8888::AverageRectTo(TARGB8888* Dest, int32_t X, int32_t Y, int32_t SrcLeft, int32_t SrcTop,
                              int32_t SrcRight, int32_t SrcBottom) const {
  if (Empty() || !Dest) return;
  TPairBlit blit{{X, Y, SrcLeft, SrcTop, SrcRight, SrcBottom}, 0};
  if (!ClipPairBlit(blit, *this, *Dest)) return;
  const TBlitRect& r = blit.Rect;
  const TRowWalk rows = WalkRows(r.Y, r.Y + r.Height(), Min32, Max32);
  for (int32_t y = rows.First; y < rows.End; y += rows.Step) {
    uint32_t* out = Dest->ScanLine(y) + r.X;
    const uint32_t* in = ScanLine(r.SrcTop + (y - r.Y)) + r.SrcLeft;
    // Each channel halved before the sum, so no carry crosses channels.
    for (int32_t x = 0; x < blit.Width; ++x)
      out[x] = ((in[x] >> 1) & 0x7F7F7F7Fu) + ((out[x] >> 1) & 0x7F7F7F7Fu);
  }
}

}  // namespace kiv
