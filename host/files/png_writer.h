#pragma once

#include <filesystem>

#include "platform/machine/display.h"

namespace host {

// How a host writes a frame as a PNG file, passed to it as the hosts are passed
// to RunProgram: 8-bit indexed with the DAC as palette in the 256-colour mode,
// RGB otherwise, its pixel aspect that of the 4:3 display the frame fills. False
// when the file cannot be written: then errno says why, and no part of it is left.
using PngWriter = bool (*)(const machine::Frame& frame, const std::filesystem::path& file);

}  // namespace host
