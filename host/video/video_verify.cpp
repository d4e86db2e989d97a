#include "host/video/video_verify.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

#include "host/video/decoded_stream.h"
#include "host/video/recipe.h"
#include "host/video/video_export.h"
#include "host/video/video_file.h"
#include "host/video/window_inputs.h"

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

std::string Decibels(double db) {
  if (std::isinf(db)) return "no loss";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", db);
  return text;
}

// Frames' pixels in one form, its planes one after another, whatever form they were decoded in.
class Pictures {
 public:
  explicit Pictures(AVPixelFormat form) : form_(form) {}
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;
  ~Pictures() { sws_freeContext(convert_); }

  const std::vector<uint8_t>& Of(const AVFrame& frame) {
    auto format = static_cast<AVPixelFormat>(frame.format);
    convert_ = sws_getCachedContext(convert_, frame.width, frame.height, format, frame.width, frame.height,
                                    form_, SWS_POINT, nullptr, nullptr, nullptr);
    if (!convert_) throw VideoError("cannot convert its pictures");
    int size = av_image_get_buffer_size(form_, frame.width, frame.height, 1);
    if (size < 0) throw VideoError("cannot convert its pictures");
    pixels_.resize(static_cast<size_t>(size));
    uint8_t* planes[4];
    int pitches[4];
    av_image_fill_arrays(planes, pitches, pixels_.data(), form_, frame.width, frame.height, 1);
    sws_scale(convert_, frame.data, frame.linesize, 0, frame.height, planes, pitches);
    return pixels_;
  }

 private:
  AVPixelFormat form_;
  SwsContext* convert_ = nullptr;
  std::vector<uint8_t> pixels_;
};

double Seconds(int64_t pts, AVRational base) {
  return pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts) * av_q2d(base);
}

// How one form's frames are held to the replay's.
struct FrameCheck {
  AVPixelFormat form;
  // Seconds: a millisecond tick of each side. A lossy form's times count from its first
  // frame, which its sound encoder's delay may put later.
  double timeSlack;
  // What differs in the given frame's pixels from the replay's; `where` names the frame.
  std::function<Finding(const std::vector<uint8_t>&, const std::vector<uint8_t>&, const std::string&)>
      compare;
};

// Walks the two videos' frames side by side, each pair held to `check`.
Finding ComparePictures(const fs::path& file, const fs::path& replay, double start, const FrameCheck& check,
                        int64_t& frames) {
  DecodedStream given(file, AVMEDIA_TYPE_VIDEO), made(replay, AVMEDIA_TYPE_VIDEO);
  Pictures givenPixels(check.form), madePixels(check.form);
  Finding finding;
  std::optional<double> givenFirst, madeFirst;
  for (frames = 0; !finding; ++frames) {
    AVFrame* a = given.Next();
    std::vector<uint8_t> pixels = a ? givenPixels.Of(*a) : std::vector<uint8_t>();
    double time = a ? Seconds(a->best_effort_timestamp, given.TimeBase()) : 0;
    AVFrame* b = made.Next();
    if (!a && !b) break;
    double madeTime = b ? Seconds(b->best_effort_timestamp, made.TimeBase()) : time;
    if (check.timeSlack > 0) {
      time -= *(givenFirst ? givenFirst : givenFirst.emplace(time));
      madeTime -= *(madeFirst ? madeFirst : madeFirst.emplace(madeTime));
    }
    std::string where = "frame " + std::to_string(frames);
    if (!a || !b)
      finding = where + (a ? " is more than the replay's " : " is missing; the replay has more at ") +
                At(madeTime, start);
    else if (std::abs(madeTime - time) > check.timeSlack)
      finding = where + " is shown at " + At(time, start) + ", in the replay at " + At(madeTime, start);
    else if (a->width != b->width || a->height != b->height)
      finding = where + " (" + At(time, start) + ") is another size";
    else
      finding = check.compare(pixels, madePixels.Of(*b), where + " (" + At(time, start) + ")");
  }
  return finding;
}

FrameCheck Exact() {
  return {AV_PIX_FMT_RGB24, 0, [](const auto& a, const auto& b, const std::string& where) -> Finding {
            if (a != b) return where + " differs";
            return std::nullopt;
          }};
}

// Peak signal to noise over every sample of the planes.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    double d = static_cast<double>(a[i]) - b[i];
    squares += d * d;
  }
  if (squares == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

// A lossy form's frames against the pictures its encoder was given: each at
// least `floor` dB; the lowest is kept, with where it was.
struct Loss {
  double lowest = std::numeric_limits<double>::infinity();
  std::string where;
};

FrameCheck WithinLoss(double floor, const std::string& codec, Loss& loss) {
  return {AV_PIX_FMT_YUV420P, 0.002,
          [floor, codec, &loss](const auto& a, const auto& b, const std::string& where) -> Finding {
            double db = Psnr(a, b);
            if (db < loss.lowest) loss = {db, where};
            if (db >= floor) return std::nullopt;
            return where + " is " + Decibels(db) + " PSNR from the replay's picture, past " + codec +
                   "'s loss (at least " + Decibels(floor) + ")";
          }};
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
  // The sample last given, channel by channel, as a float.
  std::vector<float> Values() const {
    auto format = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(sample_.back()));
    int bytes = av_get_bytes_per_sample(format);
    std::vector<float> values;
    for (size_t at = 0; at + bytes < sample_.size(); at += bytes) {
      if (format == AV_SAMPLE_FMT_FLT) {
        float value;
        std::memcpy(&value, &sample_[at], sizeof value);
        values.push_back(value);
      } else if (format == AV_SAMPLE_FMT_S16) {
        int16_t value;
        std::memcpy(&value, &sample_[at], sizeof value);
        values.push_back(static_cast<float>(value) / 32768);
      } else {
        throw VideoError("cannot read its sound's samples");
      }
    }
    return values;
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

// A lossy sound track against the samples its encoder was given, second by
// second over the length both have: the lowest signal to noise ratio, with
// where it was. A quiet second's signal counts as -60 dB of full scale, so
// that noise where the show is silent counts too.
Loss SoundLoss(const fs::path& file, const fs::path& replay, double start, int64_t& count) {
  constexpr double kQuiet = 1e-6;  // mean square
  Samples given(file), made(replay);
  Loss loss;
  double signal = 0, noise = 0;
  int64_t from = 0;
  auto close = [&] {
    auto length = static_cast<double>(count - from);
    if (length > 0) {
      signal = std::max(signal, kQuiet * length);
      double db = noise > 0 ? 10 * std::log10(signal / noise) : std::numeric_limits<double>::infinity();
      if (db < loss.lowest) loss = {db, At(static_cast<double>(from) / made.Rate(), start)};
    }
    signal = noise = 0;
    from = count;
  };
  for (count = 0; given.Next() && made.Next(); ++count) {
    if (count - from == made.Rate()) close();
    std::vector<float> a = given.Values(), b = made.Values();
    for (size_t c = 0; c < std::min(a.size(), b.size()); ++c) {
      signal += static_cast<double>(b[c]) * b[c];
      noise += static_cast<double>(a[c] - b[c]) * (a[c] - b[c]);
    }
  }
  close();
  return loss;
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

// A clip keeps its recipe in its comment, a video in its tags.
std::map<std::string, std::string> RecipeOf(const fs::path& file) {
  auto tags = ContainerTags(file);
  if (file.extension() == ".gif") return TagsIn(tags["comment"]);
  return tags;
}

// The least each lossy form's own files keep, with room (the README's verify
// lines give the figures): frame PSNR, and the sound's signal to noise.
struct Floors {
  double picture, sound;
};
constexpr Floors kSharingFloors{34, 22}, kClipFloors{31, 8};

int CompareLossy(const Options& options, const fs::path& file, const fs::path& replayed, double start) {
  bool sharing = VideoFormFor(file) == VideoForm::Sharing;
  std::string picture = sharing ? "H.264" : "VP9", sound = sharing ? "AAC" : "Opus";
  Floors floors = sharing ? kSharingFloors : kClipFloors;
  Loss loss;
  int64_t frames = 0, samples = 0;
  if (Finding finding =
          ComparePictures(file, replayed, start, WithinLoss(floors.picture, picture, loss), frames))
    return Refuse(options, *finding);
  Loss heard = SoundLoss(file, replayed, start, samples);
  if (heard.lowest < floors.sound)
    return Refuse(options, "the sound of the second from " + heard.where + " is " + Decibels(heard.lowest) +
                               " signal to noise from the replay's, past " + sound + "'s loss (at least " +
                               Decibels(floors.sound) + ")");
  std::cout << "vorl-intro: '" << file.string() << "' is the show within " << picture
            << "'s loss: lowest frame PSNR " << Decibels(loss.lowest) << " at " << loss.where << " of "
            << frames << " frames; ";
  if (samples == 0)
    std::cout << "no sound\n";
  else if (std::isinf(heard.lowest))
    std::cout << "sound as the replay's, sample for sample, over " << samples << " samples\n";
  else
    std::cout << "sound within " << sound << "'s loss: lowest " << Decibels(heard.lowest)
              << " signal to noise a second, from " << heard.where << ", over " << samples << " samples\n";
  return 0;
}

int CompareExact(const Options& options, const fs::path& file, const fs::path& replayed, double start) {
  int64_t frames = 0, samples = 0;
  Finding finding = ComparePictures(file, replayed, start, Exact(), frames);
  if (!finding) finding = CompareSound(file, replayed, start, samples);
  if (finding) return Refuse(options, *finding + " from the replay of its recipe");
  std::cout << "vorl-intro: '" << file.string() << "' is exact: its " << frames << " frames";
  if (file.extension() != ".gif") std::cout << " and " << samples << " sound samples";
  std::cout << " are the replay's\n";
  return 0;
}

}  // namespace

int VerifyVideo(const Options& options, PngWriter writePng) {
  const fs::path& file = *options.verify;
  // The verdict says in one line why a file cannot be read: the demuxers' own words are not for it.
  av_log_set_level(AV_LOG_QUIET);
  try {
    auto tags = RecipeOf(file);
    if (!tags.count(kRecipeTag) || !tags.count(kDataTag))
      return Refuse(options, "no recipe in its tags: not a video this program wrote");
    fs::path folder = ShowFolder(options);
    if (auto changed = DataDiffers(tags[kDataTag], folder))
      return Refuse(options, "the show's " + *changed + " in '" + folder.string() +
                                 "' is not the one the video was made from");
    auto words = LineWords(tags[kRecipeTag]);
    if (!words) return Refuse(options, "its recipe cannot be read");
    std::optional<WindowInputs> viewer;
    if (tags.count(kWindowTag) && !(viewer = WindowInputsIn(tags[kWindowTag])))
      return Refuse(options, "its window's inputs cannot be read");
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
    const Options& recipe = std::get<Options>(parsed);
    // A window's recording is replayed as the window ran it: its keys waited for.
    ShowOutput output(recipe, viewer ? HostKind::kWindow : HostKind::kHeadless, writePng);
    std::optional<WindowReplay> inputs;
    if (viewer) output.AddSink(inputs.emplace(output, *viewer));
    // A show may end in its own failure message, as the video's did: the replay holds if its video is whole.
    if (int status = RunShowRecording(recipe, output, {}, true); !fs::exists(replayed))
      return Refuse(options, "the replay ended with status " + std::to_string(status) + " and no video");
    double start = tags.count(kStartTag) ? std::atof(tags[kStartTag].c_str()) : 0;
    if (file.extension() == ".mp4" || file.extension() == ".webm")
      return CompareLossy(options, file, replayed, start);
    return CompareExact(options, file, replayed, start);
  } catch (const VideoError& error) {
    return Refuse(options, error.what());
  }
}

}  // namespace host
