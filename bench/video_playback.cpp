// A 1280x720 movie at 30 fps played over a static 1280x720 scene through the
// video player and the real display path (an SDL window; SDL's offscreen
// driver when there is no X display). The clip (Theora and Vorbis in Ogg) is
// made once with gst-launch-1.0.
// - picture/<width>: the engine's own work for each new movie picture:
//   taking the decoded picture, handing it to the display, scaling it over
//   the frame (to <width> wide) and presenting; its peer, memcpy, copies the
//   picture's bytes once (the least any presenting does).
// - whole_clip_cpu: processor time of the whole program playing the clip to
//   its end while the engine presents at 60 frames a second, against the peer
//   gst-launch-1.0 playbin playing the same clip into fake sinks that keep
//   time; the counter cpu_ratio is ours over the peer's.
// The display draws with the renderer the window layer chooses: SDL's
// software renderer where OpenGL would be a software rasteriser (llvmpipe,
// as under Xvfb), else SDL's first choice. SDL_RENDER_DRIVER=opengl runs it
// with OpenGL anyway, to compare.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

using namespace kiv;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The clip, the window, the display component and the scene, made once.
struct TStage {
  std::filesystem::path folder;
  std::filesystem::path clip;
  std::unique_ptr<platform::TWindow> window;
  std::unique_ptr<TDDDD7> draw;
  std::unique_ptr<TDirectXPack> screen;
  std::string error;

  TStage() {
    char name[] = "/tmp/kiv-bench-video-XXXXXX";
    if (!mkdtemp(name)) {
      error = "no temporary folder";
      return;
    }
    folder = name;
    std::filesystem::create_directories(folder / "GameData" / "movie");
    clip = folder / "GameData" / "movie" / "clip.ogv";
    const std::string command =
        "gst-launch-1.0 -q videotestsrc num-buffers=90 pattern=ball ! video/x-raw,width=1280,height=720,"
        "framerate=30/1 ! theoraenc ! queue ! oggmux name=mux ! filesink location='" +
        clip.string() +
        "' audiotestsrc samplesperbuffer=1470 num-buffers=90 ! audio/x-raw,rate=44100 ! audioconvert ! "
        "vorbisenc ! queue ! mux. >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      error = "gst-launch-1.0 could not make the clip";
      return;
    }
    platform::SetProgramFolder(folder);
    DataFolder = "GameData\\";
    InitSystemSettings();
    SystemSettings.MovieDecoder = 1;
    SystemSettings.ScreenWidth = kWidth;
    SystemSettings.ScreenHeight = kHeight;
    window = platform::CreateMainWindow(&error);
    if (!window) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      window = platform::CreateMainWindow(&error);
    }
    if (!window) return;
    draw = std::make_unique<TDDDD7>(&window->Display());
    draw->GameWidth = kWidth, draw->GameHeight = kHeight;
    if (!draw->TryInitialize()) {
      error = "no display mode";
      window.reset();
      return;
    }
    screen = std::make_unique<TDirectXPack>(draw.get(), nullptr, window.get());
    window->Show();
    // A static scene: a gradient the compositor would have left.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        draw->BackBuffer[size_t(y) * kWidth + x] =
            0xFF000000u | uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight);
    draw->Flip();
  }
  ~TStage() {
    std::error_code code;
    if (!folder.empty()) std::filesystem::remove_all(folder, code);
  }
  bool Ready() const { return window != nullptr; }
};

TStage& Stage() {
  static TStage stage;
  return stage;
}

void Picture(benchmark::State& state) {
  TStage& stage = Stage();
  if (!stage.Ready()) return state.SkipWithError(stage.error.c_str());
  TKivDirectShowPlayer player(stage.screen.get());
  if (!player.Open("clip.ogv")) return state.SkipWithError("the clip does not open");
  const int width = int(state.range(0)), height = width * kHeight / kWidth;
  player.SetPosition((kWidth - width) / 2, (kHeight - height) / 2);
  player.SetSize(width, height);
  player.Play();
  TDirectShowPlayer& movie = *player.Player();
  platform::TDisplay& display = stage.window->Display();
  const uint32_t* frame = stage.draw->BackBuffer.data();
  for (auto _ : state) {
    // Each iteration is one new picture; the wait for it is not timed.
    for (;;) {
      if (movie.AtEnd()) {
        player.SeekMs(0);
        player.Play();
      }
      const auto start = Clock::now();
      if (movie.UpdateOverlay(display)) {
        display.PresentRows(frame, kWidth, kHeight, kWidth * 4, 0, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        break;
      }
      stage.window->ProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  state.counters["fps_limit"] = 30;
}
BENCHMARK(Picture)->Name("picture")->Arg(1280)->Arg(960)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer of a picture: one copy of its bytes.
void PictureMemcpy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x123456), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PictureMemcpy)->Name("picture_peer_memcpy")->Unit(benchmark::kMillisecond);

void WholeClipCpu(benchmark::State& state) {
  TStage& stage = Stage();
  if (!stage.Ready()) return state.SkipWithError(stage.error.c_str());
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    {
      TKivDirectShowPlayer player(stage.screen.get());
      if (!player.Open("clip.ogv")) return state.SkipWithError("the clip does not open");
      player.Play();
      auto next = Clock::now();
      const auto limit = next + std::chrono::seconds(30);
      while (!player.Player()->AtEnd() && Clock::now() < limit) {
        stage.window->ProcessEvents();
        stage.draw->FlipRows(0, 0);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
      }
    }
    ours += CpuSeconds(RUSAGE_SELF) - cpu0;

    const double children0 = CpuSeconds(RUSAGE_CHILDREN);
    const std::string command =
        "gst-launch-1.0 -q playbin uri='file://" + stage.clip.string() +
        "' video-sink='fakesink sync=true' audio-sink='fakesink sync=true' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return state.SkipWithError("gst-launch-1.0 playbin failed");
    peer += CpuSeconds(RUSAGE_CHILDREN) - children0;
  }
  state.counters["cpu_s"] = ours / double(state.iterations());
  state.counters["peer_cpu_s"] = peer / double(state.iterations());
  state.counters["cpu_ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(WholeClipCpu)->Name("whole_clip_cpu")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
