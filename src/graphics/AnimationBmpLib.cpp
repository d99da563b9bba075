#include "graphics/AnimationBmpLib.h"

namespace kiv {

int32_t MessageLayerAlpha = 255;

}  // namespace kiv
