#pragma once

#include <filesystem>
#include <vector>

#include "tools/gifenc/gif_encoder.h"

namespace gifenc {

// An 8-bit (or fewer) palette PNG as a picture: its size, indices and palette.
// Throws std::runtime_error for any other kind of file.
Picture ReadIndexedPng(const std::filesystem::path& file);

}  // namespace gifenc
