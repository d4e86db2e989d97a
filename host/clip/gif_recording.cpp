/*
 * Scales the pictures of a show to a fixed size and hands them to a GIF encoder held in memory.
 * Begin fixes the clip's time origin, Picture feeds one scaled frame, and End finishes the bytes
 * and writes them to disk at once.
 */
#include "host/clip/gif_recording.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "host/files/output_file.h"

namespace host {

uint8_t FourByThreeAspect(int width, int height) {
  // At 320x200 a pixel is 0.833 wide for its height, so 53.3 - 15 rounds to 38. The lower bound is
  // 1 because a zero byte tells GIF readers no aspect is given.
  double pixel = (4.0 / 3.0) / (static_cast<double>(width) / height);
  return static_cast<uint8_t>(std::clamp(std::lround(pixel * 64 - 15), 1L, 255L));
}

GifRecording::GifRecording(std::filesystem::path file, int width, int height,
                           std::function<std::string()> comment)
    : file_(std::move(file)),
      width_(width),
      height_(height),
      clip_(std::in_place, width, height, FourByThreeAspect(width, height)),
      comment_(std::move(comment)),
      scaled_(static_cast<size_t>(width) * height) {}

void GifRecording::Picture(const machine::Picture& picture, RowSpan, machine::Nanos at) {
  for (int y = 0; y < height_; ++y) {
    // Samples at the output pixel's centre in integers: from 200 rows to 400, rows 0 and 1 read
    // row 0, and row 2 reads row 1.
    int from = (2 * y + 1) * picture.height / (2 * height_);
    const uint32_t* row = &picture.pixels[static_cast<size_t>(from) * picture.width];
    uint32_t* out = &scaled_[static_cast<size_t>(y) * width_];
    for (int x = 0; x < width_; ++x) out[x] = row[(2 * x + 1) * picture.width / (2 * width_)];
  }
  reached_ = at - origin_;
  clip_->Show(scaled_.data(), reached_);
}

void GifRecording::End(machine::Nanos at) {
  std::string bytes = clip_->Finish(at - origin_, comment_ ? comment_() : std::string());
  whole_ = WriteWholeFile(
      file_, [&](std::FILE* out) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); });
  if (!whole_) ReportOutputFailure("--record-video", file_, std::strerror(errno));
}

}  // namespace host
