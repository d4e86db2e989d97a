#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/avutil.h>
}

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace host {

// A file's container tags; throws VideoError when it cannot be read.
std::map<std::string, std::string> ContainerTags(const std::filesystem::path& file);

// One stream of a video file, decoded frame by frame in presentation order.
class DecodedStream {
 public:
  // Throws VideoError when the file cannot be read; a file without such a
  // stream gives no frames.
  DecodedStream(const std::filesystem::path& file, AVMediaType type);
  ~DecodedStream();
  DecodedStream(const DecodedStream&) = delete;
  DecodedStream& operator=(const DecodedStream&) = delete;

  // The next frame, or nullptr at the end; valid until the next call.
  AVFrame* Next();
  AVRational TimeBase() const { return timeBase_; }

 private:
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_;
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec_;
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet_;
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame_;
  int stream_ = -1;
  AVRational timeBase_{1, 1};
  bool drained_ = false;
};

}  // namespace host
