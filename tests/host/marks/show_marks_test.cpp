// The scenes and caption cues of whole runs, as their timelines tell them.
#include "host/marks/show_marks.h"

#include <gtest/gtest.h>

#include "host/cli/command_line.h"
#include "host/cli/key_names.h"
#include "host/session/quiet_marks.h"
#include "host/session/show_session.h"
#include "tests/sound/sound_support.h"

namespace {

using machine::FromSeconds;
using machine::Nanos;
using sound_testing::TestDir;

host::Options ShowIn(const std::filesystem::path& dir) {
  host::Options options;
  options.dir = dir;
  return options;
}

std::vector<std::string> Names(const host::ShowMarks& marks) {
  std::vector<std::string> names;
  for (const auto& scene : marks.scenes) names.push_back(scene.name);
  return names;
}

// Before the credits' mode every display frame is one at 70.086 Hz.
constexpr Nanos kFrame{14'268'185};
Nanos FrameFrom(Nanos at) { return kFrame * ((at + kFrame - Nanos{1}) / kFrame); }

void ExpectNear(Nanos at, double seconds, const std::string& what) {
  EXPECT_NEAR(machine::ToSeconds(at), seconds, 1e-6) << what;
}

// The moments the whole show's own timeline gives for the period PC.
TEST(ShowMarks, ScenesBeginWhereTheScreenMakesRoomForThem) {
  host::ShowMarks marks = host::QuietShowMarks(ShowIn("data"));
  const std::pair<std::string, double> expected[] = {
      {"logo", 0},
      {"titles", 1.54599123},                   // the logo's clear, before the 320x200 mode
      {"sound", 5.99170873},                    // the clear before the card is set up
      {"picture", 10.1699955},                  // the picture's clear
      {"melt", 10.2467935 + 6.01120521},        // the end of the picture's hold
      {"credits", 20.8995987},                  // the melt's last clear, before the 640x480 mode
      {"final key", 26.0381511 + 0.106419802},  // the end of the wait after the last line
  };
  ASSERT_EQ(marks.scenes.size(), std::size(expected));
  for (size_t i = 0; i < marks.scenes.size(); ++i) {
    EXPECT_EQ(marks.scenes[i].name, expected[i].first);
    ExpectNear(marks.scenes[i].at, expected[i].second, expected[i].first);
  }
  ExpectNear(marks.length, 28.1645859, "length");
}

TEST(ShowMarks, AMissingOrFailedPartHasNoSceneOfItsOwn) {
  TestDir dir;
  std::filesystem::path noPicture = dir.path / "no-picture", noSound = dir.path / "no-sound";
  std::filesystem::create_directories(noPicture);
  std::filesystem::create_directories(noSound);
  std::filesystem::copy("data/rumble.wav", noPicture);
  std::filesystem::copy("data/kr-z12.gif", noSound);
  host::Options noCard = ShowIn("data"), escInMelt = ShowIn("data");
  noCard.noSoundCard = true;
  escInMelt.keys.push_back({FromSeconds(18), *host::KeyStrokeForName("Esc")});
  const std::pair<host::Options, std::vector<std::string>> cases[] = {
      {noCard, {"logo", "titles"}},
      {ShowIn(noSound), {"logo", "titles"}},
      {ShowIn(noPicture), {"logo", "titles", "sound"}},
      {escInMelt, {"logo", "titles", "sound", "picture", "melt"}},
  };
  for (const auto& [options, names] : cases) EXPECT_EQ(Names(host::QuietShowMarks(options)), names);
}

std::vector<host::CaptionCue> CuesOf(const host::ShowMarks& marks, const std::string& line) {
  std::vector<host::CaptionCue> cues;
  for (const auto& cue : marks.captions)
    if (line.starts_with(cue.text) && (cues.empty() || cue.text.size() > cues.back().text.size()))
      cues.push_back(cue);
  return cues;
}

// A line grows a letter at each step, one cue after the other with no gap, and
// stays until the screen is cleared or another line is typed over it.
TEST(ShowMarks, EveryTypedLetterStartsACueThatLastsUntilTheNext) {
  host::ShowMarks marks = host::QuietShowMarks(ShowIn("data"));
  struct Line {
    std::string text;
    size_t cues;        // one for each letter that is not a blank
    std::string until;  // what ends its last cue: the next scene, or the next line over it
  };
  const Line lines[] = {
      {"PRESENTS", 8, "sound"},
      {"A SPORT THAT COULD ONLY BE IN CANADA", 29, "sound"},
      {"tavlon - quarvel #12", 17, "end"},
      {"JOIN VORL TAVLON NEEDS YOU!", 23, "www"},
      {"www.vorl.example.org bbs@example.org", 35, "end"},
  };
  auto sceneAt = [&](const std::string& name) {
    for (const auto& scene : marks.scenes)
      if (scene.name == name) return scene.at;
    return Nanos::min();
  };
  for (const Line& line : lines) {
    std::vector<host::CaptionCue> cues = CuesOf(marks, line.text);
    ASSERT_EQ(cues.size(), line.cues) << line.text;
    EXPECT_EQ(cues.back().text, line.text);
    for (size_t i = 0; i + 1 < cues.size(); ++i) {
      EXPECT_EQ(cues[i].to, cues[i + 1].from) << cues[i].text;
      // A step lasts until the time of day's next tick, to the display's frame; a
      // blank adds a step to the letter before.
      double steps = static_cast<double>(cues[i + 1].text.size() - cues[i].text.size());
      EXPECT_NEAR(machine::ToSeconds(cues[i].to - cues[i].from), steps * 0.055, steps * 0.003 + 1 / 59.9)
          << cues[i].text;
    }
    Nanos until = line.until == "end"   ? marks.length
                  : line.until == "www" ? CuesOf(marks, "www.vorl.example.org bbs@example.org").front().from
                                        : FrameFrom(sceneAt(line.until));
    EXPECT_EQ(cues.back().to, until) << line.text;
  }
  EXPECT_EQ(marks.captions.size(), 8u + 29 + 17 + 23 + 35);
  // The first letter of the show's first line is a blank: its first cue waits for
  // the P, whose glyph goes into the display memory at 1.70279044 s, first on
  // show at the next frame boundary, the 120th at 70.086 Hz.
  EXPECT_EQ(marks.captions.front().from, 120 * kFrame) << "P";
}

// A session replays the show on a fresh machine from its start: what it marks
// is the show once, not each run of it laid over the last.
TEST(ShowMarks, ASessionRunAgainMarksTheShowOnce) {
  host::Options options = ShowIn("data");
  host::ShowSession session(options, host::HostKind::kHeadless, nullptr);
  session.Run();
  session.Boot(Nanos{0});
  session.Run();
  host::ShowMarks again = session.Marks(), once = host::QuietShowMarks(options);
  EXPECT_EQ(again.scenes, once.scenes);
  EXPECT_EQ(again.captions, once.captions);
  EXPECT_EQ(again.length, once.length);
}

// A quiet run boots a machine of its own: the run under way hears nothing of it,
// and its own run, booted again, is heard again.
TEST(ShowMarks, AQuietRunIsHeardOnlyByItsOwnCollector) {
  host::Options options = ShowIn("data");
  host::ShowSession session(options, host::HostKind::kHeadless, nullptr);
  size_t heard = 0;
  timeline::Listening outer(session.Timeline(), [&heard](const timeline::Entry&) { ++heard; });
  EXPECT_EQ(host::QuietShowMarks(options).scenes.size(), host::kSceneNames.size());
  EXPECT_EQ(heard, 0u);
  session.Boot(Nanos{0});
  session.Run();
  EXPECT_GT(heard, 100u);
  EXPECT_EQ(session.Marks().scenes.size(), host::kSceneNames.size());
}

TEST(ShowMarks, ScenesAreNamedOnTheCommandLineWithADashForTheBlank) {
  const std::pair<const char*, std::optional<std::string>> names[] = {
      {"logo", "logo"},       {"credits", "credits"},  {"final-key", "final key"}, {"final key", "final key"},
      {"Logo", std::nullopt}, {"final", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [given, scene] : names) EXPECT_EQ(host::SceneNamed(given), scene) << given;
}

}  // namespace
