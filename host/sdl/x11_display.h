#pragma once

#include <SDL.h>

namespace host {

// Whether something manages the window's place on its display, as a fullscreen
// request needs; a window on X with no window manager places itself.
bool WindowManaged(SDL_Window* window);

// The window's place on its display as the display has it: SDL's own may be
// out of date where another program moved the window.
SDL_Rect WindowPlace(SDL_Window* window);

}  // namespace host
