/*
 * Checks how the host's command-line parser turns arguments into settings or into an early exit.
 * The tests hand their arguments to one helper, which returns a variant: Options when the program
 * should run, Exit with a text and a status when it should stop. They cover accepted values, a
 * table of refused ones, and the help and version answers.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::Exit;
using host::Options;

std::variant<Options, Exit> Parse(std::vector<const char*> args) {
  // The parser gets argv as main would, with the program name first, so Parse({}) stands for a run
  // without arguments.
  args.insert(args.begin(), "vorl-intro");
  return host::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, ReadsTheShowsSettings) {
  auto parsed = Parse(
      {"--headless", "--speed",  "2.5",   "--clock",      "23:59:58.50",  "--key",   "1.5=Esc", "--key",
       "3=a",        "--key",    "4=F12", "--env",        "BLASTER=",     "--env",   "X=a=b",   "--sb-port",
       "240",        "--sb-dma", "5",     "--screenshot", "2=/tmp/x.png", "--scale", "2"});
  // A failed assertion leaves the test here, before std::get<Options> could throw. The Exit text
  // is read only on failure.
  ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<Exit>(parsed).text;
  const auto& options = std::get<Options>(parsed);
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.speed, (host::Speed{host::Speed::Choice::kScaled, 2.5}));
  // Seconds since midnight: 23 * 3600 + 59 * 60 + 58.5 = 86398.5.
  EXPECT_DOUBLE_EQ(*options.clock, 86398.5);
  ASSERT_EQ(options.keys.size(), 3u);
  EXPECT_EQ(options.keys[0].at, std::chrono::milliseconds(1500));
  // A stroke pairs a character with a scan code; F12 below has no character, so its first value is
  // 0.
  EXPECT_EQ(options.keys[0].stroke, (machine::KeyStroke{27, 0x01}));
  EXPECT_EQ(options.keys[1].stroke, (machine::KeyStroke{'a', 0x1E}));
  EXPECT_EQ(options.keys[2].stroke, (machine::KeyStroke{0, 0x86}));
  // Only the first equals sign separates name from value, so X keeps "a=b", and an empty value
  // still makes an entry.
  EXPECT_EQ(options.env, (std::vector<std::pair<std::string, std::string>>{{"BLASTER", ""}, {"X", "a=b"}}));
  // The port's digits are read as hexadecimal without a prefix.
  EXPECT_EQ(options.sbPort, 0x240u);
  EXPECT_EQ(options.sbDma, 5);
  EXPECT_EQ(options.screenshots.at(0).file, "/tmp/x.png");
  EXPECT_EQ(Parse({"--speed", "max"}).index(), 0u);
  EXPECT_EQ(std::get<Options>(Parse({"--speed", "max"})).speed.choice, host::Speed::Choice::kMax);
  EXPECT_EQ(std::get<Options>(Parse({})).speed.choice, host::Speed::Choice::kPeriod);
}

TEST(CommandLine, BadArgumentsGiveOneLineAndStatus64) {
  std::vector<std::vector<const char*>> bad = {
      {"--frobnicate"},        {"--dir", "/no/such/dir"},
      {"--speed", "0"},        {"--speed", "fast"},
      {"--clock", "24:00:00"}, {"--clock", "12:60:00"},
      {"--clock", "12:00"},    {"--clock", "12:00:00.5x"},
      {"--key", "Esc"},        {"--key", "1=Escape"},
      {"--key", "-1=Esc"},     {"--key", "x=Esc"},
      {"--env", "=value"},     {"--screenshot", "1=/no/such/dir/x.png"},
      {"--screenshot", "1"},   {"--record-audio", "/no/such/dir/a.wav"},
      {"--timeline", "/"},     {"--sb-port", "22g"},
      {"--sb-dma", "8"},       {"--scale", "0"},
      {"--headless", "extra"}, {"--capture-dir", "/no/such/dir"},
  };
  for (const auto& args : bad) {
    auto parsed = Parse(args);
    // Some rows hold a lone flag, so args[1] is read only when it exists.
    ASSERT_TRUE(std::holds_alternative<Exit>(parsed)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    const Exit& exit = std::get<Exit>(parsed);
    EXPECT_EQ(exit.status, host::kBadCommandLine);
    EXPECT_TRUE(exit.text.starts_with("vorl-intro: ")) << exit.text;
    // The first newline must be the last character, which means exactly one finished line. An
    // empty text would pass this check alone, as size() - 1 wraps round to npos, but it fails the
    // prefix check above.
    EXPECT_EQ(exit.text.find('\n'), exit.text.size() - 1) << exit.text;
  }
}

TEST(CommandLine, HelpAndVersionAnswerWithStatusZero) {
  auto help = std::get<Exit>(Parse({"--help"}));
  EXPECT_EQ(help.status, 0);
  for (const char* flag :
       {"--headless", "--screenshot", "--record-audio", "--trace-ports", "--no-sound-card", "--capture-dir"})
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
