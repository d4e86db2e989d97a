#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "host/marks/show_marks.h"
#include "host/video/serial_worker.h"
#include "host/view/look.h"
#include "host/view/view_geometry.h"
#include "platform/machine/clock.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVAudioFifo;
struct AVBufferPool;
struct SwsContext;

namespace host {

class CaptionTrack;

// The two forms a video is written in, told by the file name's ending.
enum class VideoForm {
  Archive,  // .mkv: lossless RGB at the display's rate and the card's own samples
  Sharing,  // .mp4: H.264 and AAC
  Clip,     // .webm: VP9 and Opus, for a web page
};

std::optional<VideoForm> VideoFormFor(const std::filesystem::path& file);

struct VideoSettings {
  std::filesystem::path file;
  VideoForm form = VideoForm::Archive;
  int width = 1440, height = 1080;
  std::optional<int> fps;  // the sharing form's rate; absent: each picture at its own time
  // The scenes as chapters and the typed lines as a subtitle track; none when
  // the show's marks are not known before it runs.
  std::optional<ShowMarks> marks;
  Look look = Look::kSharp;
  std::map<std::string, std::string> tags;  // the file's own, beside its title
  // Tags known only once the video ends; the header waits for them where the
  // container keeps its tags there.
  std::function<std::map<std::string, std::string>()> tagsAtEnd;
  // A lossy form's pictures and sound as its encoders take them, kept
  // lossless: what --verify measures such a file against.
  bool reference = false;
};

// The encoders that `form` needs and this FFmpeg build lacks, by name.
std::vector<std::string> MissingEncoders(VideoForm form, bool reference = false);

// Thrown when the video cannot be written; the text says why.
struct VideoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A video file being written: pictures of 0RGB words, each shown from its show
// time until the next, a sound track from show time 0, and, when the show's
// marks are known, its scenes as chapters and its typed lines as subtitles.
// The file is written bit for bit the same for the same input. The encoders
// work on a thread of their own behind the calls, so a failure to write is
// thrown by a later call.
class VideoFile {
 public:
  static constexpr int kSharingSoundRate = 48000;

  explicit VideoFile(const VideoSettings& settings);
  // A file never finished is removed, and whatever had the name is kept: it is
  // not the whole video. Throws VideoError when it cannot be made.
  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  VideoForm Form() const { return settings_.form; }

  // Ends the picture shown so far at `at` and gives the one shown from `at`,
  // `Pitch()` words a row: rows `redrawn` are the caller's to draw anew, the
  // others still hold the last picture's pixels.
  uint32_t* NextPicture(machine::Nanos at, RowSpan redrawn = {0, 0});
  size_t Pitch() const;
  int64_t FramesWritten() const { return framesWritten_; }

  // The archive's sound track takes the card's own rate and channels, told
  // once before its first samples; the lossy forms' is 48 kHz stereo from
  // the start. A show that never sounds has no track in the archive.
  void StartSound(int rate, int channels);
  // The sound track's samples, in the encoder's own sample format (planar
  // or not, as `SoundSampleFormat()` says), following those given before.
  int SoundSampleFormat() const;
  void AddSound(const uint8_t* const* planes, int samples);

  // Ends the last picture at `end`, the sound where it stands, and closes the file.
  void Finish(machine::Nanos end);

 private:
  struct Encoder;
  std::FILE* OpenFile();
  void CloseFile();
  std::unique_ptr<Encoder> NewEncoder(const char* name);
  void StartEncoder(Encoder& encoder, const char* failure);
  void OpenVideo();
  void OpenSound(const char* codec, int rate, int channels);
  void WriteHeader();
  void NewPictureBuffer(RowSpan redrawn);
  // The frames that show a picture: `count` from presentation time `first`
  // on, one a tick, each for `duration` ticks.
  struct Frames {
    int64_t first, count, duration;
  };
  Frames FramesShowing(machine::Nanos from, machine::Nanos to);
  void GivePicture(machine::Nanos from, machine::Nanos to);
  void GiveCaptions(machine::Nanos upTo);
  AVFrame* Converted();
  void EncodeSound(bool last);
  int SoundFrameSize() const;
  bool HeaderWaits() const;
  void Send(Encoder& encoder, AVFrame* frame);
  void Write(AVPacket* packet, const AVStream* stream);
  void Check(int result, const char* what);

  VideoSettings settings_;
  struct Rate {
    int num, den;  // frames a second as a ratio
  };
  std::optional<Rate> rate_;  // a constant frame rate; absent: each picture at its own time
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_;
  std::unique_ptr<Encoder> video_, sound_;
  std::unique_ptr<CaptionTrack> captions_;
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> picture_;
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet_;
  std::unique_ptr<AVAudioFifo, void (*)(AVAudioFifo*)> fifo_;
  std::unique_ptr<SwsContext, void (*)(SwsContext*)> convert_;
  std::unique_ptr<AVBufferPool, void (*)(AVBufferPool*)> pictures_;
  std::optional<StagedFile> file_;
  bool headerWritten_ = false;
  std::vector<std::unique_ptr<AVPacket, void (*)(AVPacket*)>> early_;  // made before the header
  std::optional<machine::Nanos> shownFrom_;
  int64_t nextTick_ = 0;                  // constant rate: the next frame's number
  std::map<int64_t, int64_t> durations_;  // by presentation time, until the packets come out
  int64_t framesWritten_ = 0;
  int64_t soundEncoded_ = 0;
  std::unique_ptr<SerialWorker> worker_;  // runs the encoders and the container
};

}  // namespace host
