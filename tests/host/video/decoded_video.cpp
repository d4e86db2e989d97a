/*
 * Reads a video file back into plain RGB pictures, 16-bit samples and frame times that tests can
 * compare. Decode opens the container and a decoder for the best video and the best sound stream,
 * then feeds each packet to the decoder of its stream. Decoded frames go to one of two lambdas
 * that convert them and add to the same result. A picture is stored for a look only once the next
 * frame's time, or the end of the file, shows how long it stood.
 */
#include "decoded_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <stdexcept>

namespace video_testing {
namespace {

struct Stream {
  int index = -1;
  AVCodecContext* codec = nullptr;
  ~Stream() { avcodec_free_context(&codec); }
};

// A file without a stream of this type is no error: `index` stays negative, so it matches no
// packet, and `codec` stays null, which Decode tests before it uses the decoder.
void Open(AVFormatContext* format, AVMediaType type, Stream& stream) {
  stream.index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
  if (stream.index < 0) return;
  AVCodecParameters* parameters = format->streams[stream.index]->codecpar;
  stream.codec = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
  avcodec_parameters_to_context(stream.codec, parameters);
  stream.codec->pkt_timebase = format->streams[stream.index]->time_base;
  if (avcodec_open2(stream.codec, nullptr, nullptr) < 0) throw std::runtime_error("cannot open a decoder");
}

}  // namespace

DecodedVideo Decode(const std::filesystem::path& file, const std::vector<double>& looks) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("cannot open " + file.string());
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  avformat_find_stream_info(format, nullptr);
  // Declared after `closer`, so the decoders are freed before the container is closed, also when
  // Open throws.
  Stream video, sound;
  Open(format, AVMEDIA_TYPE_VIDEO, video);
  Open(format, AVMEDIA_TYPE_AUDIO, sound);

  DecodedVideo decoded;
  decoded.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  if (video.codec) {
    decoded.videoCodec = video.codec->codec->name;
    decoded.pixelFormat = av_get_pix_fmt_name(video.codec->pix_fmt);
    decoded.width = video.codec->width;
    decoded.height = video.codec->height;
  }
  if (sound.codec) {
    decoded.soundCodec = sound.codec->codec->name;
    decoded.soundRate = sound.codec->sample_rate;
    decoded.soundChannels = sound.codec->ch_layout.nb_channels;
  }
  SwsContext* toRgb = nullptr;
  SwrContext* toS16 = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();

  std::vector<uint8_t> last;  // the picture of the frame before, until the next one says how long it stood
  // The span is half open: with frames at 0 and 0.014 s, a look at 0.010 gets the first and one at
  // 0.014 the second. A look before the first frame gets no entry.
  auto lookedAt = [&](double from, double to) {
    for (double look : looks)
      if (look >= from && look < to) decoded.shownAt[look] = last;
  };
  auto takeVideo = [&](AVFrame* f) {
    AVRational base = format->streams[video.index]->time_base;
    double time = static_cast<double>(f->best_effort_timestamp) * av_q2d(base);
    // This must come before sws_scale below overwrites `last`, which still holds the earlier
    // frame's picture.
    if (!decoded.frameTimes.empty()) lookedAt(decoded.frameTimes.back(), time);
    decoded.frameTimes.push_back(time);
    toRgb = sws_getCachedContext(toRgb, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                 f->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    last.resize(static_cast<size_t>(f->width) * f->height * 3);
    uint8_t* planes[] = {last.data()};
    int lines[] = {f->width * 3};
    sws_scale(toRgb, f->data, f->linesize, 0, f->height, planes, lines);
  };
  auto takeSound = [&](AVFrame* f) {
    // The converter is made from the first frame's layout and rate. Input and output rates are
    // equal, so each frame gives as many samples as it holds.
    if (!toS16) {
      swr_alloc_set_opts2(&toS16, &f->ch_layout, AV_SAMPLE_FMT_S16, f->sample_rate, &f->ch_layout,
                          static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
      swr_init(toS16);
    }
    size_t at = decoded.sound.size();
    decoded.sound.resize(at + static_cast<size_t>(f->nb_samples) * f->ch_layout.nb_channels);
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(decoded.sound.data() + at)};
    swr_convert(toS16, out, f->nb_samples, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  };
  // Taking out every ready frame before returning leaves the decoder room for the next packet. A
  // null packet tells it that the input has ended.
  auto drain = [&](Stream& stream, AVPacket* p) {
    avcodec_send_packet(stream.codec, p);
    while (avcodec_receive_frame(stream.codec, frame) == 0) {
      if (&stream == &video)
        takeVideo(frame);
      else
        takeSound(frame);
    }
  };
  while (av_read_frame(format, packet) == 0) {
    if (packet->stream_index == video.index) drain(video, packet);
    if (packet->stream_index == sound.index) drain(sound, packet);
    av_packet_unref(packet);
  }
  // Decoders may hold frames back, for reordering for instance; without this flush the last ones
  // would be lost.
  if (video.codec) drain(video, nullptr);
  if (sound.codec) drain(sound, nullptr);
  // No frame follows the last one, so it stands for every later look, even one past the file's
  // duration.
  if (!decoded.frameTimes.empty()) lookedAt(decoded.frameTimes.back(), HUGE_VAL);
  av_frame_free(&frame);
  av_packet_free(&packet);
  sws_freeContext(toRgb);
  swr_free(&toS16);
  return decoded;
}

}  // namespace video_testing
