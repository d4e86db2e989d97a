#include "host/video/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/video/caption_track.h"
#include "host/video/mp4_tracks.h"
#include "platform/machine/video.h"

namespace host {
namespace {

constexpr AVRational kNanos{1, 1'000'000'000};

struct Codecs {
  const char* container;
  const char* picture;
  const char* sound;
  const char* captions;
  const char* preset;  // the picture encoder's
};

Codecs CodecsFor(VideoForm form, bool reference) {
  if (reference && form != VideoForm::Archive)
    return {"matroska", "libx264", "pcm_f32le", nullptr, "ultrafast"};
  if (form == VideoForm::Archive) return {"matroska", "libx264rgb", "flac", "subrip", "ultrafast"};
  if (form == VideoForm::Clip) return {"webm", "libvpx-vp9", "libopus", "webvtt", nullptr};
  return {"mp4", "libx264", "aac", "mov_text", "veryfast"};
}

// The show's own name and a fixed date, so that the same show gives the same file.
constexpr char kTitle[] = "VORL intro";
constexpr char kMadeOn[] = "2026-12-23T00:00:00.000000Z";

// Names the show, the same in every file of it.
int Describe(AVFormatContext* format, const std::map<std::string, std::string>& tags) {
  if (int result = av_dict_set(&format->metadata, "title", kTitle, 0); result < 0) return result;
  for (const auto& [name, value] : tags)
    if (int result = av_dict_set(&format->metadata, name.c_str(), value.c_str(), 0); result < 0)
      return result;
  return av_dict_set(&format->metadata, "creation_time", kMadeOn, 0);
}

// The scenes that came before `end` as chapters, each until the next or the
// end: given once the video's end is known, however the show stopped.
int AddChapters(AVFormatContext* format, const std::vector<SceneMark>& scenes, machine::Nanos end) {
  for (size_t i = 0; i < scenes.size() && scenes[i].at < end; ++i) {
    machine::Nanos until = i + 1 < scenes.size() ? std::min(scenes[i + 1].at, end) : end;
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!chapter) return AVERROR(ENOMEM);
    *chapter = {static_cast<int64_t>(i + 1), kNanos, scenes[i].at.count(), until.count(), nullptr};
    auto* chapters = static_cast<AVChapter**>(
        av_realloc_array(format->chapters, format->nb_chapters + 1, sizeof(AVChapter*)));
    if (!chapters) {
      av_free(chapter);
      return AVERROR(ENOMEM);
    }
    format->chapters = chapters;
    format->chapters[format->nb_chapters++] = chapter;
    if (int result = av_dict_set(&chapter->metadata, "title", scenes[i].name.c_str(), 0); result < 0)
      return result;
  }
  return 0;
}

// The archive has a frame for every display frame at the rate of the modes
// that start and end the show; in a mode of another rate, the picture on show
// at each of its moments.
int ArchiveFramePeriod() {
  return static_cast<int>(
      machine::FromSeconds(1 / machine::GeometryOf(machine::VideoMode::Text80x25).refreshHz).count());
}

std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// Past this size a frame is over 25 MB of YUV and 100 MB of RGB: the encoders
// hold as few as they can, so that the largest size exports within 2 GB.
bool Large(int width, int height) { return int64_t{width} * height > int64_t{2880} * 2160; }

// The encoders' threads are part of the stream (each frame thread shapes the
// choices), so they are fixed: the same file on any machine. The largest
// sizes get fewer, each holding frames of its own.
int Threads(int width, int height) { return Large(width, height) ? 2 : 8; }

void FreeFrame(AVFrame* frame) { av_frame_free(&frame); }
void FreePacket(AVPacket* packet) { av_packet_free(&packet); }
void FreeFormat(AVFormatContext* format) {
  if (format && format->pb) {
    av_freep(&format->pb->buffer);
    avio_context_free(&format->pb);
  }
  avformat_free_context(format);
}

constexpr int kWriteBuffer = 1 << 16;

// Pictures and sound given ahead of the encoders: enough to keep the show
// running while they work, few enough to hold little.
constexpr size_t kWaitingJobs = 4;

int WriteTo(void* file, uint8_t* bytes, int size) {
  if (std::fwrite(bytes, 1, static_cast<size_t>(size), static_cast<std::FILE*>(file)) ==
      static_cast<size_t>(size))
    return size;
  return AVERROR(errno);
}

int64_t SeekIn(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat status {};
    std::fflush(file);
    return ::fstat(::fileno(file), &status) == 0 ? status.st_size : AVERROR(errno);
  }
  if (::fseeko(file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ::ftello(file);
}

// The lossy forms' own encoder settings.
void SetLossyQuality(AVCodecContext* c, VideoForm form) {
  if (form == VideoForm::Clip) {
    // Constant quality at the encoder's fastest, which keeps up with the show
    // (its "good" speeds take three times as long for 40 % less); rows shared
    // out among the fixed threads, which keep the stream the same.
    c->bit_rate = 0;
    av_opt_set(c->priv_data, "crf", "31", 0);
    av_opt_set(c->priv_data, "deadline", "realtime", 0);
    av_opt_set(c->priv_data, "cpu-used", "8", 0);
    av_opt_set(c->priv_data, "row-mt", "1", 0);
    av_opt_set_int(c->priv_data, "lag-in-frames", 0, 0);
    return;
  }
  av_opt_set(c->priv_data, "crf", "18", 0);
  // Choosing each frame's type ahead is x264's one task that runs on one
  // thread unless told: shared out it keeps the others busy. The largest
  // sizes choose none ahead, and hold no frames for it.
  av_opt_set(c->priv_data, "x264-params",
             Large(c->width, c->height) ? "rc-lookahead=0:sync-lookahead=0:bframes=0" : "lookahead-threads=4",
             0);
}

}  // namespace

struct VideoFile::Encoder {
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context{
      nullptr, [](AVCodecContext* c) { avcodec_free_context(&c); }};
  AVStream* stream = nullptr;
};

std::optional<VideoForm> VideoFormFor(const std::filesystem::path& file) {
  if (file.extension() == ".mkv") return VideoForm::Archive;
  if (file.extension() == ".mp4") return VideoForm::Sharing;
  if (file.extension() == ".webm") return VideoForm::Clip;
  return std::nullopt;
}

std::vector<std::string> MissingEncoders(VideoForm form, bool reference) {
  Codecs codecs = CodecsFor(form, reference);
  std::vector<std::string> missing;
  for (const char* name : {codecs.picture, codecs.sound, codecs.captions})
    if (name && !avcodec_find_encoder_by_name(name)) missing.emplace_back(name);
  return missing;
}

VideoFile::VideoFile(const VideoSettings& settings)
    : settings_(settings),
      format_(nullptr, FreeFormat),
      picture_(av_frame_alloc(), FreeFrame),
      packet_(av_packet_alloc(), FreePacket),
      fifo_(nullptr, av_audio_fifo_free),
      convert_(nullptr, sws_freeContext),
      pictures_(nullptr, [](AVBufferPool* pool) { av_buffer_pool_uninit(&pool); }) {
  AVFormatContext* format = nullptr;
  av_log_set_level(AV_LOG_QUIET);
  Check(avformat_alloc_output_context2(
            &format, nullptr, CodecsFor(settings.form, settings.reference).container, settings.file.c_str()),
        "cannot make the container");
  format_.reset(format);
  format_->flags |= AVFMT_FLAG_BITEXACT;
  if (settings.form == VideoForm::Archive)
    rate_ = Rate{1'000'000'000, ArchiveFramePeriod()};
  else if (settings.fps)
    rate_ = Rate{*settings.fps, 1};
  Check(Describe(format_.get(), settings.tags), "cannot describe the show");
  OpenVideo();
  if (settings.form != VideoForm::Archive)
    OpenSound(CodecsFor(settings.form, settings.reference).sound, kSharingSoundRate, 2);
  if (settings.marks && !settings.marks->captions.empty() && !settings.reference)
    captions_ = std::make_unique<CaptionTrack>(
        format_.get(), CodecsFor(settings.form, settings.reference).captions, settings.marks->captions);
  std::FILE* out = OpenFile();
  auto* buffer = static_cast<unsigned char*>(av_malloc(kWriteBuffer));
  format_->pb = avio_alloc_context(buffer, kWriteBuffer, 1, out, nullptr, WriteTo, SeekIn);
  if (!format_->pb) {
    av_free(buffer);
    throw VideoError("no memory");
  }
  // The archive's sound track takes the card's format, known once it plays.
  if (settings.form != VideoForm::Archive && !HeaderWaits()) WriteHeader();
  worker_ = std::make_unique<SerialWorker>(Large(settings.width, settings.height) ? 1 : kWaitingJobs);
}

// Once every stream is there; the packets made before it follow.
void VideoFile::WriteHeader() {
  AVDictionary* options = nullptr;
  if (settings_.form == VideoForm::Sharing)
    av_dict_set(&options, "movflags", "+faststart+use_metadata_tags", 0);
  int written = avformat_write_header(format_.get(), &options);
  av_dict_free(&options);
  Check(written, "cannot write");
  headerWritten_ = true;
  for (auto& packet : early_) Write(packet.get(), format_->streams[packet->stream_index]);
  early_.clear();
}

VideoFile::~VideoFile() {
  worker_.reset();
  format_.reset();
}

// The container writes through our own file, staged beside the target: the
// video appears under its name only once it is whole. The container's buffer is
// the only one: the sharing form's container reads back what it wrote, by the
// staged file's name, when it moves its index to the front.
std::FILE* VideoFile::OpenFile() {
  std::FILE* out = file_.emplace(settings_.file).Stream();
  if (!out) throw VideoError(std::strerror(errno));
  std::setvbuf(out, nullptr, _IONBF, 0);
  av_free(format_->url);
  format_->url = av_strdup(file_->Staged().c_str());
  if (!format_->url) throw VideoError("no memory");
  return out;
}

void VideoFile::CloseFile() {
  if (!file_->Commit()) throw VideoError(std::strerror(errno));
}

void VideoFile::Check(int result, const char* what) {
  if (result < 0)
    throw VideoError(result == AVERROR(ENOMEM) ? "no memory" : std::string(what) + ": " + ErrorText(result));
}

// An encoder by name, with what both streams ask of it: bit-exact output, and
// the headers in the container where it keeps them.
std::unique_ptr<VideoFile::Encoder> VideoFile::NewEncoder(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) throw VideoError(std::string("this FFmpeg has no encoder ") + name);
  auto encoder = std::make_unique<Encoder>();
  encoder->context.reset(avcodec_alloc_context3(codec));
  if (!encoder->context) throw VideoError("no memory");
  AVCodecContext* c = encoder->context.get();
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  return encoder;
}

// Opens the set-up encoder and gives it its stream in the container.
void VideoFile::StartEncoder(Encoder& encoder, const char* failure) {
  AVCodecContext* c = encoder.context.get();
  Check(avcodec_open2(c, c->codec, nullptr), failure);
  encoder.stream = avformat_new_stream(format_.get(), nullptr);
  if (!encoder.stream) throw VideoError("no memory");
  encoder.stream->time_base = c->time_base;
  Check(avcodec_parameters_from_context(encoder.stream->codecpar, c), "cannot describe the streams");
}

void VideoFile::OpenVideo() {
  video_ = NewEncoder(CodecsFor(settings_.form, settings_.reference).picture);
  AVCodecContext* c = video_->context.get();
  c->width = settings_.width;
  c->height = settings_.height;
  c->sample_aspect_ratio = {1, 1};
  c->thread_count = Threads(c->width, c->height);
  if (rate_) {
    av_reduce(&c->framerate.num, &c->framerate.den, rate_->num, rate_->den, INT_MAX);
    c->time_base = av_inv_q(c->framerate);
  } else {
    c->framerate = {70086, 1000};
    c->time_base = {1, 1'000'000};
  }
  if (const char* preset = CodecsFor(settings_.form, settings_.reference).preset)
    av_opt_set(c->priv_data, "preset", preset, 0);
  if (settings_.form == VideoForm::Archive || settings_.reference)
    av_opt_set_int(c->priv_data, "qp", 0, 0);  // lossless
  if (settings_.form == VideoForm::Archive) {
    c->pix_fmt = AV_PIX_FMT_0RGB32;
  } else {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    if (!settings_.reference) SetLossyQuality(c, settings_.form);
  }
  StartEncoder(*video_, "cannot start the picture encoder");
  if (rate_) video_->stream->avg_frame_rate = video_->stream->r_frame_rate = c->framerate;

  picture_->format = AV_PIX_FMT_0RGB32;
  picture_->width = settings_.width;
  picture_->height = settings_.height;
  picture_->linesize[0] = FFALIGN(settings_.width * 4, 64);
  pictures_.reset(
      av_buffer_pool_init(static_cast<size_t>(picture_->linesize[0]) * settings_.height, nullptr));
  if (!pictures_) throw VideoError("no memory");
  NewPictureBuffer({0, 0});
  if (settings_.form != VideoForm::Archive) {
    convert_.reset(sws_alloc_context());
    if (!convert_) throw VideoError("no memory");
    av_opt_set_int(convert_.get(), "srcw", settings_.width, 0);
    av_opt_set_int(convert_.get(), "srch", settings_.height, 0);
    av_opt_set_pixel_fmt(convert_.get(), "src_format", AV_PIX_FMT_0RGB32, 0);
    av_opt_set_int(convert_.get(), "dstw", settings_.width, 0);
    av_opt_set_int(convert_.get(), "dsth", settings_.height, 0);
    av_opt_set_pixel_fmt(convert_.get(), "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(convert_.get(), "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(convert_.get(), "threads", Threads(settings_.width, settings_.height), 0);
    Check(sws_init_context(convert_.get(), nullptr, nullptr), "cannot convert the pictures");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(convert_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
}

void VideoFile::OpenSound(const char* codec, int rate, int channels) {
  sound_ = NewEncoder(codec);
  AVCodecContext* c = sound_->context.get();
  c->sample_rate = rate;
  c->time_base = {1, rate};
  av_channel_layout_default(&c->ch_layout, channels);
  if (settings_.form == VideoForm::Archive) {
    c->sample_fmt = AV_SAMPLE_FMT_S16;
  } else if (settings_.form == VideoForm::Clip || settings_.reference) {
    c->sample_fmt = AV_SAMPLE_FMT_FLT;
    if (!settings_.reference) c->bit_rate = 128'000;
  } else {
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = 192'000;
  }
  StartEncoder(*sound_, "cannot start the sound encoder");
  fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, channels, SoundFrameSize() * 2));
  if (!fifo_) throw VideoError("no memory");
}

void VideoFile::StartSound(int rate, int channels) {
  if (sound_) return;
  worker_->Drain();  // the container is the show's side's alone until the header is written
  OpenSound(CodecsFor(settings_.form, settings_.reference).sound, rate, channels);
  if (!HeaderWaits()) WriteHeader();
}

// The sharing form's container writes its tags at the end, the others in
// their header: with tags known only then, the packets wait for it.
bool VideoFile::HeaderWaits() const { return settings_.tagsAtEnd && settings_.form != VideoForm::Sharing; }

size_t VideoFile::Pitch() const { return static_cast<size_t>(picture_->linesize[0]) / sizeof(uint32_t); }

uint32_t* VideoFile::NextPicture(machine::Nanos at, RowSpan redrawn) {
  GiveCaptions(at);
  if (shownFrom_) GivePicture(*shownFrom_, at);
  if (!av_frame_is_writable(picture_.get())) NewPictureBuffer(redrawn);
  shownFrom_ = at;
  return reinterpret_cast<uint32_t*>(picture_->data[0]);
}

void VideoFile::GivePicture(machine::Nanos from, machine::Nanos to) {
  Frames frames = FramesShowing(from, to);
  if (frames.count <= 0) return;
  std::shared_ptr<AVFrame> frame(
      settings_.form != VideoForm::Archive ? Converted() : av_frame_clone(picture_.get()), FreeFrame);
  if (!frame) throw VideoError("no memory");
  framesWritten_ += frames.count;
  worker_->Give([this, frame, frames] {
    for (int64_t i = 0; i < frames.count; ++i) {
      frame->pts = frames.first + i;
      durations_[frame->pts] = frames.duration;
      Send(*video_, frame.get());
    }
  });
}

// The captions go ahead of the pictures of their time.
void VideoFile::GiveCaptions(machine::Nanos upTo) {
  if (!captions_) return;
  auto packets = captions_->Take(upTo);
  if (packets.empty()) return;
  worker_->Give([this, packets] {
    for (const auto& packet : packets) Write(packet.get(), captions_->Stream());
  });
}

VideoFile::Frames VideoFile::FramesShowing(machine::Nanos from, machine::Nanos to) {
  if (!rate_) {
    AVRational tick = video_->context->time_base;
    int64_t start = av_rescale_q(from.count(), kNanos, tick);
    int64_t end = av_rescale_q(to.count(), kNanos, tick);
    return {start, end > start ? 1 : 0, end - start};  // none when replaced at once: never shown
  }
  // Each frame of the constant rate shows the picture that stands at its moment.
  int64_t end = av_rescale_rnd(to.count(), rate_->num, int64_t{rate_->den} * 1'000'000'000, AV_ROUND_UP);
  Frames frames{nextTick_, end - nextTick_, 1};
  nextTick_ = std::max(nextTick_, end);
  return frames;
}

// The picture as the sharing form's encoder takes it, in a frame of its own.
AVFrame* VideoFile::Converted() {
  AVFrame* frame = av_frame_alloc();
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = settings_.width;
  frame->height = settings_.height;
  if (av_frame_get_buffer(frame, 0) < 0 || sws_scale_frame(convert_.get(), frame, picture_.get()) < 0)
    av_frame_free(&frame);
  return frame;
}

// The picture given last is still held, waiting for the worker or kept by the
// encoder: the next is drawn in another buffer of the pool, from a copy of the
// last but for the rows drawn anew, and no buffer is made and faulted in
// afresh for each picture.
void VideoFile::NewPictureBuffer(RowSpan redrawn) {
  AVBufferRef* buffer = av_buffer_pool_get(pictures_.get());
  if (!buffer) throw VideoError("no memory");
  if (picture_->buf[0]) {
    size_t row = static_cast<size_t>(picture_->linesize[0]);
    size_t first = static_cast<size_t>(std::clamp(redrawn.first, 0, settings_.height));
    size_t end = std::max(first, static_cast<size_t>(std::clamp(redrawn.end, 0, settings_.height)));
    const uint8_t* last = picture_->buf[0]->data;
    std::memcpy(buffer->data, last, first * row);
    std::memcpy(buffer->data + end * row, last + end * row, buffer->size - end * row);
  } else {
    std::fill_n(buffer->data, buffer->size, 0);
  }
  av_buffer_unref(&picture_->buf[0]);
  picture_->buf[0] = buffer;
  picture_->data[0] = buffer->data;
}

int VideoFile::SoundSampleFormat() const {
  if (settings_.form == VideoForm::Archive) return AV_SAMPLE_FMT_S16;
  return settings_.form == VideoForm::Clip || settings_.reference ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
}

// Samples encoders take any number of at a time: given them in blocks.
int VideoFile::SoundFrameSize() const {
  constexpr int kSampleBlock = 1024;
  int size = sound_->context->frame_size;
  return size > 0 ? size : kSampleBlock;
}

void VideoFile::AddSound(const uint8_t* const* planes, int samples) {
  if (samples <= 0) return;
  if (!sound_) throw VideoError("sound given before its format");
  if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(const_cast<uint8_t**>(planes)), samples) <
      samples)
    throw VideoError("no memory");
  EncodeSound(false);
}

void VideoFile::EncodeSound(bool last) {
  AVCodecContext* c = sound_->context.get();
  int block = SoundFrameSize();
  while (av_audio_fifo_size(fifo_.get()) >= block || (last && av_audio_fifo_size(fifo_.get()) > 0)) {
    int samples = std::min(av_audio_fifo_size(fifo_.get()), block);
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), FreeFrame);
    if (!frame) throw VideoError("no memory");
    frame->nb_samples = samples;
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    Check(av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "no memory");
    Check(av_frame_get_buffer(frame.get(), 0), "no memory");
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), samples);
    frame->pts = soundEncoded_;
    soundEncoded_ += samples;
    worker_->Give([this, frame] { Send(*sound_, frame.get()); });
  }
}

void VideoFile::Send(Encoder& encoder, AVFrame* frame) {
  AVCodecContext* c = encoder.context.get();
  Check(avcodec_send_frame(c, frame), "cannot encode");
  for (;;) {
    int received = avcodec_receive_packet(c, packet_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    Check(received, "cannot encode");
    if (&encoder == video_.get()) {
      auto duration = durations_.find(packet_->pts);
      if (duration != durations_.end()) {
        packet_->duration = duration->second;
        durations_.erase(duration);
      }
    }
    packet_->time_base = c->time_base;
    Write(packet_.get(), encoder.stream);
  }
}

// Packets made before the header wait for it, timed as they were made.
void VideoFile::Write(AVPacket* packet, const AVStream* stream) {
  packet->stream_index = stream->index;
  if (!headerWritten_) {
    early_.emplace_back(av_packet_clone(packet), FreePacket);
    if (!early_.back()) throw VideoError("no memory");
    av_packet_unref(packet);
    return;
  }
  av_packet_rescale_ts(packet, packet->time_base, stream->time_base);
  packet->time_base = stream->time_base;
  Check(av_interleaved_write_frame(format_.get(), packet), "cannot write");
}

void VideoFile::Finish(machine::Nanos end) {
  GiveCaptions(end);
  if (shownFrom_) GivePicture(*shownFrom_, end);
  shownFrom_.reset();
  if (sound_) EncodeSound(true);
  auto late = settings_.tagsAtEnd ? settings_.tagsAtEnd() : std::map<std::string, std::string>();
  worker_->Give([this, end, late] {
    for (const auto& [name, value] : late)
      Check(av_dict_set(&format_->metadata, name.c_str(), value.c_str(), 0), "cannot describe the show");
    if (!headerWritten_) WriteHeader();
    Send(*video_, nullptr);
    if (sound_) Send(*sound_, nullptr);
    if (settings_.marks)
      Check(AddChapters(format_.get(), settings_.marks->scenes, end), "cannot describe the show");
    Check(av_write_trailer(format_.get()), "cannot finish");
    avio_flush(format_->pb);
    Check(format_->pb->error, "cannot write");
  });
  worker_->Drain();
  if (settings_.form == VideoForm::Sharing && captions_ && !KeepSubtitlesOff(file_->Staged()))
    throw VideoError(std::strerror(errno));
  CloseFile();
}

}  // namespace host
