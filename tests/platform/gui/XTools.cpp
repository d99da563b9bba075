/*
 * Helpers for GUI tests under an X server: shell commands whose output is captured, window lookup
 * through xdotool, a close request sent as the window manager would, screen capture, painting the
 * root window and reading a window's place on screen. Each X helper opens its own display
 * connection, which the deleter closes when the helper returns.
 */
#include "XTools.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>

namespace kiv::test {
namespace {

struct TDisplayCloser {
  void operator()(::Display* display) const { XCloseDisplay(display); }
};
using TDisplayPtr = std::unique_ptr<::Display, TDisplayCloser>;

TDisplayPtr OpenDisplay() { return TDisplayPtr(XOpenDisplay(nullptr)); }

}  // namespace

// Collects all of the command's standard output; the status is -1 when the pipe cannot be opened,
// otherwise pclose's wait status.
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

// --sync waits for a matching window, timeout caps that wait, and only the first id is kept; 0
// when nothing matched.
uint64_t FindWindow(const std::string& namePattern, int timeoutSeconds) {
  std::string output = RunCommand("timeout " + std::to_string(timeoutSeconds) + " xdotool search --sync --name '" +
                                  namePattern + "' 2>/dev/null | head -n 1");
  return output.empty() ? 0 : std::stoull(output);
}

uint64_t FindProcessWindow(int pid, const std::string& namePattern, int timeoutSeconds) {
  // The launcher's child, when it has one, owns the windows.
  const std::string pids = RunCommand("sh -c 'for i in $(seq 50); do c=$(pgrep -P " + std::to_string(pid) +
                                      "); [ -n \"$c\" ] && { echo $c; exit; }; sleep 0.1; done; echo " +
                                      std::to_string(pid) + "'");
  // Only the first pid, up to the first space or newline.
  const std::string owner = pids.substr(0, pids.find_first_of(" \n"));
  // The window must belong to that pid, match the name and be visible.
  std::string output = RunCommand("timeout " + std::to_string(timeoutSeconds) + " xdotool search --sync --all --onlyvisible --pid " +
                                  owner + " --name '" + namePattern + "' 2>/dev/null | head -n 1");
  return output.empty() ? 0 : std::stoull(output);
}

bool SendCloseRequest(uint64_t window) {
  auto display = OpenDisplay();
  if (!display) return false;
  // WM_PROTOCOLS with WM_DELETE_WINDOW in the first data slot is the message a close button sends.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(display.get(), static_cast<Window>(window), False, NoEventMask, &event);
  // Flushes the request before the connection is closed on return; true means only that the event
  // was sent, not that the window closed.
  XSync(display.get(), False);
  return sent != 0;
}

// Pixels row by row from the top, each masked to its low 24 RGB bits; empty when the display or
// image cannot be had.
std::vector<uint32_t> GrabScreen(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  auto display = OpenDisplay();
  if (!display) return pixels;
  XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(size_t(width) * height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

void PaintBackground(uint32_t rgb) {
  auto display = OpenDisplay();
  if (!display) return;
  Window root = DefaultRootWindow(display.get());
  XSetWindowBackground(display.get(), root, rgb);
  // Clearing repaints the root with the new background at once.
  XClearWindow(display.get(), root);
  XSync(display.get(), False);
}

bool WindowGeometry(uint64_t window, int& x, int& y, int& width, int& height) {
  auto display = OpenDisplay();
  if (!display) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display.get(), static_cast<Window>(window), &attributes)) return false;
  Window child;
  // Converts the window's origin to root coordinates, so x and y are screen positions.
  XTranslateCoordinates(display.get(), static_cast<Window>(window), DefaultRootWindow(display.get()), 0, 0, &x, &y,
                        &child);
  width = attributes.width;
  height = attributes.height;
  return true;
}

}  // namespace kiv::test
