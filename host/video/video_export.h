#pragma once

#include <functional>

#include "host/cli/command_line.h"
#include "host/modules/video_module.h"
#include "host/output/show_output.h"

namespace host {

// Runs the show of `output`, writing the video that the command line asks for,
// if any, and gives the exit status. `ended` is called as soon as the show has
// ended, before the video is closed. A `replay` of --verify's tells nothing
// of its file, and keeps a lossy form's pictures and sound as its encoders take them.
int RunShowRecording(const Options& options, ShowOutput& output,
                     const std::function<void(const ProgramEnded&)>& ended = {}, bool replay = false);

// The headless host with the video, or checking the one --verify names.
int RunHeadlessRecording(const Options& options, PngWriter writePng);

}  // namespace host
