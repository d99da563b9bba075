/*
 * Paints a vector of 32-bit pixels, row after row, as a cairo RGB24 image at the origin of the
 * given context.
 */
#include "platform/gtk_pixels.h"

#include <cairo.h>

#include <cstddef>
#include <cstring>

namespace kiv::platform {

void PaintPixels(cairo_t* cr, const std::vector<uint32_t>& pixels, int w, int h) {
  // Nothing is drawn for a zero size or a vector that is not exactly w×h long, e.g. 10×10 needs
  // 100 values.
  if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(surface);
  unsigned char* bytes = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Row by row, because the surface's stride may be wider than w×4 bytes.
  for (int y = 0; y < h; ++y)
    std::memcpy(bytes + static_cast<ptrdiff_t>(y) * stride, pixels.data() + static_cast<size_t>(y) * w,
                static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(surface);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(surface);
}

}  // namespace kiv::platform
