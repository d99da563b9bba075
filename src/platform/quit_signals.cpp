// SIGINT, SIGTERM and SIGHUP as a request to end the program. The handler
// only sets a flag and writes a byte to a pipe (what a signal handler may
// do); a thread reading the pipe wakes the window's event pump with an SDL
// event, and the pump hands the request to the engine. It wakes GTK's loop
// too, so that a message box open then closes. SDL's own handlers, which
// would turn the signals into a close request, are not installed.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/desktop.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

// Lock-free atomics are safe to touch in a signal handler (which may run
// on any thread).
std::atomic<int> gSignalled{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> gTaken{false};
int gWakePipe[2] = {-1, -1};

void OnQuitSignal(int signal) {
  if (gSignalled.load() && signal == SIGINT) {
    // Again while shutting down: end now, as Ctrl-C does by default.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGINT, &standard, nullptr);
    raise(SIGINT);
    return;
  }
  gSignalled.store(1);
  const int saved = errno;
  const char byte = 1;
  if (write(gWakePipe[1], &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = saved;
}

// Turns each byte from the handler into an event that wakes the pump.
void WakePump() {
  static const Uint32 wakeEvent = SDL_RegisterEvents(1);
  char byte = 0;
  for (;;) {
    const ssize_t got = read(gWakePipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // A dialog of the desktop module waits in GTK's loop, if one is open.
    if (const TDesktopTable* desktop = LoadedDesktop()) desktop->WakeToolkit();
    if (wakeEvent == static_cast<Uint32>(-1)) continue;
    SDL_Event event{};
    event.type = wakeEvent;
    // Before SDL runs this fails; the pump sees the flag on its first turn.
    SDL_PushEvent(&event);
  }
}

}  // namespace

void HandleQuitSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (pipe2(gWakePipe, O_CLOEXEC) != 0) return;
  fcntl(gWakePipe[1], F_SETFL, fcntl(gWakePipe[1], F_GETFL) | O_NONBLOCK);
  std::thread(WakePump).detach();
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Calls the handler interrupts (a settings file being written) go on.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool TakeQuitSignal() {
  return gSignalled.load() && !gTaken.exchange(true);
}

bool QuitSignalArrived() {
  return gSignalled.load() != 0;
}

}  // namespace kiv::platform
