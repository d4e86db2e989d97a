// Preloaded into the window host by cpu-use: appends the wall time, in
// nanoseconds, of every present (a renderer's, or an update of the window's own
// pixels) and of hiding the window at the end
// to the file named by PRESENT_TIMES, one "present T" or "hide T" line each.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Window SDL_Window;
typedef struct SDL_Rect SDL_Rect;

// SDL is loaded with the window host's module, out of the global scope that
// RTLD_NEXT searches: the real functions are looked up in SDL itself.
static void* Real(const char* name) {
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  return sdl ? dlsym(sdl, name) : NULL;
}

static void Note(const char* what) {
  static FILE* out;
  if (!out) {
    const char* name = getenv("PRESENT_TIMES");
    out = name ? fopen(name, "w") : NULL;
    if (!out) return;
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  fprintf(out, "%s %lld\n", what, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fflush(out);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  if (!real) real = (void (*)(SDL_Renderer*))Real("SDL_RenderPresent");
  real(renderer);
  Note("present");
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*);
  if (!real) real = (int (*)(SDL_Window*))Real("SDL_UpdateWindowSurface");
  int result = real(window);
  Note("present");
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int);
  if (!real) real = (int (*)(SDL_Window*, const SDL_Rect*, int))Real("SDL_UpdateWindowSurfaceRects");
  int result = real(window, rects, count);
  Note("present");
  return result;
}

void SDL_HideWindow(SDL_Window* window) {
  static void (*real)(SDL_Window*);
  if (!real) real = (void (*)(SDL_Window*))Real("SDL_HideWindow");
  real(window);
  Note("hide");
}
