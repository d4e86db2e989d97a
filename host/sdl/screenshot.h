#pragma once

#include <filesystem>

#include "platform/machine/video.h"

namespace host {

// Writes the display at its native size as the first free vorl-intro-N.png in
// `folder`, never replacing a file, and says where in one line.
void WriteNumberedScreenshot(const machine::Video& video, const std::filesystem::path& folder);

}  // namespace host
