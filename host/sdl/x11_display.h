#pragma once

#include <SDL.h>

namespace host {

// Whether something manages the window's place on its display, as a fullscreen
// request needs; a window on X with no window manager places itself.
bool WindowManaged(SDL_Window* window);

// The window's place on its display as the display has it: SDL's own may be
// out of date where another program moved the window.
SDL_Rect WindowPlace(SDL_Window* window);

// From here on a lost connection to the window's display is noted instead of
// ending the process, so that the show can end through its own end.
void WatchForDisplayLoss(SDL_Window* window);
bool DisplayLost();

}  // namespace host
