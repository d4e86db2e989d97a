/*
 * Drives a fresh AudioTimeline for each case through a scripted list of format changes, sample
 * runs and takes, and compares what each take returns with stretches written out by hand. The
 * steps of a case share its timeline, so their order matters: a take sees the format, the waiting
 * bytes and the last level that earlier steps left. Script times are milliseconds, divided by 1000
 * on their way to FromSeconds.
 */
#include "host/output/audio_timeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using host::AudioStretch;
using machine::AudioFormat;
using std::chrono::milliseconds;

// One byte a millisecond in both formats, so that positions read as times.
constexpr AudioFormat kMono{1000, 1};
// A frame here is two bytes and lasts 2 ms, so frames start on even milliseconds and a run at 5 ms
// falls between two of them.
constexpr AudioFormat kStereo{500, 2};

struct Play {
  std::vector<uint8_t> bytes;
  double atMs;
};
// The end is a show time, not a length, and is exclusive: after a take up to 13, one up to 20
// covers 13 to 19, seven mono bytes. Two stretches are expected where the format changed in
// between, none where there is nothing new to hand over.
struct Take {
  double upToMs;
  std::vector<AudioStretch> expected;
};
using Step = std::variant<AudioFormat, Play, Take>;

AudioStretch Stretch(AudioFormat format, double atMs, std::vector<uint8_t> bytes) {
  return {format, machine::FromSeconds(atMs / 1000), std::move(bytes)};
}

struct Case {
  std::string what;
  double beginsMs;  // when the timeline begins
  std::vector<Step> steps;
};

std::string Describe(const std::vector<AudioStretch>& stretches) {
  std::string text;
  for (const AudioStretch& s : stretches) {
    text += "[" + std::to_string(s.format.channels) + " ch at " +
            std::to_string(machine::ToSeconds(s.startsAt)) + " s:";
    // to_string makes numbers of the bytes, which a stream would print as characters.
    for (uint8_t b : s.bytes) text += " " + std::to_string(b);
    text += "] ";
  }
  return text;
}

TEST(AudioTimeline, LaysTheCardsRunsOnShowTime) {
  // Two cases by their numbers. Mono bytes 1, 2, 3 end at 3 ms; after a take up to 1 the switch to
  // stereo leaves 2, 3 as a mono stretch, then 3 fills both channels for the two frames from 3 to
  // 7, where 5, 6 begin. Stereo bytes 1, 2, 3 leave a frame half full, so the second channel's
  // held 2 completes it and mono starts at 4.
  const std::vector<Case> cases = {
      {"a run taken in two pieces, its last level held after it",
       10,
       {kMono, Play{{1, 2, 3, 4, 5}, 10}, Take{13, {Stretch(kMono, 10, {1, 2, 3})}},
        Take{20, {Stretch(kMono, 13, {4, 5, 5, 5, 5, 5, 5})}}, Take{20, {}}}},
      {"a gap between runs holds the last level",
       0,
       {kMono, Play{{1, 2}, 0}, Play{{7, 8}, 5}, Take{8, {Stretch(kMono, 0, {1, 2, 2, 2, 2, 7, 8, 8})}}}},
      {"a gap that starts after a take holds the level the take ended on",
       0,
       {kMono, Play{{1, 2}, 0}, Take{3, {Stretch(kMono, 0, {1, 2, 2})}}, Play{{9}, 5},
        Take{7, {Stretch(kMono, 3, {2, 2, 9, 9})}}}},
      {"a run a frame off the end of the last joins it",
       0,
       {kMono, Play{{1, 2}, 0}, Play{{3}, 3}, Take{3, {Stretch(kMono, 0, {1, 2, 3})}}}},
      {"samples for moments already taken are dropped",
       0,
       {kMono, Play{{1, 2, 3}, 0}, Take{3, {Stretch(kMono, 0, {1, 2, 3})}}, Play{{9, 9, 4, 5}, 1},
        Take{5, {Stretch(kMono, 3, {4, 5})}}}},
      {"a run wholly in the past is dropped",
       0,
       {kMono, Play{{1, 2, 3, 4}, 0}, Take{4, {Stretch(kMono, 0, {1, 2, 3, 4})}}, Play{{9, 9}, 1},
        Take{6, {Stretch(kMono, 4, {4, 4})}}}},
      {"stereo holds each channel's level",
       0,
       {kStereo, Play{{1, 2, 3, 4}, 0}, Take{6, {Stretch(kStereo, 0, {1, 2, 3, 4, 3, 4})}}}},
      {"a stereo run that starts between two frames starts on the nearest, its channels kept",
       0,
       {kStereo, Play{{1, 2}, 0}, Play{{5, 6}, 5}, Take{8, {Stretch(kStereo, 0, {1, 2, 1, 2, 1, 2, 5, 6})}}}},
      {"a take ends on a whole frame",
       0,
       {kStereo, Play{{1, 2, 3, 4}, 0}, Take{3, {Stretch(kStereo, 0, {1, 2})}},
        Take{4, {Stretch(kStereo, 2, {3, 4})}}}},
      {"a format change sends the old one's rest whole; the new one goes on from its end",
       0,
       {kMono, Play{{1, 2, 3}, 0}, Take{1, {Stretch(kMono, 0, {1})}}, kStereo, Play{{5, 6}, 7},
        Take{9, {Stretch(kMono, 1, {2, 3}), Stretch(kStereo, 3, {3, 3, 3, 3, 5, 6})}}}},
      {"an odd byte at a format change is made a whole frame by the held level",
       0,
       {kStereo, Play{{1, 2, 3}, 0}, kMono, Play{{7}, 4},
        Take{5, {Stretch(kStereo, 0, {1, 2, 3, 2}), Stretch(kMono, 4, {7})}}}},
      {"samples before the first format are not the card's",
       6,
       {Play{{1, 2}, 0}, Take{5, {}}, kMono, Play{{4}, 6}, Take{8, {Stretch(kMono, 6, {4, 4})}}}},
      {"from a set show time the timeline starts at the middle level",
       0,
       {Take{2, {}}, kMono, Play{{1, 2}, 3}, Take{6, {Stretch(kMono, 0, {0x80, 0x80, 0x80, 1, 2, 2})}}}},
      {"from a later show time, on the periods from 0: the card's bytes from there on",
       2.5,
       {kMono, Play{{1, 2, 3, 4, 5}, 0}, Take{6, {Stretch(kMono, 3, {4, 5, 5})}}}},
      {"from a set show time with no samples at all, the middle level",
       0,
       {kStereo, Take{4, {Stretch(kStereo, 0, {0x80, 0x80, 0x80, 0x80})}}}},
  };
  for (const Case& c : cases) {
    host::AudioTimeline timeline(machine::FromSeconds(c.beginsMs / 1000));
    for (const Step& step : c.steps) {
      if (const auto* format = std::get_if<AudioFormat>(&step)) timeline.Format(*format);
      if (const auto* play = std::get_if<Play>(&step))
        timeline.Samples(play->bytes, machine::FromSeconds(play->atMs / 1000));
      if (const auto* take = std::get_if<Take>(&step)) {
        // A take moves the timeline on, so it is called once and its result kept for both the
        // comparison and the message.
        auto got = timeline.Take(machine::FromSeconds(take->upToMs / 1000));
        EXPECT_EQ(got, take->expected) << c.what << ", up to " << take->upToMs << " ms: " << Describe(got);
      }
    }
  }
}

}  // namespace
