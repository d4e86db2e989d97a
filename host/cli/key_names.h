#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/keyboard.h"

namespace host {

// BIOS key strokes as a US keyboard gives them.
std::optional<machine::KeyStroke> KeyStrokeForName(std::string_view name);  // "Esc", "F1", "a", ...
std::optional<machine::KeyStroke> KeyStrokeForCharacter(char c);
// The name KeyStrokeForName takes for `stroke`; nothing for a stroke it has no name for.
std::optional<std::string> KeyNameFor(machine::KeyStroke stroke);

}  // namespace host
