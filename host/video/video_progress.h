#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "host/output/show_sink.h"

namespace host {

// How far the video has come: a bar on standard error, redrawn a few times a
// second, when it is a terminal; one line at the end otherwise.
class VideoProgress final : public ShowSink {
 public:
  // `framesWritten` tells how many frames the file holds so far. A replay's
  // file is its own: no line tells of it.
  VideoProgress(std::filesystem::path file, std::function<int64_t()> framesWritten,
                std::optional<machine::Nanos> expectedLength, bool replay = false);

  void Begin(machine::Nanos at) override { origin_ = done_ = at; }
  void Frame(machine::Nanos at) override;
  void End(machine::Nanos at) override { done_ = at; }
  // The video is whole.
  void Done();

 private:
  void Draw();
  double Speed() const;
  double ShownSeconds(machine::Nanos at) const { return machine::ToSeconds(at - origin_); }

  std::filesystem::path file_;
  std::function<int64_t()> framesWritten_;
  std::optional<machine::Nanos> expected_;
  bool terminal_;
  bool replay_;
  std::chrono::steady_clock::time_point start_, lastDrawn_;
  machine::Nanos origin_{0}, done_{0};
};

}  // namespace host
