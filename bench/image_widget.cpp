// 64 image widgets per frame: a 1280 x 720 background picture and 63
// sprites of 10-layer animations, a third of them moving with easing and a
// third fading. Each frame updates every widget, queues it on the
// compositor and renders the 1280 x 720 frame. The peer ("render") is the
// compositor alone on the same layers: the commands that frame queued, put
// back into the queue as they were and rendered. Goals: update and queue
// under 0.25 ms a frame (widgets_us); the whole frame within 1.3 x the
// compositor alone (frame/render).
// In a real frame the render follows the widgets' update, which pushes the
// render's tables, code and the tail of the pictures out of the nearer
// caches. The peer gets the same start: a twin scene is updated (not
// timed) just before it renders, so that both renders begin equally cold.
// The earlier arrangement, the peer rendering straight after our render
// with everything its render touches still warm, is kept as render_hot_us
// and frame/render_hot for comparison. Timing starts after a few untimed
// frames, so that no contender pays the first touch of its frame image.
// The argument is the number of hit-area layers of a sprite: 0 is a
// flip-book whose layers take turns (three of the ten drawn at a time), 7
// keeps three layers drawn and seven layers of hit areas.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ThreadTime.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int kSprites = 63, kLayers = 10, kKeys = 20, kDrawnLayers = 3;
// Frames run before timing: page faults of fresh stores and the compositor's
// redraw counters settle in them.
constexpr int kWarmFrames = 8;

// Layers of moving solid quads, looping. With HitLayers the first
// kDrawnLayers are drawn and the others are hit areas; without, each key
// shows kDrawnLayers of the layers in turn and hides the others.
void Fill(TABMPMotion10& Motion, uint32_t Seed, int HitLayers) {
  uint32_t random = Seed;
  auto next = [&random] {
    random = random * 1103515245u + 12345u;
    return random >> 16;
  };
  Motion.SetLayerCount(kLayers);
  for (int l = 0; l < kLayers; ++l) {
    auto& keys = Motion.Layers[size_t(l)]->Keys;
    keys.resize(kKeys);
    for (int k = 0; k < kKeys; ++k) {
      TABMPKey& key = keys[size_t(k)];
      key = TABMPKey();
      key.Time = k * 100;
      if (HitLayers > 0)
        key.Kind = l < kLayers - HitLayers ? 1 : 6;
      else
        key.Kind = (k + l) % kLayers < kDrawnLayers ? 1 : 0;
      key.X = static_cast<int16_t>(next() % 60);
      key.Y = static_cast<int16_t>(next() % 60);
      key.Width = static_cast<int16_t>(20 + next() % 40);
      key.Height = static_cast<int16_t>(20 + next() % 40);
      key.MulColor = next() * 2654435761u & 0xFFFFFF;
      key.Opacity = static_cast<uint8_t>(128 + next() % 128);
      key.Blend = 1;
      key.GeometryMode = 1;
      key.ColorMode = 1;
    }
    keys.back().Action = 1;  // loops
  }
}

// The thread's processor time since Start (a bench::ThreadSeconds()).
double Seconds(double Start) { return bench::ThreadSeconds() - Start; }

struct TScene {
  explicit TScene(int HitLayers) {
    SystemSettings.ScreenWidth = kWidth;
    SystemSettings.ScreenHeight = kHeight;
    TARGB8888 picture;
    picture.SetSize(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        picture.ScanLine(y)[x] = 0xFF000000u | uint32_t(x / 5) << 16 | uint32_t(y / 3);
    TMemoryStream bmp;
    picture.SaveToStream(&bmp);
    background = bmp.Bytes();
    DataFileExistsHook = [](const std::string& Name) { return Name == "bg.bmp"; };
    DataFileOpenHook = [this](const std::string& Name) -> std::unique_ptr<TMemoryStream> {
      return Name == "bg.bmp" ? std::make_unique<TMemoryStream>(background) : nullptr;
    };

    widgets.push_back(std::make_unique<TImageLib>());
    widgets[0]->LoadImage("bg.bmp");
    widgets[0]->EnableNow();
    for (int s = 0; s < kSprites; ++s) {
      auto widget = std::make_unique<TImageLib>();
      widget->FillRect(0, 0, 1, 1, 0xFFFFFFFF);
      Fill(*widget->Animation().Data()->Motions[0], 1000u + uint32_t(s), HitLayers);
      widget->Animation().SetMotion(0);
      widget->EnableNow();
      widget->MoveTo(40 + (s % 9) * 130, 30 + (s / 9) * 95, s, 100, 100, 0, 0);
      widget->SetCollisionSize(60, 60);
      widgets.push_back(std::move(widget));
    }
    out.SetSize(kWidth, kHeight);
  }
  ~TScene() {
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
  }

  // Every 50 frames a third of the sprites set off on a move and another
  // third on a fade, so that some are always under way.
  void Direct(int Frame) {
    if (Frame % 50 != 0) return;
    const bool out = (Frame / 50) % 2 == 0;
    for (int s = 0; s < kSprites; ++s) {
      TImageLib& w = *widgets[size_t(s + 1)];
      if (s % 3 == 0) {
        w.SetMoveMode(uint8_t(1 + s % 6), 100);
        w.MoveTo(40 + (s % 9) * 130 + (out ? 60 : 0), 30 + (s / 9) * 95 + (out ? 20 : 0), s, out ? 120 : 100,
                 out ? 120 : 100, 0, 800);
      } else if (s % 3 == 1) {
        w.FadeTo(out ? 64 : 255, 800);
      }
    }
  }

  void UpdateAndQueue(int Frame) {
    Direct(Frame);
    out.ResetQueue();
    for (auto& w : widgets) {
      w->Update(0, 16);
      w->Draw(&out, 1, 0, 0, 1.0f, 1.0f, 0);
    }
  }

  void Render() { out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536); }

  std::vector<uint8_t> background;
  std::vector<std::unique_ptr<TImageLib>> widgets;
  TARGB8888CellDraw out;
};

void BM_ImageWidgetsPerFrame(benchmark::State& State) {
  const int hitLayers = static_cast<int>(State.range(0));
  TScene scene(hitLayers);
  // Stepped exactly as the scene, untimed, to leave the cache as the
  // widgets' update leaves it before our render.
  TScene twin(hitLayers);
  TARGB8888CellDraw peer, hotPeer;
  peer.SetSize(kWidth, kHeight);
  hotPeer.SetSize(kWidth, kHeight);
  std::vector<TCellDrawCommand> queued;
  double widgets = 0, render = 0, alone = 0, aloneHot = 0, commands = 0;
  int frame = 0;
  // Renders the queued commands on Peer, timed.
  auto renderAlone = [&queued](TARGB8888CellDraw& Peer) {
    const double start = bench::ThreadSeconds();
    Peer.ResetQueue();
    std::copy(queued.begin(), queued.end(), Peer.Commands.begin());
    Peer.CommandCount = static_cast<int32_t>(queued.size());
    Peer.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
    const double seconds = Seconds(start);
    benchmark::DoNotOptimize(Peer.FrameImage.ScanLine(0)[0]);
    return seconds;
  };
  // One frame of the scene and the peers' renders of its commands.
  auto step = [&] {
    double start = bench::ThreadSeconds();
    scene.UpdateAndQueue(frame);
    widgets += Seconds(start);
    // The peers render the same commands, queued as they were.
    queued.assign(scene.out.Commands.begin(), scene.out.Commands.begin() + scene.out.CommandCount);
    commands += double(queued.size());
    start = bench::ThreadSeconds();
    scene.Render();
    render += Seconds(start);

    aloneHot += renderAlone(hotPeer);
    twin.UpdateAndQueue(frame++);
    twin.out.ResetQueue();
    alone += renderAlone(peer);
  };
  // Untimed frames first: each frame image's first frame takes a page fault
  // per page, and whichever contender's store the allocator had to take
  // fresh from the system would otherwise pay them alone.
  for (int i = 0; i < kWarmFrames; ++i) step();
  widgets = render = alone = aloneHot = commands = 0;
  for (auto _ : State) step();
  const double frames = static_cast<double>(State.iterations());
  State.counters["widgets_us"] = widgets / frames * 1e6;
  State.counters["frame_us"] = (widgets + render) / frames * 1e6;
  State.counters["render_us"] = alone / frames * 1e6;
  State.counters["render_hot_us"] = aloneHot / frames * 1e6;
  State.counters["frame/render"] = alone > 0 ? (widgets + render) / alone : 0;
  State.counters["frame/render_hot"] = aloneHot > 0 ? (widgets + render) / aloneHot : 0;
  State.counters["commands"] = commands / frames;
}
BENCHMARK(BM_ImageWidgetsPerFrame)->Arg(0)->Arg(kLayers - kDrawnLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv
