// The archive's sound track over stretches made by hand, read back by ffmpeg.
#include "host/video/card_track.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>

#include "tests/support/capture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using machine::AudioFormat;
using machine::Nanos;

// A short archive with the stretches as its sound; the track as ffmpeg decodes
// it to 8-bit samples, and its rate and channels.
struct Decoded {
  std::string samples, stream;
};

Decoded ArchiveOf(const std::vector<AudioStretch>& stretches, Nanos end) {
  fs::path file = fs::temp_directory_path() / ("vorl-card-track-" + std::to_string(::getpid()) + ".mkv");
  {
    VideoFile video(
        {file, VideoForm::Archive, 320, 240, std::nullopt, std::nullopt, Look::kSharp, {}, {}, false});
    auto track = SoundTrack::For(video, Nanos{0});
    video.NextPicture(Nanos{0});
    for (const AudioStretch& stretch : stretches) track->Add(stretch);
    track->Finish(end);
    video.Finish(end);
  }
  std::string path = "'" + file.string() + "'";
  Decoded decoded{testing_support::Capture("ffmpeg -v error -i " + path + " -map 0:a -f u8 -c:a pcm_u8 -"),
                  testing_support::Capture("ffprobe -v error -select_streams a -show_entries "
                                           "stream=sample_rate,channels -of csv=p=0 " +
                                           path)};
  fs::remove(file);
  return decoded;
}

TEST(CardTrack, HoldsTheCardsBytesAtItsOwnRateExactly) {
  std::vector<uint8_t> ramp(256);
  std::iota(ramp.begin(), ramp.end(), 0);
  Decoded track = ArchiveOf({{{1000, 1}, Nanos{0}, ramp}}, Nanos{256'000'000});
  EXPECT_EQ(track.stream, "1000,1\n");
  EXPECT_EQ(track.samples, std::string(ramp.begin(), ramp.end()));
}

// A later format keeps the track in the first one: each of its samples takes the
// one that sounds at its moment, a mono track the middle of both channels.
TEST(CardTrack, TakesALaterFormatsSamplesAtTheirMoments) {
  std::vector<uint8_t> first(100, 0x70), stereo;
  for (int i = 0; i < 200; ++i) stereo.insert(stereo.end(), {uint8_t(0x90), uint8_t(i < 100 ? 0xA0 : 0xB0)});
  Decoded track =
      ArchiveOf({{{1000, 1}, Nanos{0}, first}, {{2000, 2}, Nanos{100'000'000}, stereo}}, Nanos{200'000'000});
  EXPECT_EQ(track.stream, "1000,1\n");
  EXPECT_EQ(track.samples, std::string(100, '\x70') + std::string(50, '\x98') + std::string(50, '\xA0'));
}

}  // namespace
}  // namespace host
