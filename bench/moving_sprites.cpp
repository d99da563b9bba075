// N moving sprites over a still 800x600 background, the whole frame from the
// queue to the picture handed to X, against a plain SDL2 program drawing the
// same frame with SDL's software renderer.
// - ours: the compositor queues the background and N sprites (64x64 with
//   soft alpha, alpha-blended), renders the strips that changed and presents
//   them through the display component into a real SDL window.
// - peer: a second window with SDL's software renderer: the background
//   texture copied whole, N sprite textures blended, SDL_RenderPresent.
// Both move the same sprites along the same paths and alternate frame by
// frame, so load on the machine falls on both alike. Each frame is timed by
// the thread's processor time (SDL's software renderer and our compositor
// both work on the calling thread; the X server's share is in neither) and
// by wall time (which includes waiting for the X server to take the picture).
// Under Xvfb (or any X display) the windows are real; without a display
// SDL's offscreen driver stands in, which shows nothing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ThreadTime.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/window.h"

namespace {

using namespace kiv;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 800, kHeight = 600, kSprite = 64;

// The background: an opaque gradient with some texture in it.
uint32_t BackgroundPixel(int x, int y) {
  return 0xFF000000u | uint32_t(x * 255 / kWidth) << 16 | uint32_t((x ^ y) & 0xFF) << 8 |
         uint32_t(y * 255 / kHeight);
}

// A sprite: a disc whose edge fades out, premultiplied for SDL (SDL's blend
// takes straight alpha; our pixels are straight as well).
uint32_t SpritePixel(int x, int y) {
  const double dx = x - kSprite / 2 + 0.5, dy = y - kSprite / 2 + 0.5;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double a = std::clamp((kSprite / 2 - d) / 6.0, 0.0, 1.0);
  return uint32_t(std::lround(a * 255)) << 24 | uint32_t(200 + x) << 16 | uint32_t(60 + y * 2) << 8 | 90u;
}

// Where sprite i is in frame f: each moves on a line of its own, bouncing
// off the frame's edges.
void SpritePlace(int i, int f, int& x, int& y) {
  const uint32_t seed = uint32_t(i) * 2654435761u;
  const int speedX = 1 + int(seed % 5), speedY = 1 + int((seed >> 8) % 4);
  auto bounce = [](int start, int travel, int range) {
    const int p = (start + travel) % (2 * range);
    return p < range ? p : 2 * range - p;
  };
  x = bounce(int((seed >> 4) % (kWidth - kSprite)), f * speedX, kWidth - kSprite);
  y = bounce(int((seed >> 12) % (kHeight - kSprite)), f * speedY, kHeight - kSprite);
}

// The engine's side: its window, display component and compositor.
struct TOurs {
  std::unique_ptr<platform::TWindow> window;
  std::unique_ptr<TDDDD7> draw;
  TARGB8888CellDraw compositor;
  TARGB8888 background, sprite;

  bool Open(std::string& error) {
    window = platform::CreateMainWindow(&error);
    if (!window) return false;
    draw = std::make_unique<TDDDD7>(&window->Display());
    draw->GameWidth = kWidth, draw->GameHeight = kHeight;
    if (!draw->TryInitialize()) return error = "no display mode", false;
    window->SetClientSize(kWidth, kHeight);
    window->Show();
    compositor.SetSize(kWidth, kHeight);
    background.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) background.ScanLine(y)[x] = BackgroundPixel(x, y);
    background.UpdateAlphaInUse();
    background.Changed();
    sprite.SetSize(kSprite, kSprite);
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) sprite.ScanLine(y)[x] = SpritePixel(x, y);
    sprite.UpdateAlphaInUse();
    sprite.Changed();
    return true;
  }

  void Frame(int n, int f) {
    compositor.AddImageRect(&background, 0, 0, 0, 0, 0, kWidth, kHeight, 0, 0, 255, 0, 0xFFFFFF, 2);
    for (int i = 0; i < n; ++i) {
      int x, y;
      SpritePlace(i, f, x, y);
      compositor.AddImageRect(&sprite, 0, float(x), float(y), 0, 0, kSprite, kSprite, float(1 + i % 200), 0,
                              255, 0, 0xFFFFFF, 2);
    }
    compositor.Render(0xFF000000u, false, 0, 0, 1, 1, 65536);
    compositor.PresentToDirectDraw(*draw, 0, 0, false, false);
  }
};

// The peer: a plain SDL2 program with SDL's software renderer.
struct TPeer {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* background = nullptr;
  SDL_Texture* sprite = nullptr;

  ~TPeer() {
    if (background) SDL_DestroyTexture(background);
    if (sprite) SDL_DestroyTexture(sprite);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }

  static SDL_Texture* Texture(SDL_Renderer* renderer, int w, int h, uint32_t (*pixel)(int, int)) {
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = pixel(x, y);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (texture) SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    return texture;
  }

  bool Open(std::string& error) {
    window = SDL_CreateWindow("peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return error = std::string("peer: ") + SDL_GetError(), false;
    background = Texture(renderer, kWidth, kHeight, BackgroundPixel);
    sprite = Texture(renderer, kSprite, kSprite, SpritePixel);
    if (!background || !sprite) return error = "peer: no textures", false;
    SDL_SetTextureBlendMode(background, SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
    return true;
  }

  void Frame(int n, int f) {
    SDL_RenderCopy(renderer, background, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
      SDL_Rect place{0, 0, kSprite, kSprite};
      SpritePlace(i, f, place.x, place.y);
      SDL_RenderCopy(renderer, sprite, nullptr, &place);
    }
    SDL_RenderPresent(renderer);
  }
};

struct TStage {
  TOurs ours;
  TPeer peer;
  std::string error;
  bool ready = false;
  TStage() {
    // The software renderer draws into the window's own surface, as the
    // engine's window does under X without direct rendering.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ready = ours.Open(error) && peer.Open(error);
  }
};

TStage& Stage() {
  static TStage stage;
  return stage;
}

void MovingSprites(benchmark::State& state) {
  TStage& stage = Stage();
  if (!stage.ready) return state.SkipWithError(stage.error.c_str());
  const int n = int(state.range(0));
  double oursCpu = 0, peerCpu = 0, oursWall = 0, peerWall = 0;
  int frame = 0;
  // The first frames draw everything; the timed ones only what moved.
  for (int i = 0; i < 4; ++i, ++frame) stage.ours.Frame(n, frame), stage.peer.Frame(n, frame);
  for (auto _ : state) {
    stage.ours.window->ProcessEvents();
    auto wall = Clock::now();
    oursCpu += bench::ThreadSecondsOf([&] { stage.ours.Frame(n, frame); });
    oursWall += std::chrono::duration<double>(Clock::now() - wall).count();
    wall = Clock::now();
    peerCpu += bench::ThreadSecondsOf([&] { stage.peer.Frame(n, frame); });
    peerWall += std::chrono::duration<double>(Clock::now() - wall).count();
    ++frame;
  }
  const double frames = double(state.iterations());
  state.counters["sprites"] = n;
  state.counters["ours_cpu_ms"] = 1e3 * oursCpu / frames;
  state.counters["peer_cpu_ms"] = 1e3 * peerCpu / frames;
  state.counters["ours/sdl_sw_cpu"] = peerCpu > 0 ? oursCpu / peerCpu : 0;
  state.counters["ours_wall_ms"] = 1e3 * oursWall / frames;
  state.counters["peer_wall_ms"] = 1e3 * peerWall / frames;
  state.counters["ours/sdl_sw_wall"] = peerWall > 0 ? oursWall / peerWall : 0;
}
BENCHMARK(MovingSprites)->Name("moving_sprites")->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(
    benchmark::kMillisecond);

}  // namespace
