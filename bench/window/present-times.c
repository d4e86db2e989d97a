// Preloaded into the window host by cpu-use: appends the wall time of every
// SDL_RenderPresent, in nanoseconds, to the file named by PRESENT_TIMES.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  static FILE* out;
  if (!real) {
    real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    const char* name = getenv("PRESENT_TIMES");
    out = name ? fopen(name, "w") : NULL;
  }
  real(renderer);
  if (out) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fflush(out);
  }
}
