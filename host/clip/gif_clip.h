#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/clock.h"

namespace host {

// A looping GIF of the show, built in memory: each picture exactly, as every
// mode has at most 256 colours, written as the rectangle that changed, its
// unchanged pixels transparent, with a colour table of its own where its
// colours are not the first picture's. Delays are laid on the format's
// hundredths of a second from show time, so each frame starts within 5 ms of
// its picture and rounding never adds up. A picture shown for less than two
// hundredths (the shortest delay browsers keep) gives way to the next, but
// for the first. Needs
// no video library, so that any host can make one.
class GifClip {
 public:
  // `aspect` is the format's pixel aspect byte: (width / height of a pixel) x 64 - 15.
  GifClip(int width, int height, uint8_t aspect);

  // The picture shown from `at` (from 0, the clip's start): width x height 0RGB words.
  void Show(const uint32_t* pixels, machine::Nanos at);
  // The whole file, the last picture shown until `end`; `comment`, when
  // given, goes after its header as its comment.
  std::string Finish(machine::Nanos end, std::string_view comment = {});
  // The frames in the file so far: after Finish, all of them.
  int64_t Written() const { return written_; }

 private:
  struct Waiting {
    std::vector<uint32_t> pixels;
    int64_t slot;  // hundredths of a second
  };
  void Write(const Waiting& frame, int64_t delay);

  int width_, height_;
  std::string bytes_;
  std::vector<uint32_t> canvas_;  // what the file shows after its last frame
  std::vector<uint32_t> global_;  // the first picture's colours, the file's own table
  std::optional<Waiting> ready_;  // its time known, to be written
  std::optional<Waiting> held_;   // the picture on show, its time not yet known
  uint8_t aspect_;
  size_t headerEnd_ = 0;
  int64_t written_ = 0;
};

}  // namespace host
