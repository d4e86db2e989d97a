// The command line parser on any arguments: the bytes split at NUL into argv.
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/command_line.h"

namespace {

bool InShowRange(machine::Nanos at) {
  return at >= machine::Nanos{0} && at <= machine::FromSeconds(host::kLatestShowSeconds);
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
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());

  auto parsed = host::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (const auto* exit = std::get_if<host::Exit>(&parsed)) {
    fuzz::Require(exit->status == 0 || exit->status == host::kBadCommandLine, "the status is 0 or 64");
    if (exit->status != 0) {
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
  if (options.speed.choice == host::Speed::Choice::kScaled)
    fuzz::Require(options.speed.factor >= 0.1 && options.speed.factor <= 1000, "the speed lies in its range");
  return 0;
}
