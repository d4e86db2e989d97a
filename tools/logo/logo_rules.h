#pragma once

#include <span>
#include <string>
#include <vector>

#include "intro/logo.h"

namespace logo {

// Every way in which a draw list breaks what the logo screen relies on: the
// glyphs and colour pairs of the style, no blinking, the clear and 7 on 0 first,
// rows left to right each closed by the row end, no run past column 80, at most
// 23 line ends (so the screen neither wraps nor scrolls), 7 on 0 last. Empty
// when the list keeps to all of it.
std::vector<std::string> RuleBreaks(std::span<const LogoOp> ops);

}  // namespace logo
