// What the main window needs to know of the X server beneath SDL, kept apart
// because the window system's headers define names that clash with ours.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

namespace kiv::platform {

uint64_t X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<uint64_t>(info.info.x11.window);
#endif
  return 0;
}

// Whether a window manager runs that can make windows full screen. Without
// one (a bare X server, as in kiosks and test runs) asking for full screen
// changes nothing, and the window has to cover the screen by itself.
bool HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    ::Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int result = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data);
    bool found = result == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
  }
#endif
  return true;
}

// Whether the window system can give OpenGL a graphics device: an X server
// that offers neither DRI3 nor DRI2 (Xvfb, remote displays) leaves Mesa only
// its software rasterisers. Other window systems are taken to offer one.
bool OffersDirectRendering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    int opcode = 0, event = 0, error = 0;
    ::Display* display = info.info.x11.display;
    return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(display, "DRI2", &opcode, &event, &error);
  }
#endif
  return true;
}

}  // namespace kiv::platform
