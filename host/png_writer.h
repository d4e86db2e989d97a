#pragma once

#include <cstdio>
#include <filesystem>

#include "platform/machine/display.h"

namespace host {

// The frame as PNG: 8-bit indexed with the DAC as palette in the 256-colour
// mode, RGB otherwise. False when the file cannot be written: then errno says
// why, and no part of the file is left.
bool WritePng(const machine::Frame& frame, const std::filesystem::path& file);
// The same into an open file, which the caller closes.
bool WritePng(const machine::Frame& frame, std::FILE* out);

}  // namespace host
