// The program block: `kiv [folder]` plays the game in the folder, or in the
// executable's own folder without an argument. A second copy on the same
// game ends at once; otherwise the main window is created and its event
// loop runs until the window is gone.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/app/KivProcessState.h"
#include "engine/app/Unit1.h"
#include "engine/thread/KivScriptTrace.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/window.h"

namespace {

const char kUsage[] =
    "usage: kiv [GAME-FOLDER]\n"
    "Plays the game in GAME-FOLDER (the folder that holds its GameData folder), or in the\n"
    "program's own folder when none is given. The player's settings and saves are kept in\n"
    "the game folder, so it must be writable. One copy runs per game.\n"
    "  -h, --help     show this text and end\n"
    "  --version      show the version and end\n"
    "  --             the next argument is the game folder, even when it starts with \"-\"\n"
    "Environment:\n"
    "  KIV_FRAME_LOG    a file to which each frame's work is written as one line:\n"
    "                   elapsed and processor microseconds\n"
    "  KIV_TRACE        a file to which each script statement the game executes (file,\n"
    "                   line, command word, objects, result) and each request it leaves\n"
    "                   for the engine is written, one line each\n"
    "  SDL_AUDIODRIVER  the sound driver (for example pulseaudio, pipewire, alsa, dummy)\n"
    "  SDL_VIDEODRIVER  the video driver (x11 or wayland)\n";

int Usage(const char* message, const char* argument) {
  std::fprintf(stderr, "kiv: %s%s\n", message, argument);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kiv;
  // Large blocks (screen-sized pictures, save streams) come from the heap
  // and their pages stay mapped when freed, instead of being mapped afresh
  // and faulted in page by page at every save and load of a scene.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  const char* folderArgument = nullptr;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsEnded && arg[0] == '-' && arg[1] != 0) {
      if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
      }
      if (std::strcmp(arg, "--version") == 0) {
        std::printf("kiv %s\n", KIV_VERSION);
        return 0;
      }
      if (std::strcmp(arg, "--") == 0) {
        optionsEnded = true;
        continue;
      }
      return Usage("unknown option ", arg);
    }
    if (folderArgument) return Usage("more than one game folder: ", arg);
    folderArgument = arg;
  }

  const std::filesystem::path folder =
      folderArgument ? std::filesystem::path(folderArgument) : platform::ExecutableFolder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "kiv: %s is not a folder\n", folder.c_str());
    return 1;
  }
  // The single-instance guard runs before any window exists. A second copy
  // on the same game ends without a window; a player who started it from a
  // terminal reads why.
  platform::TSingleInstanceLock instance;
  if (!instance.Acquire(platform::SingleInstanceName(platform::ExecutablePath().string(), folder))) {
    const std::filesystem::path game = std::filesystem::weakly_canonical(folder, ec);
    std::fprintf(stderr, "kiv: the game in %s is already running\n", (ec ? folder : game).c_str());
    return 0;
  }
  // Ctrl-C, logout and `kill` end the program through the shutdown below
  // (settings saved, sound stopped, the lock released), never mid-frame.
  platform::HandleQuitSignals();
  ResetProcessState();
  // The trace is opened before the game folder becomes the current one: a
  // relative name is the player's, from where the program was started.
  if (!OpenPlayerScriptTrace()) return 1;
  platform::SetProgramFolder(folder);
  InitSystemSettings();
  InitFontSlots();

  std::string error;
  std::unique_ptr<platform::TWindow> window = platform::CreateMainWindow(&error);
  if (!window) {
    std::fprintf(stderr, "kiv: cannot open the window (%s)\n", error.c_str());
    return 1;
  }
  window->SetCaption("MainWindow");
  window->Display().SetMode(false, 320, 240);
  window->Center();

  int exitCode = 0;
  {
    TForm1 form(*window);
    form.FormCreate();
    window->Show();
    form.FormPaint();
    window->Run();
    form.FormDestroy();
    exitCode = form.ExitCode();
  }
  // The engine object is gone with all it took from the caches.
  ShutDownProcessState();
  return exitCode;
}
