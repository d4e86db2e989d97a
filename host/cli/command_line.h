#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/view/look.h"
#include "host/view/view_geometry.h"
#include "platform/machine/clock.h"
#include "platform/machine/keyboard.h"

namespace host {

struct TimedKey {
  machine::Nanos at;
  machine::KeyStroke stroke;
};

// The picture on show at `at`, as scanned out at the last frame boundary at or
// before it; with `ofMemory` (--screenshot-memory), the display memory as it
// stands at `at` itself.
struct TimedScreenshot {
  machine::Nanos at;
  std::filesystem::path file;
  bool ofMemory = false;
  std::string_view Flag() const { return ofMemory ? "--screenshot-memory" : "--screenshot"; }
};

// A moment of the show named on the command line: a show time, or the moment a
// scene begins, which only a run of the show can tell.
struct ShowMoment {
  std::optional<machine::Nanos> at;
  std::string scene;  // when `at` is absent
  bool operator==(const ShowMoment&) const = default;
};

// How fast the machine runs: the period PC, that PC scaled by a factor, or
// every call nearly free.
struct Speed {
  enum class Choice { kPeriod, kScaled, kMax };
  Choice choice = Choice::kPeriod;
  double factor = 1;  // for kScaled

  bool operator==(const Speed&) const = default;
};

struct Options {
  // The command line as given, for a module that reads it again in its own runtime.
  std::vector<std::string> arguments;
  // The options that shape the show, each as --name=value, as given: a video's recipe.
  std::vector<std::string> recipe;
  std::optional<std::filesystem::path> verify;  // a video to check against a replay
  std::filesystem::path dir;                    // empty: the data folder beside the program
  bool headless = false;
  Speed speed;
  std::optional<double> clock;  // seconds since midnight
  std::vector<TimedKey> keys;
  std::vector<std::pair<std::string, std::string>> env;
  std::optional<unsigned> sbPort;
  std::optional<int> sbDma;
  bool noSoundCard = false;
  std::vector<TimedScreenshot> screenshots;
  std::optional<Size> screenshotSize;  // absent: the display's own pixels
  std::optional<std::filesystem::path> recordAudio;
  std::optional<std::filesystem::path> timeline;
  std::optional<std::filesystem::path> tracePorts;
  std::optional<std::filesystem::path> captions;  // .vtt or .srt
  std::filesystem::path captureDir;               // empty: the current directory
  std::optional<std::filesystem::path> recordVideo;
  int videoWidth = 1440, videoHeight = 1080;
  std::optional<int> videoFps = 60;  // absent: each picture at its own show time
  std::optional<ShowMoment> startAt, stopAt;
  bool paused = false;  // the window stands still at the start
  bool fullscreen = false;
  std::optional<int> scale;
  std::optional<Look> look;  // absent: sharp, and the archive the display's own pixels
  bool periodSound = false;  // the card's output stage modelled
};

// The same show without its outputs (screenshots, recordings, timeline, trace,
// video, captions): a quiet run of it changes no file.
// Puts `word` (--name=value) in the recipe where its option's place is, so that a
// recipe with a default or a window's clock added reads as one given in full.
void AddToRecipe(std::vector<std::string>& recipe, std::string word);

Options WithoutOutputs(Options options);

// What the command line asks for: a run, or an answer and an exit status
// (help, version, or one line about a bad argument).
struct Exit {
  int status;
  std::string text;
  std::string why = {};  // for a bad argument: the reason alone, as the text gives it
};

std::variant<Options, Exit> ParseCommandLine(int argc, const char* const* argv);

constexpr int kBadCommandLine = 64;
// The latest show time that a key or screenshot may name: far past any show, and
// far inside what the show clock holds.
constexpr double kLatestShowSeconds = 1e9;

}  // namespace host
