#pragma once

#include <string_view>

#include "platform/machine/video.h"

namespace host {

// After a failure the viewer is left where DOS would leave them: on the text
// screen as the program end restored it, with the message printed from its top
// left. Nothing when the display is not in the text mode.
void PrintEndMessage(machine::Video& video, std::string_view message);

}  // namespace host
