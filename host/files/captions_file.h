#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/marks/show_marks.h"

namespace host {

enum class CaptionsForm { kWebVtt, kSrt };

// By the file's ending: .vtt or .srt; nothing for any other.
std::optional<CaptionsForm> CaptionsFormFor(const std::filesystem::path& file);

// The cues standing between `from` and `to`, on the time from `from`: a part
// of the show has its own captions, as its video has.
std::vector<CaptionCue> CuesWithin(const std::vector<CaptionCue>& cues, machine::Nanos from,
                                   machine::Nanos to);

// The cues as a whole captions file, times to the millisecond.
std::string CaptionsText(const std::vector<CaptionCue>& cues, CaptionsForm form);

// Writes the cues to `file` in its ending's form: false with errno saying why.
bool WriteCaptions(const std::filesystem::path& file, const std::vector<CaptionCue>& cues);

}  // namespace host
