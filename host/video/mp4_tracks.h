#pragma once

#include <filesystem>

namespace host {

// Marks the subtitle tracks of a finished MP4 file as not shown by default:
// FFmpeg's muxer enables the first track of every kind, and a player then shows
// the typed lines twice, in the picture and as subtitles. False with errno
// saying why when the file cannot be read or written.
bool KeepSubtitlesOff(const std::filesystem::path& file);

}  // namespace host
