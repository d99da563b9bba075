// The desktop module: GTK (dialogs, forms, the notification-area icon,
// clipboard pictures) and GStreamer (movies) live in a shared library of
// their own beside the program, "libkiv_desktop.so", loaded on first use so
// that a start-up which needs neither does not pay for loading them. The
// program reaches it only through the one table of entries below.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kiv::platform {

class TDialogs;
class TTrayIcon;
class TVideoStream;
class TPagedFormModel;
class TWindow;

// What the program lends the module: state that must stay the program's own.
struct TDesktopHost {
  bool (*QuitSignalArrived)();
};

struct TDesktopTable {
  bool (*StartGtk)();
  TDialogs& (*Dialogs)();
  bool (*ShowPagedForm)(TPagedFormModel& form, const TWindow* owner);
  std::unique_ptr<TTrayIcon> (*CreateTrayIcon)();
  bool (*ClipboardHasImage)();
  bool (*ClipboardSetImage)(int32_t width, int32_t height, const uint32_t* pixels);
  std::unique_ptr<TVideoStream> (*OpenVideo)(const std::filesystem::path& file, std::string* error);
  // Wakes the toolkit's loop from any thread, so that a dialog waiting in it
  // looks at the quit flag.
  void (*WakeToolkit)();
};

// The module's file name, and the one export that hands out its table.
inline constexpr const char* kDesktopModuleName = "libkiv_desktop.so";
inline constexpr const char* kDesktopTableExport = "kiv_desktop_table";
using TDesktopTableExport = const TDesktopTable* (*)(const TDesktopHost* host);

// The table of the module beside the program, loaded once (thread-safe) on
// the first call. When the module is missing or does not load, a message
// goes to standard error once and the table answers as the desktop does
// when GTK cannot start: no dialogs, no icon, no clipboard pictures, no
// movies.
const TDesktopTable& Desktop();
// The table once Desktop() has loaded it (or put the stand-in in its
// place), nullptr before: for callers that must not load the module, such
// as the thread that hands on quit signals.
const TDesktopTable* LoadedDesktop();

// Loads a module file and fetches its table; nullptr, with the reason in
// `error`, when it cannot.
const TDesktopTable* LoadDesktopTable(const std::filesystem::path& file, std::string& error);
// The table that stands in for a module that did not load.
const TDesktopTable& UnavailableDesktop();

}  // namespace kiv::platform
