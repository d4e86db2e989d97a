// Preloaded into the window host by cpu-use: appends the wall time, in
// nanoseconds, of every SDL_RenderPresent and of hiding the window at the end
// to the file named by PRESENT_TIMES, one "present T" or "hide T" line each.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Window SDL_Window;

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
  if (!real) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  Note("present");
}

void SDL_HideWindow(SDL_Window* window) {
  static void (*real)(SDL_Window*);
  if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_HideWindow");
  real(window);
  Note("hide");
}
