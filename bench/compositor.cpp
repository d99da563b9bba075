// The frame compositor composing 1280x720 frames of N = 1, 4, 8 and 16
// full-screen alpha-blended layers (every other layer, the first among
// them, moved by a pixel each frame, so every strip changes), rendered and presented to a display's back
// buffer, against pixman doing the same work in the same run: a background
// fill, N OVER composites of the whole frame and a copy to the back buffer.
//   compose/N   reports our mean frame time and the counters, which take
//               the fastest iteration of each side (on a machine that others
//               share, the slow iterations measure the others)
//                 best_ms      our frame
//                 pixman_ms    pixman's frame
//                 bound_ms     the least time the frame's memory traffic
//                              takes: N layers and the frame read (by the
//                              present), the frame and the back buffer
//                              written, (N + 1) frames at the read rate and
//                              2 at the write rate, both measured in the same
//                              run over a working set of the scene's size
//                              (N + 2 frames), so the bound sits in whichever
//                              cache level or memory that size reaches
//                 bound_cache_ms  the same traffic at the rates of one frame
//                              held in the caches
//                 bound_mem_ms the same traffic at the rates of a pool far
//                              larger than the caches (main memory)
//                 vs_bound     our time / bound_ms (1: at the bound; a true
//                              bound cannot be passed)
//                 vs_pixman    pixman's time / ours (above 1: we are faster)
//               The read rate is a vector sum over the bytes; a copy reads and
//               writes each byte, so the write rate is what a memcpy takes
//               beyond reading the same bytes.
//   compose_avx2/N  where the processor has AVX-512 (and the run uses
//               it): the same frames with the AVX2 kernels forced, the
//               figures a processor without AVX-512 gets, printed beside
//               compose/N's;
//   unchanged/N the same layers, nothing moved: a frame's cost once the
//               strips of the last change are done;
//   one_strip/N the same layers with one small rectangle moved inside one
//               strip each frame; vs_full is its best time / compose/N's
//               best frame.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KernelChoice.h"
#include "OwnMinTimeMain.h"
#include "TurnTaking.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/display.h"

namespace kiv {
namespace {

constexpr int32_t Width = 1280, Height = 720;
constexpr size_t FrameBytes = size_t(Width) * Height * 4;
constexpr uint32_t Back = 0x203040;
// Frames of the bandwidth pool: far larger than the last-level cache of one
// core complex, so that cycling through it reads from main memory.
constexpr size_t PoolFrames = 32;

// Frame-sized buffers for measuring the read and copy rates.
struct TBandwidthPool {
  std::vector<std::unique_ptr<uint32_t[]>> Frames;
  size_t Next = 0;
  TBandwidthPool() {
    for (size_t i = 0; i < PoolFrames; ++i) {
      Frames.emplace_back(new uint32_t[FrameBytes / 4]);
      std::memset(Frames.back().get(), int(i), FrameBytes);
    }
  }
};

TBandwidthPool& Pool() {
  static TBandwidthPool pool;
  return pool;
}

// Reads every byte of a frame (a sum with four 16-byte lanes).
uint64_t ReadFrame(const uint32_t* Pixels) {
  const auto* p = reinterpret_cast<const __m128i*>(Pixels);
  __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
  for (size_t i = 0; i < FrameBytes / 16; i += 4) {
    a = _mm_add_epi64(a, _mm_load_si128(p + i));
    b = _mm_add_epi64(b, _mm_load_si128(p + i + 1));
    c = _mm_add_epi64(c, _mm_load_si128(p + i + 2));
    d = _mm_add_epi64(d, _mm_load_si128(p + i + 3));
  }
  const __m128i sum = _mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(c, d));
  return uint64_t(_mm_cvtsi128_si64(sum)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}

// Seconds per frame to read, and to copy, a working set of `Frames` pool
// frames (at least 2): reads walk the set, copies move its first half into
// its second, each pass going on where the last stopped so that a set too
// large for the caches comes from memory every time.
struct TRates {
  double Read = 1e9, Copy = 1e9;
  void Measure(size_t Frames) {
    TBandwidthPool& pool = Pool();
    const size_t half = std::max<size_t>(1, Frames / 2);
    size_t at = 0;
    const double read = bench::WallSeconds([&] {
      uint64_t sum = 0;
      for (size_t i = 0; i < Frames; ++i) sum += ReadFrame(pool.Frames[(at + i) % Frames].get());
      benchmark::DoNotOptimize(sum);
    });
    Read = std::min(Read, read / double(Frames));
    const double copy = bench::WallSeconds([&] {
      for (size_t i = 0; i < half; ++i)
        std::memcpy(pool.Frames[half + i].get(), pool.Frames[i].get(), FrameBytes);
      benchmark::DoNotOptimize(pool.Frames[half].get());
    });
    Copy = std::min(Copy, copy / double(half));
  }
  // The least time of reading `Reads` frames and writing `Writes`.
  double Bound(double Reads, double Writes) const {
    return Reads * Read + Writes * std::max(0.0, Copy - Read);
  }
};

// A display that takes frames and shows nothing.
class TNullDisplay : public platform::TDisplay {
 public:
  bool SetMode(bool, int w, int h) override { return width_ = w, height_ = h, true; }
  bool IsFullScreen() const override { return false; }
  int BufferWidth() const override { return width_; }
  int BufferHeight() const override { return height_; }
  void GetDesktopSize(int& w, int& h) const override { w = Width, h = Height; }
  std::vector<platform::TDisplayMode> DisplayModes() const override { return {{Width, Height, 32, 60}}; }
  bool Present(const uint32_t*, int, int, int) override { return true; }
  bool PresentRows(const uint32_t*, int, int, int, int, int) override { return true; }

 private:
  int width_ = 0, height_ = 0;
};

// Random colours and alphas strictly between 0 and 255.
void FillRandom(TARGB8888& Image, uint32_t Seed) {
  std::mt19937 random(Seed);
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const uint32_t p = random();
      Image.ScanLine(y)[x] = (1 + (p >> 24) % 254) << 24 | (p & 0xFFFFFF);
    }
  Image.UpdateAlphaInUse();
}

pixman_image_t* PixmanOf(uint32_t* Pixels) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, Width, Height, Pixels, Width * 4);
}

// N layers, our compositor and display, pixman's frame and back buffer.
struct TScene {
  int32_t N;
  std::vector<std::unique_ptr<TARGB8888>> Layers;
  std::vector<pixman_image_t*> PixLayers;
  TNullDisplay Display;
  TDDDD7 Draw{&Display};
  TARGB8888CellDraw Cd;
  std::vector<uint32_t> PixFrame, PixBack;
  pixman_image_t* PixFrameImage;
  pixman_image_t* PixBackImage;
  pixman_image_t* BackFill;
  int64_t Frame = 0;

  explicit TScene(int32_t Layers_) : N(Layers_) {
    for (int32_t i = 0; i < N; ++i) {
      Layers.push_back(std::make_unique<TARGB8888>());
      Layers.back()->SetSize(Width, Height);
      FillRandom(*Layers.back(), uint32_t(i + 1));
      PixLayers.push_back(PixmanOf(Layers.back()->ScanLine(0)));
    }
    Draw.GameWidth = Width, Draw.GameHeight = Height;
    Draw.TryInitialize();
    Cd.SetSize(Width, Height);
    PixFrame.assign(size_t(Width) * Height, 0);
    PixBack.assign(size_t(Width) * Height, 0);
    PixFrameImage = PixmanOf(PixFrame.data());
    PixBackImage = PixmanOf(PixBack.data());
    const pixman_color_t color{0x2020, 0x3030, 0x4040, 0xFFFF};
    BackFill = pixman_image_create_solid_fill(&color);
  }
  ~TScene() {
    for (pixman_image_t* image : PixLayers) pixman_image_unref(image);
    pixman_image_unref(PixFrameImage);
    pixman_image_unref(PixBackImage);
    pixman_image_unref(BackFill);
  }

  int32_t Offset(int32_t Layer, bool Moving) const {
    return Moving && Layer % 2 == 0 ? int32_t(Frame & 1) : 0;
  }

  // One frame of ours: queue, render, present the strips drawn.
  void Ours(bool Moving, bool MoveOneStrip) {
    for (int32_t i = 0; i < N; ++i)
      Cd.AddImageRect(Layers[size_t(i)].get(), 0, float(Offset(i, Moving)), 0, 0, 0, Width, Height, float(i),
                      0, 255, 0, 0xFFFFFF, bmAlpha);
    if (MoveOneStrip)
      Cd.AddFillRect(0xFFFFFFFF, bmCopy, float(100 + (Frame & 1)), 310, float(140 + (Frame & 1)), 330, 100,
                     0);
    Cd.Render(Back, false, 0, 0, 1, 1, 65536);
    Cd.PresentToDirectDraw(Draw, 0, 0, false, false);
    ++Frame;
  }

  void Pixman() {
    pixman_image_composite32(PIXMAN_OP_SRC, BackFill, nullptr, PixFrameImage, 0, 0, 0, 0, 0, 0, Width,
                             Height);
    for (int32_t i = 0; i < N; ++i) {
      const int32_t x = Offset(i, true);
      pixman_image_composite32(PIXMAN_OP_OVER, PixLayers[size_t(i)], nullptr, PixFrameImage, 0, 0, 0, 0, x, 0,
                               Width - x, Height);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, PixFrameImage, nullptr, PixBackImage, 0, 0, 0, 0, 0, 0, Width,
                             Height);
  }
};

TScene& SceneFor(int32_t N) {
  static std::unique_ptr<TScene> scene;
  if (!scene || scene->N != N) {
    scene.reset();
    scene = std::make_unique<TScene>(N);
  }
  return *scene;
}

// The kernel set the run chose (the fastest, or the one --kernels named).
const TBlendKernelSet*& ChosenKernels() {
  static const TBlendKernelSet* chosen = nullptr;
  return chosen;
}

// Our full frame time per layer count, for the one-strip comparison.
std::map<int32_t, double>& FullFrameSeconds() {
  static std::map<int32_t, double> seconds;
  return seconds;
}

void Compose(benchmark::State& State, int32_t N) {
  TScene& s = SceneFor(N);
  const bool forced = &ActiveBlendKernels() != ChosenKernels();
  // The counters compare the fastest frame of each side: on a machine that
  // others share, the slow iterations measure the others.
  double ours = 1e9, pixman = 1e9;
  TRates scene, cache, memory;
  // The sides take turns at going first: the side that runs second finds
  // the layers the other has just read in the caches, while the bandwidth
  // passes below leave them cold for the side that runs first.
  bool oursFirst = true;
  for (auto _ : State) {
    double mine = 0;
    const auto runOurs = [&] { mine = bench::WallSeconds([&] { s.Ours(true, false); }); };
    const auto runPixman = [&] { pixman = std::min(pixman, bench::WallSeconds([&] { s.Pixman(); })); };
    if (oursFirst) {
      runOurs();
      runPixman();
    } else {
      runPixman();
      runOurs();
    }
    oursFirst = !oursFirst;
    scene.Measure(size_t(N) + 2);
    cache.Measure(2);
    memory.Measure(PoolFrames);
    State.SetIterationTime(mine);
    ours = std::min(ours, mine);
  }
  const double reads = double(N + 1), writes = 2;
  const double bound = scene.Bound(reads, writes);
  if (!forced) FullFrameSeconds()[N] = ours;
  State.counters["best_ms"] = ours * 1e3;
  State.counters["pixman_ms"] = pixman * 1e3;
  State.counters["bound_ms"] = bound * 1e3;
  State.counters["bound_cache_ms"] = cache.Bound(reads, writes) * 1e3;
  State.counters["bound_mem_ms"] = memory.Bound(reads, writes) * 1e3;
  State.counters["vs_bound"] = ours / bound;
  State.counters["vs_pixman"] = pixman / ours;
  State.SetLabel(ActiveBlendKernels().Name);
}

void Unchanged(benchmark::State& State, int32_t N) {
  TScene& s = SceneFor(N);
  for (int i = 0; i < 4; ++i) s.Ours(false, false);
  double best = 1e9;
  for (auto _ : State) {
    const double mine = bench::WallSeconds([&] { s.Ours(false, false); });
    State.SetIterationTime(mine);
    best = std::min(best, mine);
  }
  State.counters["best_us"] = best * 1e6;
}

void OneStrip(benchmark::State& State, int32_t N) {
  TScene& s = SceneFor(N);
  for (int i = 0; i < 4; ++i) s.Ours(false, true);
  double best = 1e9;
  for (auto _ : State) {
    const double mine = bench::WallSeconds([&] { s.Ours(false, true); });
    State.SetIterationTime(mine);
    best = std::min(best, mine);
  }
  State.counters["best_ms"] = best * 1e3;
  const auto full = FullFrameSeconds().find(N);
  if (full != FullFrameSeconds().end() && full->second > 0) State.counters["vs_full"] = best / full->second;
}

// The compose frames with the AVX2 kernels forced, the set chosen before
// put back afterwards.
void ComposeAvx2(benchmark::State& State, int32_t N) {
  UseBlendKernels(TKernelIsa::AVX2);
  Compose(State, N);
  UseBlendKernels(*ChosenKernels());
}

void RegisterAll(bool ownMinTime) {
  // Where the run uses the AVX-512 set, the AVX2 figures go beside it.
  const bool wide = WideBlendKernels() && &ActiveBlendKernels() == WideBlendKernels();
  ChosenKernels() = &ActiveBlendKernels();
  for (int32_t n : {1, 4, 8, 16}) {
    const std::string suffix = "/" + std::to_string(n);
    const struct {
      std::string name;
      void (*run)(benchmark::State&, int32_t);
      benchmark::TimeUnit unit;
      bool wideOnly;
    } runs[] = {
        {"compose" + suffix, Compose, benchmark::kMillisecond, false},
        {"compose_avx2" + suffix, ComposeAvx2, benchmark::kMillisecond, true},
        {"unchanged" + suffix, Unchanged, benchmark::kMicrosecond, false},
        {"one_strip" + suffix, OneStrip, benchmark::kMillisecond, false},
    };
    for (const auto& r : runs) {
      if (r.wideOnly && !wide) continue;
      auto* registered = benchmark::RegisterBenchmark(
                             r.name.c_str(), [run = r.run, n](benchmark::State& State) { run(State, n); })
                             ->UseManualTime()
                             ->Unit(r.unit);
      if (ownMinTime) registered->MinTime(0.5);
    }
  }
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
  kiv::bench::ChooseKernels(argc, argv);
  return kiv::bench::RunWithOwnMinTime(argc, argv, kiv::RegisterAll);
}
