// The image drawing routines driven with arbitrary parameters on small
// images: positions and quad corners taken from raw float bits (NaN,
// infinities and huge values included), rectangles, modes, opacities,
// factors, softness, bands and interlace. No call may crash, change its
// source images, or write a destination row outside the band it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReader.h"
#include "graphics/image/ARGB8888Lib.h"

namespace {

using kiv::fuzz::Check;

// Adds a Float that mostly yields small coordinates and sometimes any float bit pattern.
class TReader : public kiv::fuzz::TFuzzReader {
 public:
  using TFuzzReader::TFuzzReader;
  // Mostly small coordinates, sometimes any float bit pattern.
  float Float() {
    const uint8_t kind = Byte();
    // Kinds below 200 give a signed byte plus a quarter step, so -128.0 to 127.75. For example
    // kind 6 and byte 0xFE give -2 + 0.5 = -1.5. The other 56 kinds take AnyFloat.
    if (kind < 200) return float(int8_t(Byte())) + float(kind % 4) * 0.25f;
    return AnyFloat();
  }
};

// Sizes run 0 to 23 by 0 to 19. A zero side leaves the image empty and skips the seed word. Alpha
// is left as the generator gives it.
void MakeImage(kiv::TARGB8888& Image, TReader& In) {
  const int32_t w = In.Byte() % 24, h = In.Byte() % 20;
  if (w == 0 || h == 0) return;  // left empty
  Image.SetSize(w, h);
  uint32_t seed = In.Word();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // A linear congruential step fills each pixel from a single input word.
      seed = seed * 1664525u + 1013904223u;
      Image.ScanLine(y)[x] = seed;
    }
}

// Row-major flattening so that snapshots compare with == and index as row * width + x.
std::vector<uint32_t> Pixels(const kiv::TARGB8888& Image) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < Image.Height(); ++y)
    pixels.insert(pixels.end(), Image.ScanLine(y), Image.ScanLine(y) + Image.Width());
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TReader in(data, size);
  TARGB8888 dest, a, b;
  MakeImage(dest, in);
  MakeImage(a, in);
  MakeImage(b, in);
  // a and b are snapshotted once, since no call in the loop may change them.
  const std::vector<uint32_t> aBefore = Pixels(a), bBefore = Pixels(b);
  for (int call = 0; call < 64 && in.More(); ++call) {
    // 0 to 18 pick named calls; 19 falls to the default, SetAlphaFromImage.
    const uint8_t op = in.Byte() % 20;
    const uint32_t add = in.Word(), mul = in.Word();
    const uint8_t opacity = in.Byte(), mode = in.Byte(), factor = in.Byte(), softness = in.Byte();
    // The band may be reversed, negative or past the image; the check after the call uses it
    // exactly as read.
    const int32_t clipTop = in.Small(), clipBottom = in.Small();
    InterlaceDrawing = in.Byte() % 3 == 0;
    // Both globals are set per call; only InterlaceDrawing is reset afterwards.
    FrameParity = in.Byte() & 1;
    TQuad q;
    for (float* corner : {q.X, q.Y, q.U1, q.V1, q.U2, q.V2})
      for (int i = 0; i < 4; ++i) corner[i] = in.Float();
    float f[8];
    for (float& v : f) v = in.Float();
    int32_t n[6];
    // One value in eight covers the full int32 range; the rest stay small.
    for (int32_t& v : n) v = in.Byte() % 8 == 0 ? in.Int() : in.Small();
    // One call in eight gets a null destination; calls made on dest itself ignore target.
    TARGB8888* target = in.Byte() % 8 == 0 ? nullptr : &dest;
    const std::vector<uint32_t> before = Pixels(dest);
    // Calls that take no band may write any row, so they clear this flag and skip the row check.
    bool banded = true;
    switch (op) {
      case 0:
        a.BlendRectTo(target, add, f[0], f[1], f[2], f[3], f[4], f[5], mul, opacity, mode, clipTop,
                      clipBottom);
        break;
      case 1:
        a.DrawRectTo(target, n[0], n[1], n[2], n[3], n[4], n[5]);
        banded = false;
        break;
      case 2:
        dest.FillRectEx(mul, mode, f[0], f[1], f[2], f[3], clipTop, clipBottom);
        break;
      case 3:
        dest.FillRect(n[0], n[1], n[2], n[3], mul);
        banded = false;
        break;
      case 4:
        dest.FillRectColor(add, mul, f[0], f[1], f[2], f[3], opacity, mode, clipTop, clipBottom);
        break;
      case 5:
        dest.FillQuad(q, add, mul, opacity, mode, clipTop, clipBottom);
        break;
      case 6:
        a.ColorBlendRectTo(target, n[0], n[1], n[2], n[3], mul, mode);
        banded = false;
        break;
      case 7:
        a.CrossFadeTo(target, &b, n[0], n[1], n[2], n[3], n[4], n[5], factor);
        banded = false;
        break;
      case 8:
        a.RuleFadeTo(target, &b, n[0], n[1], n[2], n[3], n[4], n[5], factor, softness);
        banded = false;
        break;
      case 9:
        a.RuleBlitTo(target, n[0], n[1], n[2], n[3], n[4], n[5], add, mul, opacity, softness, mode, clipTop,
                     clipBottom);
        break;
      case 10:
        a.AverageRectTo(target, n[0], n[1], n[2], n[3], n[4], n[5]);
        banded = false;
        break;
      case 11:
        dest.SetAlphaRect(n[0], n[1], n[2], n[3], n[4]);
        banded = false;
        break;
      case 12:
        dest.Scroll(n[0], n[1], mul);
        banded = false;
        break;
      case 13:
        (void)a.GetPixel(f[0], f[1]);
        break;
      case 14:
        a.DrawQuadTo(target, q, add, mul, opacity, mode, clipTop, clipBottom);
        break;
      case 15:
        a.StretchRectTo(target, add, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], mul, opacity, mode,
                        clipTop, clipBottom);
        break;
      case 16:
        a.DrawCrossFadeQuadTo(target, &b, q, add, mul, opacity, factor, mode, clipTop, clipBottom);
        break;
      case 17:
        a.DrawRuleQuadTo(target, &b, q, add, mul, opacity, factor, softness, mode, clipTop, clipBottom);
        break;
      case 18:
        a.DrawMaskQuadTo(target, &b, q, add, mul, opacity, factor, mode, clipTop, clipBottom);
        break;
      default:
        dest.SetAlphaFromImage(&b);
        banded = false;
        break;
    }
    // Reset so that later calls without a new setting do not inherit interlacing.
    InterlaceDrawing = 0;
    Check(Pixels(a) == aBefore && Pixels(b) == bBefore);
    // Each row outside [clipTop, clipBottom) must be unchanged. With clipTop at or past
    // clipBottom, for example 5 and 3, no row is inside, so the call must write nothing at all.
    if (banded) {
      // Rows outside the band keep their pixels.
      const std::vector<uint32_t> after = Pixels(dest);
      for (int32_t y = 0; y < dest.Height(); ++y) {
        if (y >= clipTop && y < clipBottom) continue;
        for (int32_t x = 0; x < dest.Width(); ++x) {
          // size_t arithmetic matches the flattened layout; dest's size does not change within a
          // call, so before and after line up.
          const size_t i = size_t(y) * size_t(dest.Width()) + size_t(x);
          Check(after[i] == before[i]);
        }
      }
    }
  }
  return 0;
}
