#pragma once

#include <optional>
#include <string_view>

namespace host {

// How the display's pixels are shown: sharply scaled, or as a period monitor
// would have drawn them.
enum class Look { kSharp, kCrt };

std::optional<Look> LookNamed(std::string_view name);
const char* NameOf(Look look);

}  // namespace host
