#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/keyboard.h"

namespace host {

struct TimedKey {
  machine::Nanos at;
  machine::KeyStroke stroke;
};

struct TimedScreenshot {
  machine::Nanos at;
  std::filesystem::path file;
};

struct Options {
  std::filesystem::path dir = ".";
  bool headless = false;
  std::optional<double> speed;  // absent: the period machine; 0 means as fast as possible
  std::optional<double> clock;  // seconds since midnight
  std::vector<TimedKey> keys;
  std::vector<std::pair<std::string, std::string>> env;
  std::optional<unsigned> sbPort;
  std::optional<int> sbDma;
  bool noSoundCard = false;
  std::vector<TimedScreenshot> screenshots;
  std::optional<std::filesystem::path> recordAudio;
  std::optional<std::filesystem::path> timeline;
  std::optional<std::filesystem::path> tracePorts;
  bool fullscreen = false;
  std::optional<int> scale;
};

// What the command line asks for: a run, or an answer and an exit status
// (help, version, or one line about a bad argument).
struct Exit {
  int status;
  std::string text;
};

std::variant<Options, Exit> ParseCommandLine(int argc, const char* const* argv);

constexpr int kBadCommandLine = 64;

}  // namespace host
