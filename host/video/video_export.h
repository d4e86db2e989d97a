#pragma once

#include <functional>

#include "host/command_line.h"
#include "host/show_session.h"
#include "host/video_module.h"

namespace host {

// Runs the session's show, writing the video that the command line asks for,
// if any, and gives the exit status. `ended` is called as soon as the show has
// ended, before the video is closed. `expectedLength`, when known, is what the
// progress bar counts towards.
int RunShowRecording(const Options& options, ShowSession& session,
                     const std::function<void(const ProgramEnded&)>& ended = {},
                     std::optional<machine::Nanos> expectedLength = std::nullopt);

// The headless host with the video: the show's length, for the progress bar,
// is found first by a quiet run of it with no outputs.
int RunHeadlessRecording(const Options& options);

}  // namespace host
