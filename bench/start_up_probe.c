/* Preloaded into a program by the start-up benchmark: notes the moment of
 * each of the first frames the program hands to SDL (a streaming texture
 * unlocked after its pixels were written), with the frame's size, as lines
 * "<CLOCK_MONOTONIC ns> <width> <height>" in the file named by
 * KIV_START_PROBE_FILE. Everything else passes through to SDL. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void SDL_UnlockTexture(SDL_Texture* texture) {
  static void (*next)(SDL_Texture*) = NULL;
  static int noted = 0;
  if (!next) next = (void (*)(SDL_Texture*))dlsym(RTLD_NEXT, "SDL_UnlockTexture");
  if (noted < 16) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int width = 0, height = 0;
    SDL_QueryTexture(texture, NULL, NULL, &width, &height);
    const char* path = getenv("KIV_START_PROBE_FILE");
    FILE* file = path ? fopen(path, "a") : NULL;
    if (file) {
      fprintf(file, "%lld %d %d\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, width, height);
      fclose(file);
    }
    ++noted;
  }
  next(texture);
}
