#pragma once

#include <filesystem>

#include "platform/machine/display.h"

namespace host {

// The web build's PngWriter. It has no compression library: its PNGs are
// deflated here, in deflate's fixed codes, which every PNG reader takes.
bool WriteStoredPng(const machine::Frame& frame, const std::filesystem::path& file);

}  // namespace host
