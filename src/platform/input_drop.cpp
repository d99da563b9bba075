/*
 * Pumps SDL's queue, then discards every event from key-down through mouse-wheel.
 */
#include "platform/input_drop.h"

#include <SDL.h>

namespace kiv::platform {

void DropQueuedInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
}

}  // namespace kiv::platform
