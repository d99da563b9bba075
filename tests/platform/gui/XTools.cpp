#include "XTools.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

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

uint64_t XdotoolFindWindow(const std::string& namePattern, int timeoutSeconds) {
  std::string output = RunCommand("timeout " + std::to_string(timeoutSeconds) + " xdotool search --sync --name '" +
                                  namePattern + "' 2>/dev/null | head -n 1");
  return output.empty() ? 0 : std::stoull(output);
}

namespace {

std::string WindowName(::Display* display, Window window) {
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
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
  for (int turn = 0; turn < timeoutSeconds * 20; ++turn) {
    Window root = DefaultRootWindow(display.get()), parent = 0, *children = nullptr;
    unsigned count = 0;
    uint64_t found = 0;
    if (XQueryTree(display.get(), root, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i)
        if (WindowName(display.get(), children[i]).find(name) != std::string::npos) found = children[i];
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
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(display.get(), static_cast<Window>(window), False, NoEventMask, &event);
  XSync(display.get(), False);
  return sent != 0;
}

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
  XClearWindow(display.get(), root);
  XSync(display.get(), False);
}

bool WindowGeometry(uint64_t window, int& x, int& y, int& width, int& height) {
  auto display = OpenDisplay();
  if (!display) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display.get(), static_cast<Window>(window), &attributes)) return false;
  Window child;
  XTranslateCoordinates(display.get(), static_cast<Window>(window), DefaultRootWindow(display.get()), 0, 0, &x, &y,
                        &child);
  width = attributes.width;
  height = attributes.height;
  return true;
}

}  // namespace kiv::test
