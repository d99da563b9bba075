// The transition layer over a 1280 x 720 scene of 8 layers (a moving
// background and seven half-screen pictures blended over it, all moving, so
// that every strip of the frame is drawn each frame). Per frame, in one run:
// the scene alone through a live layer ("scene"), the same scene through a
// whole-screen cross-fade or rule fade ("frame"), and the peer, the
// cross-fade kernel alone on one 1280 x 720 frame ("kernel"). Goal: the
// transition adds at most 1.2 x the kernel's cost over the scene alone
// (added/kernel <= 1.2).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ThreadTime.h"
#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 1280, kHeight = 720, kLayers = 8;

// The thread's processor time since Start (a bench::ThreadSeconds()).
double Seconds(double Start) { return bench::ThreadSeconds() - Start; }

std::unique_ptr<TARGB8888> Picture(int32_t W, int32_t H, uint32_t Seed) {
  auto image = std::make_unique<TARGB8888>();
  image->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      image->ScanLine(y)[x] =
          0xFF000000u | ((uint32_t(x) * Seed) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | Seed;
  return image;
}

struct TScene {
  TScene() {
    pictures.push_back(Picture(kWidth + 16, kHeight, 3));
    for (int l = 1; l < kLayers; ++l)
      pictures.push_back(Picture(kWidth / 2, kHeight / 2, uint32_t(5 + l * 7)));
    std::vector<uint8_t> rule;
    {
      TARGB8888 picture;
      picture.SetSize(kWidth, kHeight);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
          picture.ScanLine(y)[x] = 0xFF000000u | uint32_t((x + y) * 255 / 2000);
      TMemoryStream bmp;
      picture.SaveToStream(&bmp);
      rule = bmp.Bytes();
    }
    DataFileExistsHook = [](const std::string& Name) { return Name == "rule.bmp"; };
    DataFileOpenHook = [rule](const std::string& Name) -> std::unique_ptr<TMemoryStream> {
      return Name == "rule.bmp" ? std::make_unique<TMemoryStream>(rule) : nullptr;
    };
  }
  ~TScene() {
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
  }

  // Every layer one pixel further each frame, back and forth.
  void Queue(TARGB8888CellDraw& Cd, int Frame) const {
    const float shift = float(Frame % 16);
    Cd.AddImageRect(pictures[0].get(), 0, -shift, 0, 0, 0, kWidth + 16, kHeight, 10, 0, 255, 0, 0xFFFFFF,
                    bmCopy);
    for (int l = 1; l < kLayers; ++l)
      Cd.AddImageRect(pictures[size_t(l)].get(), 0, float((l * 97) % (kWidth / 2)) + shift,
                      float((l * 53) % (kHeight / 2)), 0, 0, kWidth / 2, kHeight / 2, float(10 + l), 0, 200,
                      0, 0xFFFFFF, bmAlpha);
  }

  std::vector<std::unique_ptr<TARGB8888>> pictures;
};

// A layer of the frame's size whose scene is the benchmark's.
std::unique_ptr<TKivGraphic> Layer(const TScene& Scene, int& Frame) {
  auto graphic = std::make_unique<TKivGraphic>();
  graphic->SetSize(kWidth, kHeight);
  TKivGraphic* g = graphic.get();
  graphic->OnDraw = [g, &Scene, &Frame](bool Interlaced, bool, int32_t Limit) {
    Scene.Queue(*g->Compositor(), Frame);
    g->Render(Interlaced, Limit, 0, 0, 1.0f, 1.0f);
  };
  return graphic;
}

// Argument 0: a cross-fade; 1: a rule fade.
void BM_TransitionPerFrame(benchmark::State& State) {
  const bool rule = State.range(0) == 1;
  TScene scene;
  int frame = 0;
  const std::unique_ptr<TKivGraphic> live = Layer(scene, frame), fading = Layer(scene, frame);
  fading->OnDraw(false, true, 65535);
  fading->Capture(65535);
  if (rule)
    fading->StartRuleFadeIn(1 << 30, 65535, 3, "rule.bmp");
  else
    fading->StartFadeIn(1 << 30, 65535);
  fading->Advance(1 << 29);  // half way, for as long as the benchmark runs

  TARGB8888 receiver, target, out;
  receiver.Assign(&fading->CaptureImage());
  target.Assign(&fading->Compositor()->FrameImage);
  out.SetSize(kWidth, kHeight);

  double alone = 0, withTransition = 0, kernel = 0;
  for (auto _ : State) {
    ++frame;
    double start = bench::ThreadSeconds();
    live->OnDraw(false, true, 65535);
    alone += Seconds(start);
    benchmark::DoNotOptimize(live->GetScreenImage()->ScanLine(0)[0]);

    start = bench::ThreadSeconds();
    fading->OnDraw(false, true, 65535);
    withTransition += Seconds(start);
    benchmark::DoNotOptimize(fading->GetScreenImage()->ScanLine(0)[0]);

    start = bench::ThreadSeconds();
    receiver.CrossFadeTo(&out, &target, 0, 0, 0, 0, kWidth, kHeight, 128);
    kernel += Seconds(start);
    benchmark::DoNotOptimize(out.ScanLine(0)[0]);
  }
  const double frames = static_cast<double>(State.iterations());
  State.counters["scene_us"] = alone / frames * 1e6;
  State.counters["frame_us"] = withTransition / frames * 1e6;
  State.counters["kernel_us"] = kernel / frames * 1e6;
  State.counters["added/kernel"] = kernel > 0 ? (withTransition - alone) / kernel : 0;
}
BENCHMARK(BM_TransitionPerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv
