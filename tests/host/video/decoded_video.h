#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace video_testing {

// A video file read back through FFmpeg's own decoders.
struct DecodedVideo {
  std::string videoCodec, pixelFormat, soundCodec;
  int width = 0, height = 0;
  double duration = 0;                             // the container's, in seconds
  std::vector<double> frameTimes;                  // each frame's presentation time, in seconds
  std::map<double, std::vector<uint8_t>> shownAt;  // RGB of the frame on show at each time asked for
  int soundRate = 0, soundChannels = 0;
  std::vector<int16_t> sound;  // interleaved
};

// Decodes every frame and the whole sound track, and keeps the pictures on
// show at the times `looks` (in seconds).
DecodedVideo Decode(const std::filesystem::path& file, const std::vector<double>& looks);

}  // namespace video_testing
