#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "host/clip/gif_clip.h"
#include "host/output/show_sink.h"

namespace host {

// The show as a GIF clip, from the output unit: each picture the display shows,
// every native pixel as a whole block (the nearest at each pixel's centre where
// the size is not a whole factor), so every frame keeps the picture's own
// colours. The file is written whole when the show ends.
class GifRecording final : public ShowSink {
 public:
  // `comment`, when given, tells the file's comment once the show has ended.
  GifRecording(std::filesystem::path file, int width, int height, std::function<std::string()> comment = {});

  // After a seek the clip goes on from where it stood, in the order shown.
  void Begin(machine::Nanos at) override { origin_ = at - reached_; }
  void Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) override;
  void End(machine::Nanos at) override;

  // True when the file was written whole.
  bool Whole() const { return whole_; }
  // The frames in the file: after End, all of them.
  int64_t Frames() const { return clip_->Written(); }

 private:
  std::filesystem::path file_;
  int width_, height_;
  std::optional<GifClip> clip_;
  std::function<std::string()> comment_;
  std::vector<uint32_t> scaled_;
  machine::Nanos origin_{0}, reached_{0};  // the clip's own time: from its start, and so far
  bool whole_ = false;
};

// The pixel aspect byte for a picture of `width` x `height` shown at 4:3.
uint8_t FourByThreeAspect(int width, int height);

}  // namespace host
