/* Preloaded into a program by the start-up benchmark: notes the moment of
 * each of the first frames the program hands to SDL (a streaming texture
 * unlocked after its pixels were written, or rows of it updated), with the
 * frame's size and whether every pixel handed over is black (the window's
 * repaints before the game draws are; a lock of some rows hands over those
 * rows), as lines
 * "<CLOCK_MONOTONIC ns> <width> <height> <black 0/1>" in the file named by
 * KIV_START_PROBE_FILE. When KIV_PRESENT_COUNT_FILE names a file, the number
 * of pictures the program has shown so far (SDL_RenderPresent calls, and
 * changed rows handed to the window with SDL_UpdateWindowSurfaceRects) is
 * kept in it, rewritten at each one, for scripts/measure-demo.sh. Everything else
 * passes through to SDL. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum { kNotedFrames = 16 };
static int noted = 0;
/* The pixels of the texture locked last and how many rows of it. */
static SDL_Texture* lockedTexture = NULL;
static const uint8_t* lockedPixels = NULL;
static int lockedPitch = 0;
static int lockedRows = 0;

int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch) {
  static int (*next)(SDL_Texture*, const SDL_Rect*, void**, int*) = NULL;
  if (!next) next = (int (*)(SDL_Texture*, const SDL_Rect*, void**, int*))dlsym(RTLD_NEXT, "SDL_LockTexture");
  const int result = next(texture, rect, pixels, pitch);
  lockedTexture = NULL;
  if (result == 0 && pixels && pitch) {
    int height = 0;
    SDL_QueryTexture(texture, NULL, NULL, NULL, &height);
    lockedTexture = texture;
    lockedPixels = (const uint8_t*)*pixels;
    lockedPitch = *pitch;
    lockedRows = rect ? rect->h : height;
  }
  return result;
}

/* Whether every pixel of Height rows of Width 32-bit pixels is black, alpha
 * aside. */
static int RowsBlack(const uint8_t* pixels, int pitch, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = (const uint32_t*)(pixels + (size_t)y * (size_t)pitch);
    for (int x = 0; x < width; ++x)
      if (row[x] & 0x00FFFFFFu) return 0;
  }
  return 1;
}

/* Notes a frame of the texture handed over now; Black as above. */
static void Note(SDL_Texture* texture, int black) {
  if (noted >= kNotedFrames) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  int width = 0, height = 0;
  SDL_QueryTexture(texture, NULL, NULL, &width, &height);
  const char* path = getenv("KIV_START_PROBE_FILE");
  FILE* file = path ? fopen(path, "a") : NULL;
  if (file) {
    fprintf(file, "%lld %d %d %d\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, width, height, black);
    fclose(file);
  }
  ++noted;
}

static int IsFourBytes(SDL_Texture* texture) {
  Uint32 format = 0;
  return SDL_QueryTexture(texture, &format, NULL, NULL, NULL) == 0 && SDL_BYTESPERPIXEL(format) == 4;
}

void SDL_UnlockTexture(SDL_Texture* texture) {
  static void (*next)(SDL_Texture*) = NULL;
  if (!next) next = (void (*)(SDL_Texture*))dlsym(RTLD_NEXT, "SDL_UnlockTexture");
  if (noted < kNotedFrames) {
    int width = 0, height = 0;
    SDL_QueryTexture(texture, NULL, NULL, &width, &height);
    Note(texture, texture == lockedTexture && lockedPixels && IsFourBytes(texture) &&
                      RowsBlack(lockedPixels, lockedPitch, width, lockedRows));
  }
  lockedTexture = NULL;
  next(texture);
}

/* A frame whose changed rows are uploaded alone: black when they are. */
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  static int (*next)(SDL_Texture*, const SDL_Rect*, const void*, int) = NULL;
  if (!next) next = (int (*)(SDL_Texture*, const SDL_Rect*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateTexture");
  const int result = next(texture, rect, pixels, pitch);
  if (result == 0 && noted < kNotedFrames && pixels) {
    int width = 0, height = 0;
    SDL_QueryTexture(texture, NULL, NULL, &width, &height);
    if (rect) {
      width = rect->w;
      height = rect->h;
    }
    Note(texture, IsFourBytes(texture) && RowsBlack((const uint8_t*)pixels, pitch, width, height));
  }
  return result;
}

/* Counts one more picture shown in KIV_PRESENT_COUNT_FILE. */
static void CountPicture(void) {
  static int fd = -2;
  static unsigned long long count = 0;
  if (fd == -2) {
    const char* path = getenv("KIV_PRESENT_COUNT_FILE");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
  }
  if (fd >= 0) {
    char line[32];
    const int length = snprintf(line, sizeof line, "%llu\n", ++count);
    if (pwrite(fd, line, (size_t)length, 0) < 0) fd = -1;
  }
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*next)(SDL_Renderer*) = NULL;
  if (!next) next = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  CountPicture();
  next(renderer);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*next)(SDL_Window*, const SDL_Rect*, int) = NULL;
  if (!next) next = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  CountPicture();
  return next(window, rects, count);
}
