/* Preloaded into a program by the start-up benchmark: notes the moment of
 * each of the first frames the program hands to SDL (a streaming texture
 * unlocked after its pixels were written), with the frame's size, as lines
 * "<CLOCK_MONOTONIC ns> <width> <height>" in the file named by
 * KIV_START_PROBE_FILE. When KIV_PRESENT_COUNT_FILE names a file, the
 * number of pictures the program has shown so far (SDL_RenderPresent
 * calls) is kept in it, rewritten at each one, for scripts/measure-demo.sh.
 * Everything else passes through to SDL. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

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

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*next)(SDL_Renderer*) = NULL;
  static int fd = -2;
  static unsigned long long count = 0;
  if (!next) next = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (fd == -2) {
    const char* path = getenv("KIV_PRESENT_COUNT_FILE");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
  }
  if (fd >= 0) {
    char line[32];
    const int length = snprintf(line, sizeof line, "%llu\n", ++count);
    if (pwrite(fd, line, (size_t)length, 0) < 0) fd = -1;
  }
  next(renderer);
}
