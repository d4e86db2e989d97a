#pragma once

#include <cstdio>
#include <filesystem>

#include "platform/machine/display.h"

namespace host {

// The PngWriter made with libpng, for the modules that carry it.
bool WritePngFile(const machine::Frame& frame, const std::filesystem::path& file);
// The same into an open file, which the caller closes.
bool WritePngTo(const machine::Frame& frame, std::FILE* out);

}  // namespace host
