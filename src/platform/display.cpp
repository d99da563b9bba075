/*
 * Places a frame scaled to fit an area with its shape kept, centred, and tells whether an OpenGL
 * renderer string names a rasteriser that runs on the processor.
 */
#include "platform/display.h"

#include <cstdint>

namespace kiv::platform {

TRect FitFrame(int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
  if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  // Scale by the tighter of the two ratios, in integers.
  int64_t width = areaWidth, height = areaHeight;
  // When the area is wider in shape than the frame, the height fills it. For 640x480 in 1920x1080,
  // 921600 > 691200, so the width is 1440 and x is 240.
  if (int64_t{areaWidth} * frameHeight > int64_t{areaHeight} * frameWidth)
    width = int64_t{areaHeight} * frameWidth / frameHeight;
  else
    height = int64_t{areaWidth} * frameHeight / frameWidth;
  return {static_cast<int>((areaWidth - width) / 2), static_cast<int>((areaHeight - height) / 2),
          static_cast<int>(width), static_cast<int>(height)};
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (glRenderer.find(name) != std::string_view::npos) return true;
  return false;
}

}  // namespace kiv::platform
