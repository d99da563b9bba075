// The frozen picture of the game's scene the system screens open over.
#pragma once
#include <cstdint>

namespace kiv {

class TARGB8888;
class TKivScreenHost;

// Draws the game's scene at every depth, without the wait icons and without
// presenting it, and copies the screen picture into Background, opaque, with
// BlendColor (ARGB, 0 none) alpha-blended over the whole of it. An empty
// screen picture gives black of the screen's size; without a host or
// transition layer Background stays empty.
void CaptureScene(TKivScreenHost* Host, TARGB8888& Background, uint32_t BlendColor);

}  // namespace kiv
