#include "host/video/video_verify.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "host/video/decoded_stream.h"
#include "host/video/recipe.h"
#include "host/video/video_export.h"
#include "host/video/video_file.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// What was found: nothing when the two are the same.
using Finding = std::optional<std::string>;

std::string At(double videoSeconds, double start) {
  char text[64];
  std::snprintf(text, sizeof text, "show time %.3f s", videoSeconds + start);
  return text;
}

// Frames' pixels as RGB rows, whatever form they were decoded in.
class RgbPictures {
 public:
  RgbPictures() = default;
  RgbPictures(const RgbPictures&) = delete;
  RgbPictures& operator=(const RgbPictures&) = delete;
  ~RgbPictures() { sws_freeContext(convert_); }

  std::vector<uint8_t> Of(const AVFrame& frame) {
    auto format = static_cast<AVPixelFormat>(frame.format);
    convert_ = sws_getCachedContext(convert_, frame.width, frame.height, format, frame.width, frame.height,
                                    AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!convert_) throw VideoError("cannot convert its pictures");
    std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * frame.height * 3);
    uint8_t* planes[] = {rgb.data()};
    int pitches[] = {frame.width * 3};
    sws_scale(convert_, frame.data, frame.linesize, 0, frame.height, planes, pitches);
    return rgb;
  }

 private:
  SwsContext* convert_ = nullptr;
};

double Seconds(int64_t pts, AVRational base) {
  return pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts) * av_q2d(base);
}

Finding ComparePictures(const fs::path& file, const fs::path& replay, double start, int64_t& frames) {
  DecodedStream given(file, AVMEDIA_TYPE_VIDEO), made(replay, AVMEDIA_TYPE_VIDEO);
  RgbPictures givenRgb, madeRgb;
  Finding finding;
  for (frames = 0; !finding; ++frames) {
    AVFrame* a = given.Next();
    std::vector<uint8_t> pixels = a ? givenRgb.Of(*a) : std::vector<uint8_t>();
    double time = a ? Seconds(a->best_effort_timestamp, given.TimeBase()) : 0;
    AVFrame* b = made.Next();
    if (!a && !b) break;
    std::string where = "frame " + std::to_string(frames);
    if (!a || !b)
      finding = where + (a ? " is more than the replay's " : " is missing; the replay has more at ") +
                At(b ? Seconds(b->best_effort_timestamp, made.TimeBase()) : time, start);
    else if (Seconds(b->best_effort_timestamp, made.TimeBase()) != time)
      finding = where + " is shown at " + At(time, start) + ", in the replay at " +
                At(Seconds(b->best_effort_timestamp, made.TimeBase()), start);
    else if (a->width != b->width || a->height != b->height || pixels != madeRgb.Of(*b))
      finding = where + " (" + At(time, start) + ") differs";
  }
  return finding;
}

// The samples of a sound track one by one, across its frames.
class Samples {
 public:
  Samples(const fs::path& file) : stream_(file, AVMEDIA_TYPE_AUDIO) {}
  // The next sample of every channel, or nothing at the end.
  const std::vector<uint8_t>* Next() {
    while (!frame_ || at_ >= frame_->nb_samples) {
      frame_ = stream_.Next();
      at_ = 0;
      if (!frame_) return nullptr;
      rate_ = frame_->sample_rate;
    }
    auto format = static_cast<AVSampleFormat>(frame_->format);
    int bytes = av_get_bytes_per_sample(format), channels = frame_->ch_layout.nb_channels;
    sample_.assign(static_cast<size_t>(bytes) * channels + 1, static_cast<uint8_t>(format));
    for (int c = 0; c < channels; ++c) {
      const uint8_t* from =
          av_sample_fmt_is_planar(format)
              ? frame_->extended_data[c] + static_cast<size_t>(at_) * bytes
              : frame_->extended_data[0] + (static_cast<size_t>(at_) * channels + c) * bytes;
      std::memcpy(sample_.data() + static_cast<size_t>(c) * bytes, from, bytes);
    }
    ++at_;
    return &sample_;
  }
  int Rate() const { return rate_; }

 private:
  DecodedStream stream_;
  AVFrame* frame_ = nullptr;
  int at_ = 0, rate_ = 1;
  std::vector<uint8_t> sample_;
};

Finding CompareSound(const fs::path& file, const fs::path& replay, double start, int64_t& count) {
  Samples given(file), made(replay);
  for (count = 0;; ++count) {
    const auto* a = given.Next();
    const auto* b = made.Next();
    if (!a && !b) return std::nullopt;
    if (!a || !b || *a != *b) {
      std::string where = "sound sample " + std::to_string(count) + " (" +
                          At(static_cast<double>(count) / (a ? given.Rate() : made.Rate()), start) + ")";
      return where + (!a ? " is missing" : !b ? " is more than the replay's" : " differs");
    }
  }
}

// A folder of our own for the replay, removed with everything in it.
struct ReplayFolder {
  fs::path path;
  ReplayFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "vorl-verify-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw VideoError("cannot make a folder for the replay");
    path = pattern;
  }
  ~ReplayFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// The first of the show's files whose hash differs from the recipe's.
Finding DataDiffers(const std::string& recorded, const fs::path& folder) {
  std::istringstream want(recorded), have(DataHashes(folder));
  std::string a, b;
  while (want >> a) {
    if (!(have >> b) || a != b) return a.substr(0, a.find(':'));
  }
  return std::nullopt;
}

int Refuse(const Options& options, const std::string& why) {
  std::cerr << "vorl-intro: --verify '" << options.verify->string() << "': " << why << "\n";
  return 1;
}

}  // namespace

int VerifyVideo(const Options& options, PngWriter writePng) {
  const fs::path& file = *options.verify;
  try {
    auto tags = ContainerTags(file);
    if (!tags.count(kRecipeTag) || !tags.count(kDataTag))
      return Refuse(options, "no recipe in its tags: not a video this program wrote");
    fs::path folder = ShowFolder(options);
    if (auto changed = DataDiffers(tags[kDataTag], folder))
      return Refuse(options, "the show's " + *changed + " in '" + folder.string() +
                                 "' is not the one the video was made from");
    auto words = LineWords(tags[kRecipeTag]);
    if (!words) return Refuse(options, "its recipe cannot be read");
    ReplayFolder replay;
    fs::path replayed = replay.path / ("replay" + file.extension().string());
    std::vector<std::string> arguments = {"vorl-intro", "--headless", "--dir", folder.string()};
    arguments.insert(arguments.end(), words->begin(), words->end());
    arguments.insert(arguments.end(), {"--record-video", replayed.string()});
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (auto* bad = std::get_if<Exit>(&parsed))
      return Refuse(options, "its recipe is not a show: " + bad->text);
    if (tags[kVersionTag] != VORL_VERSION)
      std::cerr << "vorl-intro: --verify: the video was made by version " << tags[kVersionTag] << ", this is "
                << VORL_VERSION << "\n";
    if (int status = RunHeadlessRecording(std::get<Options>(parsed), writePng); status != 0)
      return Refuse(options, "the replay ended with status " + std::to_string(status));
    double start = tags.count(kStartTag) ? std::atof(tags[kStartTag].c_str()) : 0;
    int64_t frames = 0, samples = 0;
    Finding finding = ComparePictures(file, replayed, start, frames);
    if (!finding) finding = CompareSound(file, replayed, start, samples);
    if (finding) return Refuse(options, *finding + " from the replay of its recipe");
    std::cout << "vorl-intro: '" << file.string() << "' is exact: its " << frames << " frames and " << samples
              << " sound samples are the replay's\n";
    return 0;
  } catch (const VideoError& error) {
    return Refuse(options, error.what());
  }
}

}  // namespace host
