/*
 * Tests how command lines become Options or an Exit, and how key names and keystrokes map to each
 * other. Parse adds a program name and returns the parser's variant: tests of accepted input read
 * the Options, while tests of refused input, help and version read the Exit's status and text. The
 * lists of refused and accepted values belong together, as many of them stand on either side of
 * the same limits.
 */
#include "host/cli/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/cli/key_names.h"

namespace {

using host::Exit;
using host::Options;

// The arguments are laid out as main receives them, with the program name in front and counted.
std::variant<Options, Exit> Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "vorl-intro");
  return host::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, ReadsTheShowsSettings) {
  auto parsed = Parse(
      {"--headless", "--speed",  "2.5",   "--clock",      "23:59:58.50",  "--key",   "1.5=Esc", "--key",
       "3=a",        "--key",    "4=F12", "--env",        "BLASTER=",     "--env",   "X=a=b",   "--sb-port",
       "240",        "--sb-dma", "5",     "--screenshot", "2=/tmp/x.png", "--scale", "2"});
  // gtest evaluates the streamed message only when the check fails; on success std::get<Exit>
  // would throw.
  ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<Exit>(parsed).text;
  const auto& options = std::get<Options>(parsed);
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.speed, (host::Speed{host::Speed::Choice::kScaled, 2.5}));
  // 23 * 3600 + 59 * 60 + 58.5: seconds since midnight, with the hundredths kept.
  EXPECT_DOUBLE_EQ(*options.clock, 86398.5);
  ASSERT_EQ(options.keys.size(), 3u);
  EXPECT_EQ(options.keys[0].at, std::chrono::milliseconds(1500));
  // A stroke is a character and a scan code: Esc is 27 on key 0x01, while F12 has no character and
  // so holds 0 there.
  EXPECT_EQ(options.keys[0].stroke, (machine::KeyStroke{27, 0x01}));
  EXPECT_EQ(options.keys[1].stroke, (machine::KeyStroke{'a', 0x1E}));
  EXPECT_EQ(options.keys[2].stroke, (machine::KeyStroke{0, 0x86}));
  // Only the first = splits, so X=a=b keeps a=b as its value. An empty value is accepted, but an
  // empty name, as in =value, is refused.
  EXPECT_EQ(options.env, (std::vector<std::pair<std::string, std::string>>{{"BLASTER", ""}, {"X", "a=b"}}));
  // The port is read as hexadecimal: 240 means 0x240, which is 576.
  EXPECT_EQ(options.sbPort, 0x240u);
  EXPECT_EQ(options.sbDma, 5);
  EXPECT_EQ(options.screenshots.at(0).file, "/tmp/x.png");
  EXPECT_EQ(Parse({"--speed", "max"}).index(), 0u);
  EXPECT_EQ(std::get<Options>(Parse({"--speed", "max"})).speed.choice, host::Speed::Choice::kMax);
  EXPECT_EQ(std::get<Options>(Parse({})).speed.choice, host::Speed::Choice::kPeriod);
}

// Each bad command line is one line naming the flag at fault.
TEST(CommandLine, BadArgumentsGiveOneLineNamingTheFlagAndStatus64) {
  // The flag at fault stands first in each list, because the loop looks for args[0] in the
  // message. Several values just miss an accepted limit: 0.09 against 0.1, 1001 against 1000, 17
  // against 16. The sizes 316x237 and 7684x5763 keep the 4:3 shape, being 79 and 1921 times 4x3,
  // but lie just outside 320x240 and 7680x5760. A video size may have no sign, blank or leading
  // zero, and a width such as 99999999999, too big for 32 bits, must not wrap into range.
  const std::vector<std::vector<const char*>> bad = {
      {"--frobnicate"},
      {"--dir", "/no/such/dir"},
      {"--speed", "0"},
      {"--speed", "fast"},
      {"--speed", "1e-20"},
      {"--speed", "0.09"},
      {"--speed", "1001"},
      {"--speed", "nan"},
      {"--speed", ""},
      {"--clock", "24:00:00"},
      {"--clock", "12:60:00"},
      {"--clock", "12:00"},
      {"--clock", "12:00:00.5x"},
      {"--clock", "-1:00:00"},
      {"--clock", " 1: 2: 3"},
      {"--clock", "+1:+2:+3"},
      {"--clock", "12:00:00.-1"},
      {"--clock", "1a:00:00"},
      {"--key", "Esc"},
      {"--key", "1=Escape"},
      {"--key", "-1=Esc"},
      {"--key", "x=Esc"},
      {"--key", "1e10=Esc"},
      {"--key", "1000000000.5=Esc"},
      {"--key", "inf=Esc"},
      {"--env", "=value"},
      {"--screenshot", "1=/no/such/dir/x.png"},
      {"--screenshot", "1"},
      {"--screenshot", "1="},
      {"--screenshot", "1e10=x.png"},
      {"--screenshot", "1=x.gif"},
      {"--screenshot", "1=.png"},
      {"--screenshot-memory", "1"},
      {"--screenshot-memory", "1=x.gif"},
      {"--record-audio", "/no/such/dir/a.wav"},
      {"--record-audio", "a.mp3"},
      {"--record-audio", ""},
      {"--timeline", "/"},
      {"--timeline", ""},
      {"--trace-ports", "/no/such/dir/p.txt"},
      {"--sb-port", "22g"},
      {"--sb-dma", "8"},
      {"--sb-dma", ""},
      {"--sb-dma", "-1"},
      {"--scale", "0"},
      {"--scale", "17"},
      {"--scale", ""},
      {"--capture-dir", "/no/such/dir"},
      {"--captions", "c.txt"},
      {"--captions", "/no/such/dir/c.vtt"},
      {"--captions", ".srt"},
      {"--screenshot-size", "324x243"},
      {"--screenshot-size", "1600x1000"},
      {"--screenshot-size", "316x237"},
      {"--screenshot-size", "7684x5763"},
      {"--screenshot-size", "+1600x1200"},
      {"--screenshot-size", "1600x1200x"},
      {"--screenshot-size", "99999999999x1200"},
      {"--screenshot-size", ""},
      {"--key", "1=Esc\n--headless\x1b[2J"},
      {"--video-size", " 640x480", "--record-video", "v.mkv"},
      {"--video-size", "+640x+480", "--record-video", "v.mkv"},
      {"--video-size", "640x 480", "--record-video", "v.mkv"},
      {"--video-size", "640x480 ", "--record-video", "v.mkv"},
      {"--video-size", "0640x0480", "--record-video", "v.mkv"},
      {"--video-size", "-640x-480", "--record-video", "v.mkv"},
      {"--video-size", "640X480", "--record-video", "v.mkv"},
      {"--video-size", "1431655766x1073741824", "--record-video", "v.mkv"},
      {"--video-size", "99999999999999999999x480", "--record-video", "v.mkv"},
      {"--video-size", "x", "--record-video", "v.mkv"},
      {"--video-fps", "060", "--record-video", "v.mp4"},
      {"--video-fps", "+60", "--record-video", "v.mp4"},
      {"--look", "CRT"},
      {"--look", ""},
      {"--sound", "pro"},
  };
  for (const auto& args : bad) {
    std::string given = std::string(args[0]) + " '" + (args.size() > 1 ? args[1] : "") + "'";
    auto parsed = Parse(args);
    ASSERT_TRUE(std::holds_alternative<Exit>(parsed)) << given;
    const Exit& exit = std::get<Exit>(parsed);
    EXPECT_EQ(exit.status, host::kBadCommandLine) << given;
    EXPECT_TRUE(exit.text.starts_with("vorl-intro: ")) << exit.text;
    EXPECT_NE(exit.text.find(args[0]), std::string::npos) << exit.text;
    // The first newline must be the last character, so the text is exactly one line. The --key
    // value with a line break in it would fail here if it were echoed raw.
    EXPECT_EQ(exit.text.find('\n'), exit.text.size() - 1) << exit.text;
  }
  // A bare word has no flag to name, so the message must give the word itself.
  auto extra = std::get<Exit>(Parse({"--headless", "extra"}));
  EXPECT_EQ(extra.status, host::kBadCommandLine);
  EXPECT_NE(extra.text.find("extra"), std::string::npos) << extra.text;
}

TEST(CommandLine, TheEdgesOfEachRangeAreAccepted) {
  // DMA channel 7 passes here and 8 is refused above; 1000000000 s passes and 1000000000.5 s is
  // refused. The video flags come with the same --record-video files as in the refused list, so
  // the refusals there are due to the value.
  const std::vector<std::vector<const char*>> good = {
      {"--speed", "0.1"},
      {"--speed", "1000"},
      {"--clock", "00:00:00"},
      {"--clock", "23:59:59.99"},
      {"--key", "0=a"},
      {"--key", "1000000000=a"},
      {"--screenshot", "0=x.png"},
      {"--sb-dma", "0"},
      {"--sb-dma", "7"},
      {"--scale", "1"},
      {"--scale", "16"},
      {"--sb-port", "200"},
      {"--sb-port", "2F0"},
      {"--record-audio", "a.wav"},
      {"--captions", "c.vtt"},
      {"--captions", "c.srt"},
      {"--screenshot-size", "320x240"},
      {"--screenshot-size", "7680x5760"},
      {"--video-size", "320x240", "--record-video", "v.mkv"},
      {"--video-size", "7680x5760", "--record-video", "v.mkv"},
      {"--video-fps", "1", "--record-video", "v.mp4"},
      {"--video-fps", "240", "--record-video", "v.mp4"},
  };
  for (const auto& args : good) {
    auto parsed = Parse(args);
    EXPECT_TRUE(std::holds_alternative<Options>(parsed))
        << args[0] << " " << args[1] << ": " << std::get<Exit>(parsed).text;
  }
  // 1000000000 s is 10^12 ms, more than 32 bits can hold, so exact equality shows that the time
  // was not cut on the way.
  auto far = std::get<Options>(Parse({"--key", "1000000000=a", "--clock", "23:59:59.99"}));
  EXPECT_EQ(far.keys.at(0).at, std::chrono::seconds(1'000'000'000));
  EXPECT_DOUBLE_EQ(*far.clock, 86399.99);
}

// --period is both period settings, each of which its own flag overrides.
TEST(CommandLine, LookAndSoundAreSharpAndTheCardsUnlessAsked) {
  using host::Look;
  // An empty look means that no flag chose one, which differs from an explicit sharp. periodSound
  // is a plain bool, so it cannot tell an unasked sound from --sound card.
  struct Case {
    std::vector<const char*> args;
    std::optional<Look> look;
    bool period;
  };
  // --period alone gives kCrt and true; a following --look sharp changes only the look, and
  // --sound card only the sound.
  const Case cases[] = {
      {{}, std::nullopt, false},
      {{"--look", "crt"}, Look::kCrt, false},
      {{"--look", "sharp"}, Look::kSharp, false},
      {{"--sound", "period"}, std::nullopt, true},
      {{"--period"}, Look::kCrt, true},
      {{"--period", "--look", "sharp"}, Look::kSharp, true},
      {{"--period", "--sound", "card"}, Look::kCrt, false},
  };
  for (const auto& c : cases) {
    auto options = std::get<Options>(Parse(c.args));
    EXPECT_EQ(options.look, c.look) << c.args.size();
    EXPECT_EQ(options.periodSound, c.period) << c.args.size();
  }
}

// Both answers come back as an Exit, the type a refusal has, so only the status tells them apart.
// The exit statuses are sought with the line break and spaces around them, as a bare 1 or 2 would
// also match inside other numbers.
TEST(CommandLine, HelpAndVersionAnswerWithStatusZero) {
  auto help = std::get<Exit>(Parse({"--help"}));
  EXPECT_EQ(help.status, 0);
  for (const char* flag : {"--headless", "--screenshot", "--record-audio", "--trace-ports", "--no-sound-card",
                           "--capture-dir", "--captions", "--screenshot-size"})
    EXPECT_NE(help.text.find(flag), std::string::npos) << flag;
  // The value forms, the window's keys, the headless key waits, the data folder and every exit status.
  for (const char* told :
       {"--speed FACTOR|max", "--clock HH:MM:SS[.cc]", "--key T=KEY", "--dir DIR", "F12", "Alt+Enter",
        "Esc  ", "closing the window", "Enter is pressed 2 s", "share/vorl-intro", "\n  0  ", "\n  1  ",
        "\n  2  ", "\n  64  ", "\n  69  ", "\n  74  ", "\n  128+N  "})
    EXPECT_NE(help.text.find(told), std::string::npos) << told;
  auto version = std::get<Exit>(Parse({"--version"}));
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.text.starts_with("vorl-intro ")) << version.text;
}

}  // namespace

// A key the viewer gave goes into a recipe by its name, which --key reads back.
TEST(KeyNames, EachStrokeWithANameIsGivenTheNameThatReadsItBack) {
  for (const char* name : {"Esc", "Enter", "Space", "Tab", "Backspace", "Up", "Right", "F1", "F11", "F12",
                           "a", "Z", "0", "!", "~", "?", "\\", "\""}) {
    auto stroke = host::KeyStrokeForName(name);
    ASSERT_TRUE(stroke) << name;
    // The same spelling must come back, not just some name for the stroke.
    EXPECT_EQ(host::KeyNameFor(*stroke), name);
  }
  // A stroke has a name only when both halves fit: a belongs to 0x1E, and 0x01 is Esc.
  EXPECT_EQ(host::KeyNameFor({0, 0x99}), std::nullopt);
  EXPECT_EQ(host::KeyNameFor({'a', 0x01}), std::nullopt) << "a character on another key's scan code";
}
