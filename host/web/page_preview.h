#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The picture on show at `seconds` in the show that `commandLine` (the
// program's name first) makes, `width` x `height`, in the crt look when `crt`,
// as RGBA bytes; null where the command line makes no run or the moment is
// past the show. It is rendered by a quiet run, which takes the platform's one
// machine: the page asks it of a module that runs no show of its own.
const uint8_t* PreviewRgba(const std::vector<std::string>& commandLine, double seconds, int width, int height,
                           bool crt);

}  // namespace host
