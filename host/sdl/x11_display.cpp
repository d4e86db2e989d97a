/*
 * Asks Xlib about a window where SDL runs on X11, and elsewhere falls back to SDL's answer or a
 * default. After WatchForDisplayLoss, a broken connection sets one flag for the whole process,
 * which DisplayLost reads and nothing here clears.
 */
#include "host/sdl/x11_display.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace host {
namespace {

bool gDisplayLost = false;

std::optional<SDL_SysWMinfo> OnX(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks the version the caller was built with, so it is set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return info;
}

}  // namespace

bool WindowManaged(SDL_Window* window) {
  auto x11 = OnX(window);
  if (!x11) return true;
  Display* display = x11->info.x11.display;
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                     &items, &left, &data);
  if (data) XFree(data);
  // One item is enough: the property on the root window tells of a window manager, and its value
  // is not looked at.
  return items > 0;
}

SDL_Rect WindowPlace(SDL_Window* window) {
  SDL_Rect place{};
  SDL_GetWindowPosition(window, &place.x, &place.y);
  SDL_GetWindowSize(window, &place.w, &place.h);
  auto x11 = OnX(window);
  if (!x11) return place;
  Display* display = x11->info.x11.display;
  Window child = 0;
  // The window's own corner (0, 0) in root coordinates replaces SDL's position; the size stays
  // SDL's.
  XTranslateCoordinates(display, x11->info.x11.window, DefaultRootWindow(display), 0, 0, &place.x, &place.y,
                        &child);
  return place;
}

void WatchForDisplayLoss(SDL_Window* window) {
  auto x11 = OnX(window);
  if (!x11) return;
  // Xlib's own report and exit are replaced; its calls return at once from here on.
  XSetIOErrorHandler([](Display*) { return 0; });
  XSetIOErrorExitHandler(
      x11->info.x11.display, [](Display*, void*) { gDisplayLost = true; }, nullptr);
}

bool DisplayLost() { return gDisplayLost; }

}  // namespace host
