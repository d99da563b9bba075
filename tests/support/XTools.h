// Helpers for tests that drive real windows under Xvfb the way a player and
// a window manager would: xdotool for searching and typing, and a direct
// X connection for the close button and for reading the screen back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::test {

// Runs a shell command line; its standard output, with the exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// The first top-level window whose name (UTF-8, as window managers read it)
// contains the text and is on the screen, waiting for it up to the time-out;
// 0 when none came.
uint64_t FindWindow(const std::string& name, int timeoutSeconds = 20);
// A window's name as window managers read it (UTF-8).
std::string WindowName(uint64_t window);
// The same through `xdotool search`, which reads only the plain
// (non-UTF-8) window name.
uint64_t XdotoolFindWindow(const std::string& namePattern, int timeoutSeconds = 20);
// The same among the visible windows of one process, or of the process that
// a launcher (such as timeout) started, so that tests running at the same
// time never take each other's windows.
uint64_t XdotoolFindProcessWindow(int pid, const std::string& namePattern, int timeoutSeconds = 20);
// Asks a window to close as the window manager's close button does.
bool SendCloseRequest(uint64_t window);
// Pixels of the screen (0x00RRGGBB), row by row; empty on failure.
std::vector<uint32_t> GrabScreen(int x, int y, int width, int height);
// Writes a part of the screen as a PNG file (for a person to look at).
bool SaveScreenPng(const std::string& path, int x, int y, int width, int height);
// The window a dialog window is kept above (its transient-for), 0 for none.
uint64_t TransientFor(uint64_t window);
// Paints the screen's background (so that a black window shows on it).
void PaintBackground(uint32_t rgb);
// The position of a window's inside on the screen and its size.
bool WindowGeometry(uint64_t window, int& x, int& y, int& width, int& height);
// Waits until the window shows drawn contents on the screen (text and
// buttons give many colours; a window not drawn yet is one colour): its
// toolkit then handles its events, so keys sent to it are not lost. False
// after the time-out.
bool WaitUntilDrawn(uint64_t window, int timeoutSeconds = 20);

}  // namespace kiv::test
