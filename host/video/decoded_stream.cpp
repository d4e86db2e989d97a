/*
 * Reads a media file through FFmpeg, either for its container tags or for the decoded frames of
 * one stream. DecodedStream chooses the stream and opens its decoder when built; Next() then asks
 * the decoder for a frame first and feeds it packets only while it wants more. At the end of
 * reading it flushes the decoder for the frames still inside. One packet and one frame are reused
 * throughout.
 */
#include "host/video/decoded_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "host/video/video_file.h"

namespace host {
namespace {

using FormatPointer = std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)>;

FormatPointer Opened(const std::filesystem::path& file) {
  AVFormatContext* format = nullptr;
  // A GIF's delays as they are, the shortest too, which its reader would otherwise lengthen.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "min_delay", "0", 0);
  int result = avformat_open_input(&format, file.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) throw VideoError("cannot be read as a video");
  // A failed open has already freed the context, so it gets its owner only after that check; from
  // here on a throw closes the file.
  FormatPointer opened(format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) throw VideoError("cannot be read as a video");
  return opened;
}

}  // namespace

std::map<std::string, std::string> ContainerTags(const std::filesystem::path& file) {
  FormatPointer format = Opened(file);
  std::map<std::string, std::string> tags;
  const AVDictionaryEntry* entry = nullptr;
  // Passing the last entry back moves on to the one after it. A key that occurs twice keeps its
  // later value.
  while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
    tags[entry->key] = entry->value;
  return tags;
}

DecodedStream::DecodedStream(const std::filesystem::path& file, AVMediaType type)
    : format_(Opened(file)),
      codec_(nullptr, [](AVCodecContext* c) { avcodec_free_context(&c); }),
      packet_(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); }),
      frame_(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); }) {
  if (!packet_ || !frame_) throw VideoError("no memory");
  const AVCodec* decoder = nullptr;
  stream_ = av_find_best_stream(format_.get(), type, -1, -1, &decoder, 0);
  // With no stream chosen, codec_ stays null, and Next() answers each call with nullptr.
  if (stream_ < 0) {
    drained_ = true;
    return;
  }
  const AVStream* stream = format_->streams[stream_];
  timeBase_ = stream->time_base;
  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0)
    throw VideoError("no memory");
  codec_->thread_count = 0;  // as many as there are cores: decoding gives the same frames on any count
  if (avcodec_open2(codec_.get(), decoder, nullptr) < 0)
    throw VideoError("cannot decode its " + std::string(av_get_media_type_string(type)));
}

DecodedStream::~DecodedStream() = default;

AVFrame* DecodedStream::Next() {
  while (true) {
    if (!codec_) return nullptr;
    int received = avcodec_receive_frame(codec_.get(), frame_.get());
    if (received == 0) return frame_.get();
    if (received == AVERROR_EOF) return nullptr;
    // EAGAIN means that the decoder has no frame ready and wants input, the one case that goes on
    // to read a packet.
    if (received != AVERROR(EAGAIN)) throw VideoError("cannot be decoded");
    if (drained_) return nullptr;
    int read = av_read_frame(format_.get(), packet_.get());
    while (read == 0 && packet_->stream_index != stream_) {
      av_packet_unref(packet_.get());
      read = av_read_frame(format_.get(), packet_.get());
    }
    if (read < 0) {
      drained_ = true;
      // A null packet starts draining: frames the decoder held back, for reordering or in its
      // threads, come out on the next rounds until it reports AVERROR_EOF.
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    int sent = avcodec_send_packet(codec_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent < 0) throw VideoError("cannot be decoded");
  }
}

}  // namespace host
