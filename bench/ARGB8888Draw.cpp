// Drawing routines against pixman doing the same work on the same images,
// with a memcpy of the destination's bytes as the bandwidth ceiling, all at
// 1280x720:
//   stretch2x    StretchRectTo of a 640x360 image to 1280x720, alpha mode,
//                against pixman's scaled OVER with the NEAREST filter;
//   stretch0.5x  the same from a 2560x1440 image;
//   quad30       DrawQuadTo of a 1280x720 image turned by 30 degrees about
//                the centre, alpha mode, against pixman's affine NEAREST OVER;
//   fillalpha    FillRectColor of a colour at opacity 128, alpha mode,
//                against pixman's OVER of a solid colour;
//   crossfade    CrossFadeTo at factor 96 into the receiver itself, against
//                pixman's OVER of the other image through a solid mask of
//                the factor.
// Each benchmark runs ours, the peer and the ceiling in turn in every
// iteration; the reported time is ours, and the counters give
//   vs_pixman  = pixman time / our time   (above 1: we are faster)
//   vs_memcpy  = ceiling time / our time  (1: we run at the ceiling)
// "hot" reuses one set of images (they stay in the last-level cache); "cold"
// walks a pool of sets far larger than any cache.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "KernelChoice.h"
#include "OwnMinTimeMain.h"
#include "TurnTaking.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

constexpr int32_t Width = 1280, Height = 720;

pixman_image_t* PixmanOf(TARGB8888& Image) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, Image.Width(), Image.Height(), Image.ScanLine(0),
                                  Image.Width() * 4);
}

// Random colours and alphas strictly between 0 and 255, so that no shortcut
// of either side applies.
void FillRandom(TARGB8888& Image, uint32_t Seed) {
  std::mt19937 random(Seed);
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const uint32_t p = random();
      Image.ScanLine(y)[x] = (1 + (p >> 24) % 254) << 24 | (p & 0xFFFFFF);
    }
}

// One set of images: a source, a destination and the memcpy ceiling's copy.
struct TSet {
  TARGB8888 Src, Dst, Copy;
  pixman_image_t* PixSrc;
  pixman_image_t* PixDst;
  TSet(int32_t SrcW, int32_t SrcH) {
    Src.SetSize(SrcW, SrcH);
    Dst.SetSize(Width, Height);
    Copy.SetSize(Width, Height);
    PixSrc = PixmanOf(Src);
    PixDst = PixmanOf(Dst);
  }
  ~TSet() {
    pixman_image_unref(PixSrc);
    pixman_image_unref(PixDst);
  }
  size_t Bytes() const { return size_t(Width) * Height * 4; }
};

struct TOp {
  const char* Name;
  int32_t SrcW, SrcH;
  std::function<void(TSet&)> Ours;
  std::function<void(TSet&)> Pixman;
};

void Composite(pixman_image_t* Src, pixman_image_t* Mask, TSet& S) {
  pixman_image_composite32(PIXMAN_OP_OVER, Src, Mask, S.PixDst, 0, 0, 0, 0, 0, 0, Width, Height);
}

// pixman maps destination pixels to source pixels: the inverse of ours.
void SetTransform(pixman_image_t* Image, const pixman_f_transform& Forward) {
  pixman_transform t;
  pixman_transform_from_pixman_f_transform(&t, &Forward);
  pixman_image_set_transform(Image, &t);
  pixman_image_set_filter(Image, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

void Scaled(TSet& S) {
  pixman_f_transform f;
  pixman_f_transform_init_scale(&f, double(S.Src.Width()) / Width, double(S.Src.Height()) / Height);
  SetTransform(S.PixSrc, f);
  Composite(S.PixSrc, nullptr, S);
}

constexpr double Angle = 30.0 * M_PI / 180.0;

TQuad TurnedQuad() {
  TQuad q{};
  const double cx = Width / 2.0, cy = Height / 2.0, c = std::cos(Angle), s = std::sin(Angle);
  const float u[4] = {0, Width, Width, 0}, v[4] = {0, 0, Height, Height};
  for (int i = 0; i < 4; ++i) {
    q.X[i] = float(cx + (u[i] - cx) * c - (v[i] - cy) * s);
    q.Y[i] = float(cy + (u[i] - cx) * s + (v[i] - cy) * c);
    q.U1[i] = u[i];
    q.V1[i] = v[i];
  }
  return q;
}

void Turned(TSet& S) {
  pixman_f_transform f, r;
  pixman_f_transform_init_identity(&f);
  pixman_f_transform_translate(&f, &r, -Width / 2.0, -Height / 2.0);
  pixman_f_transform_rotate(&f, &r, std::cos(-Angle), std::sin(-Angle));
  pixman_f_transform_translate(&f, &r, Width / 2.0, Height / 2.0);
  SetTransform(S.PixSrc, f);
  Composite(S.PixSrc, nullptr, S);
}

pixman_image_t* Solid(uint16_t Alpha, uint16_t Red, uint16_t Green, uint16_t Blue) {
  const pixman_color_t color{Red, Green, Blue, Alpha};
  return pixman_image_create_solid_fill(&color);
}

std::vector<TOp> Ops() {
  static const TQuad turned = TurnedQuad();
  static pixman_image_t* fill = Solid(0x8080, 0x1A1A, 0x3333, 0x6666);  // premultiplied 0x80336699
  static pixman_image_t* fade = Solid(0x6060, 0x6060, 0x6060, 0x6060);
  return {
      {"stretch2x", Width / 2, Height / 2,
       [](TSet& S) {
         S.Src.StretchRectTo(&S.Dst, 0, 0, 0, Width, Height, 0, 0, float(S.Src.Width()),
                             float(S.Src.Height()), 0xFFFFFF, 255, bmAlpha, 0, Height);
       },
       Scaled},
      {"stretch0.5x", Width * 2, Height * 2,
       [](TSet& S) {
         S.Src.StretchRectTo(&S.Dst, 0, 0, 0, Width, Height, 0, 0, float(S.Src.Width()),
                             float(S.Src.Height()), 0xFFFFFF, 255, bmAlpha, 0, Height);
       },
       Scaled},
      {"quad30", Width, Height,
       [](TSet& S) { S.Src.DrawQuadTo(&S.Dst, turned, 0, 0xFFFFFF, 255, bmAlpha, 0, Height); }, Turned},
      {"fillalpha", Width, Height,
       [](TSet& S) { S.Dst.FillRectColor(0, 0x336699, 0, 0, Width, Height, 128, bmAlpha, 0, Height); },
       [](TSet& S) { Composite(fill, nullptr, S); }},
      // Factor 96 keeps (255 - 96) / 2 = 79 / 128 of the other image; pixman
      // weighs it by the mask 0x60 / 255: the same kind of work.
      {"crossfade", Width, Height,
       [](TSet& S) { S.Dst.CrossFadeTo(&S.Dst, &S.Src, 0, 0, 0, 0, Width, Height, 96); },
       [](TSet& S) {
         pixman_image_set_transform(S.PixSrc, nullptr);
         Composite(S.PixSrc, fade, S);
       }},
  };
}

class TPool {
 public:
  TPool(int32_t SrcW, int32_t SrcH, bool Cold) {
    const size_t setBytes = (size_t(SrcW) * SrcH + size_t(Width) * Height * 2) * 4;
    const size_t count = Cold ? std::max<size_t>(6, (size_t(1536) << 20) / setBytes) : 1;
    for (size_t i = 0; i < count; ++i) {
      sets_.push_back(std::make_unique<TSet>(SrcW, SrcH));
      TSet& s = *sets_.back();
      if (i == 0) {
        FillRandom(s.Src, 1);
        FillRandom(s.Dst, 2);
      } else {
        std::memcpy(s.Src.ScanLine(0), sets_[0]->Src.ScanLine(0), size_t(SrcW) * SrcH * 4);
        std::memcpy(s.Dst.ScanLine(0), sets_[0]->Dst.ScanLine(0), s.Bytes());
      }
    }
  }
  // The three users of an iteration take sets a third of the pool apart.
  TSet& At(size_t Iteration, int User) {
    return *sets_[(Iteration + size_t(User) * sets_.size() / 3) % sets_.size()];
  }
  size_t NextIteration() { return cursor_++; }

 private:
  size_t cursor_ = 0;
  std::vector<std::unique_ptr<TSet>> sets_;
};

void RunOp(benchmark::State& State, const TOp& Op, bool Cold) {
  bench::RunInTurns(
      State, bench::CachedPool<TPool>(Op.SrcW, Op.SrcH, Cold), [&](TSet& s) { Op.Ours(s); },
      [&](TSet& s) { Op.Pixman(s); },
      [](TSet& s) { std::memcpy(s.Copy.ScanLine(0), s.Dst.ScanLine(0), s.Bytes()); });
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
  State.SetLabel(ActiveBlendKernels().Name);
}

void RegisterAll(bool ownMinTime) {
  for (bool cold : {false, true}) {
    for (const TOp& op : Ops()) {
      const std::string name = std::string(op.Name) + (cold ? "/cold" : "/hot");
      benchmark::internal::Benchmark* registered =
          benchmark::RegisterBenchmark(name.c_str(),
                                       [op, cold](benchmark::State& State) { RunOp(State, op, cold); })
              ->UseManualTime()
              ->Unit(benchmark::kMicrosecond);
      if (ownMinTime) registered->MinTime(0.3);
    }
  }
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
  kiv::bench::ChooseKernels(argc, argv);
  return kiv::bench::RunWithOwnMinTime(argc, argv, kiv::RegisterAll);
}
