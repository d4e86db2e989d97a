// The command line parser on any arguments: the bytes split at NUL into argv.
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/cli/command_line.h"

namespace {

// Both ends count as inside: 0 and the latest second itself pass.
bool InShowRange(machine::Nanos at) {
  return at >= machine::Nanos{0} && at <= machine::FromSeconds(host::kLatestShowSeconds);
}

// An option that takes the next word as its value, whatever that word looks
// like (`--env --clock=1` sets a variable named --clock): all but the flags.
bool TakesNextWord(const std::string& word) {
  static const std::set<std::string> kFlags{"--headless", "--no-sound-card", "--fullscreen", "--help",
                                            "-h",         "--version"};
  // A word with '=' already carries its value, so the word after `--clock=1` is read on its own.
  return word.starts_with("-") && word.find('=') == std::string::npos && !kFlags.contains(word);
}

// The value the last `--flag VALUE` or `--flag=VALUE` gave, if any; a word
// that is another option's value gives none.
std::optional<std::string> Given(const std::vector<std::string>& words, const std::string& flag) {
  // A later match overwrites an earlier one, so the last occurrence on the line wins.
  std::optional<std::string> value;
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i].starts_with(flag + "=")) value = words[i].substr(flag.size() + 1);
    // An option that is the last word has no value to take and leaves `value` as it was.
    if (!TakesNextWord(words[i]) || i + 1 >= words.size()) continue;
    if (words[i] == flag) value = words[i + 1];
    // Steps over the value as well, so that it is never tested as an option: in `--env --clock=1`
    // the second word gives no clock.
    ++i;
  }
  return value;
}

// Empty text is refused explicitly, since a search for a non-digit would find none in it.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// HH:MM:SS or HH:MM:SS.cc, digits only where digits go.
bool ClockForm(const std::string& text) {
  if (text.size() != 8 && text.size() != 11) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // '0' stands for any digit here. In "12:34:56.78" the colons sit at 2 and 5 and the point at
    // 8. Only the form is tested: "99:99:99" passes, and the range is checked on the parsed clock
    // instead.
    char wanted = i == 2 || i == 5 ? ':' : i == 8 ? '.' : '0';
    if (wanted == '0' ? !AllDigits(text.substr(i, 1)) : text[i] != wanted) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"vorl-intro"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(std::move(word));
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  // The last word has no NUL after it, so it is added here, even when empty: the bytes "a", NUL
  // give "a" and "", while no bytes at all leave just the program name.
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  // These pointers lead into the strings of `words`, which must not change from here on.
  for (const auto& w : words) argv.push_back(w.c_str());

  auto parsed = host::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (const auto* exit = std::get_if<host::Exit>(&parsed)) {
    fuzz::Require(exit->status == 0 || exit->status == host::kBadCommandLine, "the status is 0 or 64");
    if (exit->status != 0) {
      // The first newline must also be the last character, which rules out both a second line and
      // a missing line end.
      fuzz::Require(exit->text.starts_with("vorl-intro: ") && exit->text.find('\n') == exit->text.size() - 1,
                    "a bad command line is one line");
    }
    return 0;
  }
  const auto& options = std::get<host::Options>(parsed);
  for (const auto& key : options.keys)
    fuzz::Require(InShowRange(key.at), "a key's time lies in the show clock");
  for (const auto& shot : options.screenshots)
    fuzz::Require(InShowRange(shot.at), "a screenshot's time lies in the show clock");
  if (options.clock)
    fuzz::Require(*options.clock >= 0 && *options.clock < 86400, "the clock is a time of day");
  // Reached only when the parser accepted the line, so a clock in any other form here means that
  // it was too lenient.
  if (auto clock = Given(words, "--clock"))
    fuzz::Require(ClockForm(*clock), "the clock is written HH:MM:SS[.cc]");
  for (const auto& moment : {options.startAt, options.stopAt})
    if (moment && moment->at)
      fuzz::Require(InShowRange(*moment->at), "a moment's time lies in the show clock");
  // Cross-multiplying tests 4:3 without rounding: 640x480 gives 1920 on both sides.
  fuzz::Require(options.videoWidth * 3 == options.videoHeight * 4 && options.videoWidth >= 320 &&
                    options.videoWidth <= 7680 && options.videoHeight % 2 == 0,
                "the video size is an even 4:3 size in its range");
  // Writing the parsed numbers back out must give the very text that came in, so "0640x480" or
  // "+640x480" would fail if the parser took it.
  if (auto text = Given(words, "--video-size"))
    fuzz::Require(*text == std::to_string(options.videoWidth) + "x" + std::to_string(options.videoHeight),
                  "a video size is taken only as plain digits");
  if (options.videoFps)
    fuzz::Require(*options.videoFps >= 1 && *options.videoFps <= 240, "the frame rate lies in its range");
  // "native" names no number and is left out; any other text must match its number written back,
  // so "060" may not pass for 60.
  if (auto fps = Given(words, "--video-fps"); fps && *fps != "native")
    fuzz::Require(*fps == std::to_string(*options.videoFps), "a frame rate is taken only as plain digits");
  // The factor has to lie in the range only when the scaled choice is made.
  if (options.speed.choice == host::Speed::Choice::kScaled)
    fuzz::Require(options.speed.factor >= 0.1 && options.speed.factor <= 1000, "the speed lies in its range");
  return 0;
}
