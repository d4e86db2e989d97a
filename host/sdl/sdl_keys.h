#pragma once

#include <SDL.h>

#include <optional>

#include "platform/machine/keyboard.h"

namespace host {

// The BIOS key stroke that a key pressed with these modifiers gives, taken by
// its place on the keyboard as a US keyboard has it. None for Shift, Ctrl or
// Alt alone, and for keys the BIOS has no stroke for.
std::optional<machine::KeyStroke> BiosKeyStroke(SDL_Scancode key, Uint16 modifiers);

}  // namespace host
