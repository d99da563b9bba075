// Inside the desktop module: the toolkit-backed pieces the module's table
// hands to the program (desktop.h), each the real work behind one of its
// entries.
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

// Starts GTK once per process (on X11, leaving the locale alone); false, and
// GTK stays unused, when it cannot start (no display).
bool GtkStart();
TDialogs& GtkDesktopDialogs();
bool GtkShowPagedForm(TPagedFormModel& form, const TWindow* owner);
std::unique_ptr<TTrayIcon> CreateGtkTrayIcon();
bool GtkClipboardHasImage();
bool GtkClipboardSetImage(int32_t width, int32_t height, const uint32_t* pixels);
std::unique_ptr<TVideoStream> OpenGstVideo(const std::filesystem::path& file, std::string* error);

}  // namespace kiv::platform
