/*
 * Drive and inspect real X windows from tests, partly by running shell commands such as xdotool
 * through RunCommand and partly over short-lived Xlib connections. Each X helper opens its own
 * display through OpenDisplay, which also installs, once per process, an error handler that turns
 * BadWindow and BadDrawable errors into failed calls. Screen reading goes from WindowGeometry to
 * GrabScreen. WaitUntilDrawn and SaveScreenPng build on that pair. The finders poll until their
 * time-out, returning 0 when no window came.
 */
#include "support/XTools.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace kiv::test {
namespace {

// Lets unique_ptr close the connection, so every return path of a helper releases it.
struct TDisplayCloser {
  void operator()(::Display* display) const { XCloseDisplay(display); }
};
using TDisplayPtr = std::unique_ptr<::Display, TDisplayCloser>;

// A window listed a moment ago may be gone when it is asked about (a
// program replacing its window): the request fails with BadWindow, which
// Xlib's default handler answers by ending the test process. The tools take
// it as a failed request instead; other errors go to the handler before.
int (*gPreviousErrorHandler)(::Display*, XErrorEvent*) = nullptr;

// Returning 0 tells Xlib the error is handled, so the failing call just reports failure to its
// caller.
int IgnoreVanishedWindows(::Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return gPreviousErrorHandler ? gPreviousErrorHandler(display, error) : 0;
}

TDisplayPtr OpenDisplay() {
  // A function-local static runs the installation once; installing again would make the handler
  // its own previous handler.
  static const bool installed = [] {
    gPreviousErrorHandler = XSetErrorHandler(IgnoreVanishedWindows);
    return true;
  }();
  (void)installed;
  // Null when no display can be opened; callers check for that and fail.
  return TDisplayPtr(XOpenDisplay(nullptr));
}

}  // namespace

// The command runs under /bin/sh through popen; output is read until end of file. The status is
// pclose's wait status, or -1 when the pipe could not be opened.
std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return output;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, got);
  int result = pclose(pipe);
  if (status) *status = result;
  return output;
}

// The shell loop tries timeoutSeconds * 10 times, 0.1 s apart, to find a child of pid; with the
// default 20 that is 200 tries. If none appears it prints pid itself.
uint64_t XdotoolFindProcessWindow(int pid, const std::string& namePattern, int timeoutSeconds) {
  // The launcher's child, when it has one, owns the windows.
  const std::string pids =
      RunCommand("sh -c 'for i in $(seq " + std::to_string(timeoutSeconds * 10) + "); do c=$(pgrep -P " +
                 std::to_string(pid) + "); [ -n \"$c\" ] && { echo $c; exit; }; sleep 0.1; done; echo " +
                 std::to_string(pid) + "'");
  // pgrep may print several children; only the first is kept.
  const std::string owner = pids.substr(0, pids.find_first_of(" \n"));
  std::string output = RunCommand("timeout " + std::to_string(timeoutSeconds) +
                                  " xdotool search --sync --all --onlyvisible --pid " + owner + " --name '" +
                                  namePattern + "' 2>/dev/null | head -n 1");
  // xdotool prints window ids in decimal; head keeps the first, and no match leaves the output
  // empty, giving 0.
  return output.empty() ? 0 : std::stoull(output);
}

uint64_t XdotoolFindWindow(const std::string& namePattern, int timeoutSeconds) {
  std::string output =
      RunCommand("timeout " + std::to_string(timeoutSeconds) + " xdotool search --sync --name '" +
                 namePattern + "' 2>/dev/null | head -n 1");
  return output.empty() ? 0 : std::stoull(output);
}

namespace {

// Reads the UTF-8 _NET_WM_NAME first, up to 1024 32-bit units, and falls back to the plain WM_NAME
// when that is absent or empty.
std::string WindowName(::Display* display, Window window) {
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

}  // namespace

std::string WindowName(uint64_t window) {
  auto display = OpenDisplay();
  return display ? WindowName(display.get(), static_cast<Window>(window)) : std::string();
}

uint64_t FindWindow(const std::string& name, int timeoutSeconds) {
  auto display = OpenDisplay();
  if (!display) return 0;
  // One turn every 50 ms, so the default 20 seconds gives 400 turns.
  for (int turn = 0; turn < timeoutSeconds * 20; ++turn) {
    Window root = DefaultRootWindow(display.get()), parent = 0, *children = nullptr;
    unsigned count = 0;
    uint64_t found = 0;
    // XQueryTree lists only the root's direct children, so only top-level windows are searched.
    if (XQueryTree(display.get(), root, &root, &parent, &children, &count)) {
      // Only a window on the screen counts: a toolkit names its window
      // before mapping it, and keys sent before then are lost.
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (WindowName(display.get(), children[i]).find(name) != std::string::npos &&
            XGetWindowAttributes(display.get(), children[i], &attributes) &&
            attributes.map_state == IsViewable)
          found = children[i];
      }
      // The child list belongs to Xlib and is freed each turn before the next query.
      if (children) XFree(children);
    }
    if (found) return found;
    usleep(50000);
  }
  return 0;
}

bool SendCloseRequest(uint64_t window) {
  auto display = OpenDisplay();
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW is what a window manager sends for its
  // close button.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(display.get(), static_cast<Window>(window), False, NoEventMask, &event);
  // XSync flushes the event to the server before the connection is closed on return.
  XSync(display.get(), False);
  return sent != 0;
}

std::vector<uint32_t> GrabScreen(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  auto display = OpenDisplay();
  if (!display) return pixels;
  XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), x, y,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  // Pixels are kept row by row, so the one at (column, row) is at index row * width + column.
  pixels.reserve(size_t(width) * height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

bool SaveScreenPng(const std::string& path, int x, int y, int width, int height) {
  std::vector<uint32_t> pixels = GrabScreen(x, y, width, height);
  if (pixels.empty()) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Everything the error jump passes over is made before it.
  std::vector<png_byte> row(size_t(width) * 3);
  // volatile keeps the value read after a longjmp from being stale.
  volatile bool ok = false;
  // On any libpng error, control jumps back here with setjmp returning non-zero, so the writing is
  // skipped and ok stays false.
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        uint32_t pixel = pixels[size_t(r) * width + c];
        // A pixel 0x00336699 becomes the bytes 0x33, 0x66 and 0x99, red first.
        row[size_t(c) * 3] = static_cast<png_byte>(pixel >> 16);
        row[size_t(c) * 3 + 1] = static_cast<png_byte>(pixel >> 8);
        row[size_t(c) * 3 + 2] = static_cast<png_byte>(pixel);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  // Reached on success and after an error jump alike, so both structures and the file are always
  // released.
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ok;
}

uint64_t TransientFor(uint64_t window) {
  auto display = OpenDisplay();
  Window owner = 0;
  // Returns 0 when there is no display or the window has no WM_TRANSIENT_FOR hint.
  if (!display || !XGetTransientForHint(display.get(), static_cast<Window>(window), &owner)) return 0;
  return owner;
}

void PaintBackground(uint32_t rgb) {
  auto display = OpenDisplay();
  if (!display) return;
  Window root = DefaultRootWindow(display.get());
  // The value is passed as the root's background pixel value.
  XSetWindowBackground(display.get(), root, rgb);
  XClearWindow(display.get(), root);
  XSync(display.get(), False);
}

bool WindowGeometry(uint64_t window, int& x, int& y, int& width, int& height) {
  auto display = OpenDisplay();
  if (!display) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display.get(), static_cast<Window>(window), &attributes)) return false;
  Window child;
  // Translating the window's origin to root coordinates gives the on-screen place of its inside.
  XTranslateCoordinates(display.get(), static_cast<Window>(window), DefaultRootWindow(display.get()), 0, 0,
                        &x, &y, &child);
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool WaitUntilDrawn(uint64_t window, int timeoutSeconds) {
  // The window's place is read again each turn: a window found right after
  // it was made may not be at its final place yet.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  do {
    int x = 0, y = 0, w = 0, h = 0;
    if (WindowGeometry(window, x, y, w, h)) {
      auto pixels = GrabScreen(x, y, w, h);
      std::sort(pixels.begin(), pixels.end());
      // Sorting and removing duplicates counts distinct colours; eight or more counts as drawn. A
      // failed grab gives none.
      if (std::unique(pixels.begin(), pixels.end()) - pixels.begin() >= 8) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace kiv::test
