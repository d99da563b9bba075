// Start-up: from launching the program on the bundled demo to its first
// frame at the game's size (800 x 600) reaching SDL (the first with a pixel
// that is not black: the window's repaints before the game draws are
// black), on the X display of the run (SDL's offscreen driver when there is
// none), against the peer of a program that only opens the main window
// through our window layer and shows one grey frame of the same size: the
// least start any game can have here.
// A preloaded probe (start_up_probe.c) notes when each frame reaches SDL.
// Each side is launched in turn several times, half a second apart (a
// launch right after a program ended finds the X server and the kernel
// still tearing it down: SDL's video start then took about 45 ms longer);
// the counters take the fastest launch of each (others' load only ever
// slows a launch) and the median:
//   first_frame_ms, first_frame_median_ms   the demo's first frame
//   window_ms, window_median_ms              the peer's frame
//   renderer                                 in the label: the renderer the
//                                            peer's window chose
// Goal: first_frame_ms under 250.
// start_up/demo_cold does the same with the files a start reads dropped
// from the page cache before each launch (posix_fadvise DONTNEED on the
// program, the libraries ldd lists for it, its DLL/ folder, the game's
// packs, the fonts and fontconfig's caches). Pages a running process maps
// (the C library, X's own) cannot be dropped that way; the counter
// resident_after_evict_kb says how much of those files stayed in memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "OwnMinTimeMain.h"
#include "platform/display.h"
#include "platform/window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
// The pause before each launch, for the one before to be gone.
constexpr auto kSettle = std::chrono::milliseconds(500);

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The peer, run as this program with --show-one-frame: the main window, one
// grey frame, then waiting to be ended.
int ShowOneFrame() {
  std::string error;
  auto window = kiv::platform::CreateMainWindow(&error);
  if (!window) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    return 1;
  }
  window->Display().SetMode(false, kWidth, kHeight);
  window->Show();
  const std::vector<uint32_t> frame(size_t(kWidth) * kHeight, 0xFF808080u);
  window->Display().Present(frame.data(), kWidth, kHeight, kWidth * 4);
  std::printf("%s\n", window->Display().ActiveDriver().c_str());
  std::fflush(stdout);
  for (;;) {
    window->ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Launches Program with Arguments and the probe, and answers the
// milliseconds from launch to the first frame at the game's size that is
// not all black (a negative number when none came within 30 s). The
// program is ended then.
double LaunchToFirstFrame(const std::string& program, const std::vector<std::string>& arguments,
                          const fs::path& probeFile, const std::string& output = {}) {
  fs::remove(probeFile);
  std::vector<std::string> env;
  const bool display = getenv("DISPLAY") != nullptr;
  for (char** e = environ; *e; ++e)
    if (display || std::string_view(*e).rfind("SDL_VIDEODRIVER=", 0) != 0) env.emplace_back(*e);
  env.push_back("LD_PRELOAD=" KIV_START_PROBE);
  env.push_back("KIV_START_PROBE_FILE=" + probeFile.string());
  if (!display) env.push_back("SDL_VIDEODRIVER=offscreen");
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int64_t launched = MonotonicNs();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  double result = -1;
  // A loaded machine may take long; the limit only ends a program that hangs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (result < 0 && std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(probeFile);
    long long ns = 0;
    int width = 0, height = 0, black = 0;
    while (in >> ns >> width >> height >> black)
      if (width == kWidth && height == kHeight && !black) {
        result = double(ns - launched) / 1e6;
        break;
      }
    if (result < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, nullptr, WNOHANG) == pid) return result;
  }
  // SDL turns SIGTERM into a quit; a program that does not end soon is
  // killed.
  kill(pid, SIGTERM);
  for (int waited = 0; waited < 300; ++waited) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return result;
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

// The files a start of Program on Game reads.
std::vector<fs::path> StartFiles(const fs::path& program, const fs::path& game) {
  std::vector<fs::path> files{program};
  const auto addTree = [&files](const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file(error)) files.push_back(it->path());
  };
  addTree(program.parent_path() / "DLL");
  addTree(game);
  addTree("/usr/share/fonts");
  addTree("/var/cache/fontconfig");
  if (FILE* ldd = popen(("ldd '" + program.string() + "'").c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, ldd)) {
      const std::string_view text(line);
      const size_t arrow = text.find("=> /");
      if (arrow == std::string_view::npos) continue;
      const size_t end = text.find(" (", arrow);
      files.emplace_back(std::string(text.substr(arrow + 3, end - arrow - 3)));
    }
    pclose(ldd);
  }
  return files;
}

// Drops the files' pages from the page cache where the kernel lets it, and
// answers the KiB of them that stay resident.
double Evict(const std::vector<fs::path>& files) {
  const long page = sysconf(_SC_PAGESIZE);
  double residentKb = 0;
  for (const fs::path& file : files) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
      void* map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        std::vector<unsigned char> pages((size_t(info.st_size) + size_t(page) - 1) / size_t(page));
        if (mincore(map, size_t(info.st_size), pages.data()) == 0)
          for (unsigned char p : pages) residentKb += (p & 1) ? double(page) / 1024 : 0;
        munmap(map, size_t(info.st_size));
      }
    }
    close(fd);
  }
  return residentKb;
}

void StartUp(benchmark::State& state, int Launches, bool Cold) {
  // The demo copied to a folder of its own, so that the settings it saves
  // stay out of the build.
  char pattern[] = "/tmp/kiv_bench_start_XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  fs::copy(fs::path(KIV_BUILD_DIR) / "demo" / "GameData", folder / "GameData", fs::copy_options::recursive);
  const fs::path probe = folder / "probe.txt", driver = folder / "driver.txt";
  std::vector<double> ours, peer;
  const std::vector<fs::path> coldFiles = Cold ? StartFiles(KIV_BUILD_DIR "/kiv", folder) : std::vector<fs::path>{};
  double residentKb = 0;
  for (auto _ : state) {
    for (int i = 0; i < Launches; ++i) {
      if (Cold) residentKb = std::max(residentKb, Evict(coldFiles));
      std::this_thread::sleep_for(kSettle);
      ours.push_back(LaunchToFirstFrame(KIV_BUILD_DIR "/kiv", {folder.string()}, probe));
      std::this_thread::sleep_for(kSettle);
      peer.push_back(LaunchToFirstFrame(Self(), {"--show-one-frame"}, probe, driver.string()));
    }
  }
  if (Cold) state.counters["resident_after_evict_kb"] = residentKb;
  std::string renderer;
  std::getline(std::ifstream(driver), renderer);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (std::any_of(ours.begin(), ours.end(), [](double t) { return t < 0; }))
    return state.SkipWithError("the demo showed no frame of its size within 30 s");
  if (std::any_of(peer.begin(), peer.end(), [](double t) { return t < 0; }))
    return state.SkipWithError("the window alone showed no frame within 30 s");
  std::sort(ours.begin(), ours.end());
  std::sort(peer.begin(), peer.end());
  state.counters["first_frame_ms"] = ours.front();
  state.counters["first_frame_median_ms"] = ours[ours.size() / 2];
  state.counters["window_ms"] = peer.front();
  state.counters["window_median_ms"] = peer[peer.size() / 2];
  state.counters["ours/window"] = ours.front() / peer.front();
  state.SetLabel("renderer " + renderer);
}

void RegisterAll(bool ownMinTime) {
  const int launches = ownMinTime ? 7 : 2;
  for (const bool cold : {false, true})
    benchmark::RegisterBenchmark(cold ? "start_up/demo_cold" : "start_up/demo",
                                 [launches, cold](benchmark::State& state) { StartUp(state, launches, cold); })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--show-one-frame") return ShowOneFrame();
  return kiv::bench::RunWithOwnMinTime(argc, argv, RegisterAll);
}
