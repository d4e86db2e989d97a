#pragma once

#include "platform/machine/display.h"

namespace host {

// The PNG writer is a module of its own, loaded at the first --screenshot, so
// that other runs never load libpng and zlib. Its one entry, looked up by this
// name, writes the frame to the file as a PngWriter does, errno saying why not.
using PngEntry = bool(const machine::Frame* frame, const char* file);
inline constexpr char kPngEntryName[] = "vorl_write_png";

}  // namespace host
