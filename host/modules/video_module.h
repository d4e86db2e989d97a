#pragma once

#include "host/cli/command_line.h"

namespace host {

// The video export is a module of its own, loaded only when a video is asked
// for, so that other headless runs never load the encoder's libraries. Its one
// entry, looked up by this name, runs the show of the command line headless
// writing the video and gives the exit status.
using VideoEntry = int(int argc, const char* const* argv);
inline constexpr char kVideoEntryName[] = "vorl_run_recording";

// No video can be written here: the module or an encoder it needs is missing.
constexpr int kEncoderMissing = 69;

}  // namespace host
