// The object manager with 1000 image objects (small looping rectangle
// animations, spread over an 800 x 600 screen, every tenth mouse-opaque).
// A frame is UpdateAll, Draw (queued on the compositor, not rendered),
// DispatchMouse at a moving pointer and 100 FindByName calls. The peer
// ("widgets") is the same widgets updated and queued in a plain loop
// without the manager. Goals: a frame under 1 ms;
// FindByName of a cached name under 50 ns and a miss among the 1000 under
// 2 us, against an unordered_map of lower-cased names as the peer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {
namespace {

constexpr int kObjects = 1000;

std::string NameOf(int i) { return "0_Sprite" + std::to_string(i) + ",0"; }

struct TScene {
  TScene() {
    SystemSettings.ScreenWidth = 800;
    SystemSettings.ScreenHeight = 600;
    out.SetSize(800, 600);
    for (int i = 0; i < kObjects; ++i) {
      auto object = std::make_unique<TKivObjectDataImage>(NameOf(i));
      TImageLib& w = *object->Widget();
      w.LoadImage("rect,0,0,16,16,$ff" + std::to_string(100000 + i));
      w.MoveTo(i * 37 % 784, i * 53 % 584, i % 50, 100, 100, 0, 0);
      w.MoveTo((i * 37 + 200) % 784, i * 53 % 584, i % 50, 100, 100, 0, 4000);
      w.SetInputMask(1);
      w.SetMouseOpaque(i % 10 == 0);
      w.EnableNow();
      widgets.push_back(&w);
      manager.Add(std::move(object));
    }
  }
  TKivObjectManager manager{nullptr, nullptr};
  std::vector<TImageLib*> widgets;
  TARGB8888CellDraw out;
};

void BM_ObjectManagerFrame(benchmark::State& state) {
  TScene scene;
  int frame = 0;
  size_t found = 0;
  for (auto _ : state) {
    scene.out.ResetQueue();
    scene.manager.UpdateAll(1, 16, kLayersScene);
    scene.manager.Draw(&scene.out, 1, true, kLayersScene);
    scene.manager.DispatchMouse(1, 0, frame * 7 % 800, frame * 3 % 600, kLayersPointer);
    for (int i = 0; i < 100; ++i) found += scene.manager.FindByName(NameOf((frame + i * 13) % kObjects)) != nullptr;
    ++frame;
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ObjectManagerFrame)->Unit(benchmark::kMicrosecond);

// The peer: the widgets updated and queued without the manager.
void BM_WidgetsAlonePerFrame(benchmark::State& state) {
  TScene scene;
  for (auto _ : state) {
    scene.out.ResetQueue();
    for (TImageLib* w : scene.widgets) w->Update(1, 16);
    for (TImageLib* w : scene.widgets) w->Draw(&scene.out, 1, 0, 0, 1.0f, 1.0f, 0);
  }
}
BENCHMARK(BM_WidgetsAlonePerFrame)->Unit(benchmark::kMicrosecond);

void BM_FindByNameCached(benchmark::State& state) {
  TScene scene;
  const std::string name = NameOf(500);
  for (auto _ : state) benchmark::DoNotOptimize(scene.manager.FindByName(name));
}
BENCHMARK(BM_FindByNameCached);

void BM_FindByNameMiss(benchmark::State& state) {
  TScene scene;
  const std::string name = "0_Nobody,0";
  for (auto _ : state) benchmark::DoNotOptimize(scene.manager.FindByName(name));
}
BENCHMARK(BM_FindByNameMiss);

// The peer of both lookups: a hash map of the lower-cased names.
void BM_UnorderedMapLookup(benchmark::State& state) {
  std::unordered_map<std::string, int> names;
  for (int i = 0; i < kObjects; ++i) names[SjisLowerCase(NameOf(i))] = i;
  const std::string name = state.range(0) ? NameOf(500) : "0_Nobody,0";
  for (auto _ : state) benchmark::DoNotOptimize(names.find(SjisLowerCase(name)));
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(1)->Arg(0);

}  // namespace
}  // namespace kiv
