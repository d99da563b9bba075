// Blend kernels against pixman doing the same work on the same images, with
// a memcpy (memset for fills) of the same bytes as the bandwidth ceiling.
// Each benchmark runs ours, the peer and the ceiling in turn in every
// iteration; the reported time is ours, and the counters give
//   vs_pixman  = pixman time / our time   (above 1: we are faster)
//   vs_memcpy  = ceiling time / our time  (1: we run at the ceiling)
// The fill's memset is reported as vs_memset and is no bound: our fill
// passes it, and the label says so.
// "hot" reuses one source and destination (they stay in the last-level
// cache); "cold" walks a pool of images far larger than any cache.
//
// What the ceiling moves: a blend reads the source and the destination and
// writes the destination, three image-sized streams. The memcpy copies the
// source image into the destination image; at these sizes glibc copies with
// ordinary stores (its streaming stores start far above them), so each
// destination line is read before it is written and the memcpy moves the same
// three streams. A libc that streams such copies past the cache moves only
// two, and there no two-input kernel can pass about 0.67 of its ceiling.
// Fills write one stream, as the memset does.
#include "graphics/image/ARGB8888Blend.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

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
#include "graphics/drawing/ARGB8888Draw.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {
namespace {

// A source and destination image with pixman images over the same pixels.
struct TPair {
  TARGB8888 Src;
  TARGB8888 Dst;
  pixman_image_t* PixSrc = nullptr;
  pixman_image_t* PixDst = nullptr;

  TPair(int32_t W, int32_t H) {
    Src.SetSize(W, H);
    Dst.SetSize(W, H);
    PixSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, Src.ScanLine(0), W * 4);
    PixDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, Dst.ScanLine(0), W * 4);
  }
  ~TPair() {
    pixman_image_unref(PixSrc);
    pixman_image_unref(PixDst);
  }
  size_t Bytes() const { return size_t(Src.Width()) * Src.Height() * 4; }
};

// Random colours and alphas: no pixel is fully transparent or opaque, so no
// shortcut of either side applies and both do the whole arithmetic.
void FillRandom(TARGB8888& Image, uint32_t Seed) {
  std::mt19937 random(Seed);
  for (int32_t y = 0; y < Image.Height(); ++y) {
    uint32_t* row = Image.ScanLine(y);
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const uint32_t p = random();
      const uint32_t a = 1 + (p >> 24) % 254;
      row[x] = a << 24 | (p & 0xFFFFFF);
    }
  }
}

class TPool {
 public:
  TPool(int32_t W, int32_t H, bool Cold) {
    // 1.5 GB of pairs when cold: more than the largest cache this machine
    // could have, so every pair is fetched from memory again.
    const size_t pairBytes = size_t(W) * H * 8;
    const size_t count = Cold ? std::max<size_t>(6, (size_t(1536) << 20) / pairBytes) : 1;
    for (size_t i = 0; i < count; ++i) {
      pairs_.push_back(std::make_unique<TPair>(W, H));
      if (i == 0) {
        FillRandom(pairs_[0]->Src, 1);
        FillRandom(pairs_[0]->Dst, 2);
      } else {
        std::memcpy(pairs_[i]->Src.ScanLine(0), pairs_[0]->Src.ScanLine(0), pairs_[0]->Bytes());
        std::memcpy(pairs_[i]->Dst.ScanLine(0), pairs_[0]->Dst.ScanLine(0), pairs_[0]->Bytes());
      }
    }
  }
  // The three users of an iteration take pairs a third of the pool apart, so
  // a pair is used again only after the whole pool has been walked.
  // The cursor goes on across runs, so a new run does not start on pairs the
  // last one has just used.
  TPair& At(size_t Iteration, int User) {
    return *pairs_[(Iteration + size_t(User) * pairs_.size() / 3) % pairs_.size()];
  }
  size_t NextIteration() { return cursor_++; }

 private:
  size_t cursor_ = 0;
  std::vector<std::unique_ptr<TPair>> pairs_;
};

using TJob = std::function<void(TPair&)>;

struct TOp {
  const char* Name;
  TJob Ours;
  TJob Pixman;
  bool Fill;  // the ceiling is a memset of the destination
};

void Composite(pixman_op_t Op, TPair& P, pixman_image_t* Mask = nullptr) {
  pixman_image_composite32(Op, P.PixSrc, Mask, P.PixDst, 0, 0, 0, 0, 0, 0, P.Src.Width(), P.Src.Height());
}

TJob OursImage(uint8_t Mode, uint32_t Mul = NoMultiply, uint32_t Add = 0) {
  return [=](TPair& P) {
    BlendImageRect(P.Dst, P.Src, 0, 0, 0, 0, P.Src.Width(), P.Src.Height(), Mul, Add, Mode);
  };
}

TJob PixmanOp(pixman_op_t Op) {
  return [=](TPair& P) { Composite(Op, P); };
}

pixman_image_t* SolidMask() {
  static pixman_image_t* mask = [] {
    const pixman_color_t color{0xFFFF, 0xE0E0, 0xC0C0, 0xC0C0};
    return pixman_image_create_solid_fill(&color);
  }();
  return mask;
}

// Our add weighs each source channel by the source's alpha before adding it;
// pixman's ADD takes the source as weighted already. Given the source as its
// own mask, pixman weighs it the same way: the same work.
void WeightedAdd(TPair& P) {
  Composite(PIXMAN_OP_ADD, P, P.PixSrc);
}

std::vector<TOp> Ops() {
  return {
      {"alpha", OursImage(bmAlpha), PixmanOp(PIXMAN_OP_OVER), false},
      {"tinted", OursImage(bmAlpha, 0xC0FFE0C0), [](TPair& P) { Composite(PIXMAN_OP_OVER, P, SolidMask()); },
       false},
      {"add", OursImage(bmAdd), WeightedAdd, false},
      {"copy", OursImage(bmCopy), PixmanOp(PIXMAN_OP_SRC), false},
      {"fill",
       [](TPair& P) { BlendColorRect(P.Dst, 0xFF336699, bmCopy, 0, 0, P.Dst.Width(), P.Dst.Height()); },
       [](TPair& P) {
         pixman_fill(reinterpret_cast<uint32_t*>(P.Dst.ScanLine(0)), P.Dst.Width(), 32, 0, 0, P.Dst.Width(),
                     P.Dst.Height(), 0xFF336699);
       },
       true},
      {"screen", OursImage(bmScreen), PixmanOp(PIXMAN_OP_SCREEN), false},
      {"multiply", OursImage(bmMultiply), PixmanOp(PIXMAN_OP_MULTIPLY), false},
      {"difference", OursImage(bmDifference), PixmanOp(PIXMAN_OP_DIFFERENCE), false},
      {"lighten", OursImage(bmLighten), PixmanOp(PIXMAN_OP_LIGHTEN), false},
      {"darken", OursImage(bmDarken), PixmanOp(PIXMAN_OP_DARKEN), false},
      // pixman has no subtract; its add through the same weighting is the
      // same shape of work.
      {"subtract(peer:add)", OursImage(bmSubtract), WeightedAdd, false},
      // pixman's add with an a8r8g8b8 mask has no fast path, so the two
      // above are also given against pixman's plain add, its fastest form
      // (a lighter operation than ours: it takes the source as weighted
      // already).
      {"add(peer:unweighted)", OursImage(bmAdd), PixmanOp(PIXMAN_OP_ADD), false},
      {"subtract(peer:unweighted_add)", OursImage(bmSubtract), PixmanOp(PIXMAN_OP_ADD), false},
  };
}

void RunOp(benchmark::State& State, const TOp& Op, int32_t W, int32_t H, bool Cold) {
  bench::RunInTurns(
      State, bench::CachedPool<TPool>(W, H, Cold), [&](TPair& p) { Op.Ours(p); },
      [&](TPair& p) { Op.Pixman(p); },
      [&](TPair& p) {
        if (Op.Fill) {
          std::memset(p.Dst.ScanLine(0), 0x5A, p.Bytes());
        } else {
          std::memcpy(p.Dst.ScanLine(0), p.Src.ScanLine(0), p.Bytes());
        }
      });
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(W) * H * 4);
  std::string label = ActiveBlendKernels().Name;
  if (Op.Fill) {
    // A fill writes one stream as the memset does, but the memset is no
    // ceiling: it is a figure to compare with, and ours may pass it.
    const double vsMemset = State.counters["vs_memcpy"];
    State.counters.erase("vs_memcpy");
    State.counters["vs_memset"] = vsMemset;
    label += vsMemset > 1 ? " (memset is no bound: ours passes it)" : " (memset is no bound)";
  }
  State.SetLabel(label);
}

// Each benchmark runs 0.3 s of our time, unless the command line sets
// --benchmark_min_time: a benchmark's own minimum would win over the flag,
// and CI runs every benchmark briefly.
void RegisterAll(bool ownMinTime) {
  struct Size {
    int32_t W, H;
  };
  for (Size size : {Size{800, 600}, Size{799, 600}, Size{1280, 720}}) {
    for (bool cold : {false, true}) {
      for (const TOp& op : Ops()) {
        const std::string name = std::string(op.Name) + "/" + std::to_string(size.W) + "x" +
                                 std::to_string(size.H) + (cold ? "/cold" : "/hot");
        benchmark::internal::Benchmark* registered =
            benchmark::RegisterBenchmark(
                name.c_str(),
                [op, size, cold](benchmark::State& State) { RunOp(State, op, size.W, size.H, cold); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        if (ownMinTime) registered->MinTime(0.3);
      }
    }
  }
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
  kiv::bench::ChooseKernels(argc, argv);
  return kiv::bench::RunWithOwnMinTime(argc, argv, kiv::RegisterAll);
}
