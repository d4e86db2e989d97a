#pragma once

#include <SDL.h>

namespace host {

// Gives the window the logo as its icon, for task bars and window lists.
void SetWindowIcon(SDL_Window* window);

}  // namespace host
