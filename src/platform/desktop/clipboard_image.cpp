// Pictures on the system clipboard through GTK (SDL carries text only).
#include <gtk/gtk.h>

#include <limits>

#include "platform/desktop/gtk_toolkit.h"

namespace kiv::platform {

// gtk_clipboard_wait_is_image_available runs the toolkit loop until the clipboard owner answers,
// so it can block for a while.
bool GtkClipboardHasImage() {
  if (!GtkStart()) return false;
  return gtk_clipboard_wait_is_image_available(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) != FALSE;
}
bool GtkClipboardSetImage(int32_t width, int32_t height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return false;
  // Each row takes 4 * width bytes, which must fit in int: width 536870912 would give 2^31 and
  // overflow.
  if (width > std::numeric_limits<int32_t>::max() / 4) return false;
  if (!GtkStart()) return false;
  // RGB with alpha at 8 bits per channel makes 4 bytes per pixel, written R, G, B, A below.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  if (!pixbuf) return false;
  // The rowstride may be larger than 4 * width because of padding, so output rows are stepped by
  // stride while input rows, which have no gaps, are stepped by width.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
  for (int32_t y = 0; y < height; ++y) {
    guchar* out = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
    const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      // Splits 0xAARRGGBB into bytes: 0x80FF2010 becomes FF, 20, 10, 80.
      const uint32_t p = in[x];
      out[4 * x + 0] = static_cast<guchar>(p >> 16);
      out[4 * x + 1] = static_cast<guchar>(p >> 8);
      out[4 * x + 2] = static_cast<guchar>(p);
      out[4 * x + 3] = static_cast<guchar>(p >> 24);
    }
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_image(clipboard, pixbuf);
  // Drops the reference gdk_pixbuf_new returned.
  g_object_unref(pixbuf);
  return true;
}

}  // namespace kiv::platform
