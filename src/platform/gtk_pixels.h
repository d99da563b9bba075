// Painting a form's picture (32-bit pixels, 0x00RRGGBB) in a GTK drawing
// area's draw handler.
#pragma once
#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;

namespace kiv::platform {

// Paints Width x Height pixels at the area's top left; nothing when the
// size does not match the pixels.
void PaintPixels(cairo_t* Cairo, const std::vector<uint32_t>& Pixels, int Width, int Height);

}  // namespace kiv::platform
