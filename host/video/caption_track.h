#pragma once

#include <memory>
#include <vector>

#include "host/marks/show_marks.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace host {

// The typed lines as a video's subtitle track, as text, through the encoder
// named: each cue as the show's marks give it, the lines on screen at once side
// by side; or, where the track shows one cue at a time (3GPP timed text), what
// stands on the screen from each change to the next, a line of text each line.
class CaptionTrack {
 public:
  CaptionTrack(AVFormatContext* format, const char* codec, const std::vector<CaptionCue>& cues);
  ~CaptionTrack();
  CaptionTrack(const CaptionTrack&) = delete;
  CaptionTrack& operator=(const CaptionTrack&) = delete;

  const AVStream* Stream() const { return stream_; }
  // The packets of the cues that begin before `upTo` and were not taken yet,
  // each timed in nanoseconds of show time.
  std::vector<std::shared_ptr<AVPacket>> Take(machine::Nanos upTo);

 private:
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> encoder_;
  AVStream* stream_ = nullptr;
  std::vector<CaptionCue> cues_;
  size_t taken_ = 0;
};

// The cues one after another: at each moment that any cue begins or ends, the
// lines standing then, the earliest begun first, one line of text each.
std::vector<CaptionCue> OneAfterAnother(const std::vector<CaptionCue>& cues);

}  // namespace host
