#include "platform/clipboard.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <limits>

#include "platform/codepage.h"
#include "platform/gtk_start.h"

namespace kiv::platform {

namespace {

// Text goes through SDL, which owns the game's window (and needs its video
// part started); pictures through GTK, which SDL cannot carry.
class TSystemClipboard final : public TClipboard {
 public:
  bool SetText(std::string_view sjis) override {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(SjisToUtf8(sjis).c_str()) == 0;
  }
  bool HasText() override { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_HasClipboardText() == SDL_TRUE; }
  std::string Text() override {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::string();
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return std::string();
    std::string text = Utf8ToSjis(utf8);
    SDL_free(utf8);
    return text;
  }
  bool HasImage() override {
    if (!StartGtk()) return false;
    return gtk_clipboard_wait_is_image_available(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) != FALSE;
  }
  bool SetImage(int32_t width, int32_t height, const uint32_t* pixels) override {
    if (width <= 0 || height <= 0 || !pixels) return false;
    if (width > std::numeric_limits<int32_t>::max() / 4) return false;
    if (!StartGtk()) return false;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf) return false;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    for (int32_t y = 0; y < height; ++y) {
      guchar* out = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
      const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = in[x];
        out[4 * x + 0] = static_cast<guchar>(p >> 16);
        out[4 * x + 1] = static_cast<guchar>(p >> 8);
        out[4 * x + 2] = static_cast<guchar>(p);
        out[4 * x + 3] = static_cast<guchar>(p >> 24);
      }
    }
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_image(clipboard, pixbuf);
    g_object_unref(pixbuf);
    return true;
  }
};

TClipboard* gClipboard = nullptr;

}  // namespace

TClipboard& Clipboard() {
  static TSystemClipboard system;
  return gClipboard ? *gClipboard : system;
}

void SetClipboard(TClipboard* clipboard) {
  gClipboard = clipboard;
}

}  // namespace kiv::platform
