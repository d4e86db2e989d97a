/*
 * Turns the command line into checked Options, or into an Exit with the status and text to end on.
 * CLI11 stores some options straight into Options and the rest as text in Words; Interpret reads
 * that text and checks options against one another. Its checks throw BadArgument, which
 * ParseCommandLine turns into a one-line message. The options that shape the show are also
 * gathered as a recipe of "--name=value" words, taken after parsing and before Interpret, which
 * adds the default video size and rate.
 */
#include "host/cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/cli/help_text.h"
#include "host/cli/key_names.h"
#include "host/cli/output_paths.h"
#include "host/files/captions_file.h"
#include "host/marks/show_marks.h"

namespace host {
namespace {

// The options and flags that shape the show, in the one order a recipe gives them.
constexpr const char* kRecipeOptions[] = {"--speed",    "--clock",   "--key",        "--env",
                                          "--sb-port",  "--sb-dma",  "--video-size", "--video-fps",
                                          "--start-at", "--stop-at", "--look",       "--sound"};
// RecipeOf looks up the names of both lists in the app, so each needs an option or flag added in
// ParseCommandLine. Flags rank after all options and stand in a recipe without a value.
constexpr const char* kRecipeFlags[] = {"--no-sound-card", "--period"};

// The rank of a recipe word, judged by its name up to the first '=', or by the whole word when
// there is none. "--clock=12:00:00" gives 1, "--no-sound-card" 12, and an unknown word 14, behind
// all known ones.
size_t RecipePlace(std::string_view word) {
  std::string_view name = word.substr(0, word.find('='));
  size_t place = 0;
  for (std::string_view known : kRecipeOptions) {
    if (known == name) return place;
    ++place;
  }
  for (std::string_view known : kRecipeFlags) {
    if (known == name) return place;
    ++place;
  }
  return place;
}

// Thrown by the checks that follow CLI11's own and caught in ParseCommandLine. It does not derive
// from std::exception, so a handler for that type would not catch it.
struct BadArgument {
  std::string text;
};

double ParseNumber(std::string_view text, std::string_view what) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text, as in "1.5s", of which from_chars would read the 1.5 and
  // report no error. The finite test is needed because from_chars also reads "inf" and "nan".
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    throw BadArgument{std::string(what) + " is not a number: '" + std::string(text) + "'"};
  return value;
}

machine::Nanos ParseShowTime(std::string_view text, std::string_view flag) {
  double seconds = ParseNumber(text, std::string(flag) + " time");
  // The range is tested before the conversion: 1000000000 seconds are 10^18 nanoseconds, which
  // still fit a signed 64-bit count, while a far larger number would not.
  if (seconds < 0 || seconds > kLatestShowSeconds)
    throw BadArgument{std::string(flag) + " time must be from 0 to 1000000000 seconds, not '" +
                      std::string(text) + "'"};
  return machine::FromSeconds(seconds);
}

// Splits at the first '=' only, so the right part may hold more of them: "2==" gives the time "2"
// and the key "=". An empty left part is refused, but an empty right part passes, and a caller
// that cannot use one must test for it.
std::pair<std::string, std::string> SplitAt(const std::string& text, std::string_view flag,
                                            std::string_view form) {
  auto at = text.find('=');
  if (at == std::string::npos || at == 0)
    throw BadArgument{std::string(flag) + " wants " + std::string(form) + ", not '" + text + "'"};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Two digits at `at`, or -1: no sign, blank or third digit slips through.
int TwoDigits(const std::string& text, size_t at) {
  // There is no length check here: ParseTimeOfDay calls this only with places that its test of the
  // text's size has shown to exist.
  auto digit = [&text](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  return digit(at) && digit(at + 1) ? (text[at] - '0') * 10 + (text[at + 1] - '0') : -1;
}

double ParseTimeOfDay(const std::string& text) {
  // The size is tested first, so that the places read after it exist. When the form is wrong, the
  // hours become -1 and the range test below refuses the text with the same message as a number
  // out of range.
  bool wellFormed =
      (text.size() == 8 || (text.size() == 11 && text[8] == '.')) && text[2] == ':' && text[5] == ':';
  int hours = wellFormed ? TwoDigits(text, 0) : -1, minutes = wellFormed ? TwoDigits(text, 3) : -1;
  int seconds = wellFormed ? TwoDigits(text, 6) : -1, hundredths = text.size() == 11 ? TwoDigits(text, 9) : 0;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || hundredths < 0)
    throw BadArgument{"--clock wants HH:MM:SS or HH:MM:SS.cc from 00:00:00 to 23:59:59.99, not '" + text +
                      "'"};
  // Seconds since midnight: "23:59:59.99" gives (23 x 60 + 59) x 60 + 59 = 86399, plus 0.99.
  return ((hours * 60 + minutes) * 60 + seconds) + hundredths / 100.0;
}

// The comparison is exact, so "shot.PNG" is refused where ".png" is wanted. A file named just
// ".png" is refused too, since a leading dot starts a name and not an extension.
void RequireEnding(const std::filesystem::path& file, std::string_view flag, std::string_view ending) {
  if (file.extension() != ending)
    throw BadArgument{std::string(flag) + " wants a file ending in " + std::string(ending) + ", not '" +
                      file.string() + "'"};
}

// A whole number in plain digits, without sign, blank or leading zero, up to `most`.
std::optional<int> PlainWhole(std::string_view text, int most) {
  // The empty test must come first, as the next ones read the first character. Nine digits are at
  // most 999999999, which an int holds, so the stoi below cannot overflow; "0" alone passes, "007"
  // does not.
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1) ||
      text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = std::stoi(std::string(text));
  return value <= most ? std::optional(value) : std::nullopt;
}

// The options given as text, before they are read and checked.
struct Words {
  // An empty optional means that the option was not given. This leaves the default in Options
  // standing, and lets the checks tell a value that was typed from a default that happens to be
  // equal.
  std::optional<std::string> dir, speed, clock, sbPort, captureDir, videoSize, videoFps, startAt, stopAt,
      screenshotSize, look, sound;
  bool period = false;
  std::vector<std::string> keys, env, screenshots, memoryShots;
};

// SpeedRange has tested the limits during parsing, so only the reading is left to do here.
Speed ParseSpeed(const std::string& text) {
  if (text == "max") return {Speed::Choice::kMax};
  return {Speed::Choice::kScaled, ParseNumber(text, "--speed")};
}

// Slower than a tenth of the period PC a show would last for hours, and a block of
// one sound byte could end before the player looks; above 1000 every call already
// costs the least the clock can count.
CLI::Validator SpeedRange() {
  // A CLI11 validator answers with an empty string for a value it accepts and with the error's
  // text otherwise. Range is called directly here in the same way, so that "max" can pass beside
  // the numbers.
  return {[](std::string& text) {
            if (text == "max" || CLI::Range(0.1, 1000.0)(text).empty()) return std::string();
            return "'" + text + "' is not a factor from 0.1 to 1000 or max";
          },
          ""};
}

// An even 4:3 size, as a video or a screenshot takes it.
Size ParseFourByThree(const std::string& text, std::string_view flag) {
  auto x = text.find('x');
  auto width = PlainWhole(std::string_view(text).substr(0, x), 7680);
  auto height =
      x == std::string::npos ? std::nullopt : PlainWhole(std::string_view(text).substr(x + 1), 5760);
  // Without an 'x' the height stays empty and the text is refused; both optionals are tested
  // before they are read. 1440x1080 passes, as 1440 x 3 = 1080 x 4 = 4320, while 340x255 has the
  // right shape but an odd height. The width needs no such test: at 4:3 an even height makes it a
  // multiple of 8.
  if (!width || !height || *width * 3 != *height * 4 || *width < 320 || *height % 2 != 0)
    throw BadArgument{std::string(flag) + " wants an even 4:3 size from 320x240 to 7680x5760, not '" + text +
                      "'"};
  return {*width, *height};
}

// A clip's size: 4:3, or 16:10 to keep the 320x200 mode's pixels whole, up to 3840 wide.
Size ParseClipSize(const std::string& text) {
  auto x = text.find('x');
  auto width = PlainWhole(std::string_view(text).substr(0, x), 3840);
  auto height =
      x == std::string::npos ? std::nullopt : PlainWhole(std::string_view(text).substr(x + 1), 2880);
  // 640x400 passes as 16:10, since 640 x 5 = 400 x 8 = 3200. The least height needs no test,
  // because a width of 320 or more gives at least 200 in either shape. Odd heights are taken here,
  // unlike in ParseFourByThree.
  if (!width || !height || *width < 320 || (*width * 3 != *height * 4 && *width * 5 != *height * 8))
    throw BadArgument{"--video-size for a .gif wants a 4:3 or 16:10 size from 320x200 to 3840x2880, not '" +
                      text + "'"};
  return {*width, *height};
}

// The endings of the videos this program writes, and checks.
bool VideoEnding(const std::filesystem::path& file) {
  auto ending = file.extension();
  return ending == ".mkv" || ending == ".mp4" || ending == ".webm" || ending == ".gif";
}

void InterpretVideo(const Words& words, Options& options) {
  // This must stay the first check: once it has passed, a given size or rate implies a
  // `recordVideo`, which the code below reads without testing again.
  if (!options.recordVideo && (words.videoSize || words.videoFps))
    throw BadArgument{std::string(words.videoSize ? "--video-size" : "--video-fps") +
                      " needs --record-video"};
  if (words.videoFps &&
      (options.recordVideo->extension() == ".mkv" || options.recordVideo->extension() == ".gif"))
    throw BadArgument{
        "--video-fps is for .mp4 and .webm videos: a .mkv or .gif keeps each picture's own time"};
  if (options.recordVideo && !VideoEnding(*options.recordVideo))
    throw BadArgument{"--record-video wants a file ending in .mkv, .mp4, .webm or .gif, not '" +
                      options.recordVideo->string() + "'"};
  bool gif = options.recordVideo && options.recordVideo->extension() == ".gif";
  if (gif) {
    // Each pixel of the 320x200 mode a 2x2 block, shown at 4:3 by the file's pixel aspect.
    options.videoWidth = 640;
    options.videoHeight = 400;
  }
  // A typed size replaces the default set just above; the form of the check depends on the file's
  // ending, so the ending has to be known to be good by now.
  if (words.videoSize && gif) {
    Size size = ParseClipSize(*words.videoSize);
    options.videoWidth = size.width;
    options.videoHeight = size.height;
  } else if (words.videoSize) {
    Size size = ParseFourByThree(*words.videoSize, "--video-size");
    // A page's clip has no use for more, and VP9 holds 3.4 GB at the largest.
    if (options.recordVideo->extension() == ".webm" && size.width > 3840)
      throw BadArgument{"--video-size for a .webm goes up to 3840x2880, not '" + *words.videoSize + "'"};
    options.videoWidth = size.width;
    options.videoHeight = size.height;
  }
  if (const auto& fps = words.videoFps; fps && *fps == "native") {
    // An empty rate stands for the display's own, so the default has to be cleared and not just
    // left alone.
    options.videoFps.reset();
  } else if (fps) {
    auto rate = PlainWhole(*fps, 240);
    // PlainWhole takes "0" as a number, so the lower limit is tested here.
    if (!rate || *rate < 1)
      throw BadArgument{"--video-fps wants a whole number from 1 to 240 or native, not '" + *fps + "'"};
    options.videoFps = rate;
  }
}

// A number is a show time; anything else names a scene, checked once the show's
// scenes are known.
std::optional<ShowMoment> ParseMoment(const std::optional<std::string>& text, std::string_view flag) {
  if (!text) return std::nullopt;
  if (text->empty()) throw BadArgument{std::string(flag) + " wants a show time or a scene's name"};
  char first = text->front();
  // A sign counts as the start of a number, so that "-1" gets the message about the range of times
  // and not the one about scene names.
  if ((first >= '0' && first <= '9') || first == '.' || first == '-' || first == '+')
    return ShowMoment{ParseShowTime(*text, flag), {}};
  if (!SceneNamed(*text)) {
    std::string scenes;
    // Blanks in scene names are listed as '-', so that each name in the message is a single word.
    for (std::string_view name : kSceneNames) {
      std::string scene(name);
      std::replace(scene.begin(), scene.end(), ' ', '-');
      scenes += (scenes.empty() ? "" : ", ") + scene;
    }
    throw BadArgument{std::string(flag) + " names no scene: '" + *text + "' (the scenes: " + scenes + ")"};
  }
  return ShowMoment{std::nullopt, *text};
}

std::filesystem::path Folder(const std::string& text, std::string_view flag) {
  std::error_code error;
  // The form with an error code does not throw when the path cannot be examined; such a path just
  // counts as no directory and gets the usual message. A filesystem exception would pass through
  // ParseCommandLine uncaught.
  if (!std::filesystem::is_directory(text, error))
    throw BadArgument{std::string(flag) + " is not a directory: '" + text + "'"};
  return text;
}

// `options` comes in with the values CLI11 stored itself and with the recipe of what was typed.
// The first failing check throws, so only one fault is reported even when there are several.
Options Interpret(const Words& words, Options options) {
  if (words.dir) options.dir = Folder(*words.dir, "--dir");
  if (words.captureDir) {
    options.captureDir = Folder(*words.captureDir, "--capture-dir");
    // Making a file in a folder takes both write and search permission, hence the two flags.
    // Testing now reports a bad folder at the start and not at the first capture.
    if (::access(options.captureDir.c_str(), W_OK | X_OK) != 0)
      throw BadArgument{"--capture-dir is not a folder this user can write: '" + *words.captureDir + "'"};
  }
  if (words.speed) options.speed = ParseSpeed(*words.speed);
  if (words.clock) options.clock = ParseTimeOfDay(*words.clock);
  // "2.5=Space" becomes a stroke of Space at 2.5 seconds. The strokes stay in the order typed and
  // are not sorted by time.
  for (const auto& key : words.keys) {
    auto [time, name] = SplitAt(key, "--key", "T=KEY");
    auto stroke = KeyStrokeForName(name);
    if (!stroke) throw BadArgument{"--key names no key: '" + name + "'"};
    options.keys.push_back({ParseShowTime(time, "--key"), *stroke});
  }
  for (const auto& variable : words.env) options.env.push_back(SplitAt(variable, "--env", "NAME=VALUE"));
  // Both kinds go into one list, the plain screenshots first and the memory ones after them, each
  // marked by `ofMemory`. The list is therefore not in order of time, even if the command line
  // was.
  for (bool ofMemory : {false, true}) {
    for (const auto& shot : ofMemory ? words.memoryShots : words.screenshots) {
      std::string flag(TimedScreenshot{{}, {}, ofMemory}.Flag());
      auto [time, file] = SplitAt(shot, flag, "T=FILE.png");
      // SplitAt lets an empty file name through; caught here, it gets a message that shows the
      // whole form and not just the ending.
      if (file.empty()) throw BadArgument{flag + " wants T=FILE.png, not '" + shot + "'"};
      RequireEnding(file, flag, ".png");
      options.screenshots.push_back({ParseShowTime(time, flag), file, ofMemory});
    }
  }
  if (words.screenshotSize)
    options.screenshotSize = ParseFourByThree(*words.screenshotSize, "--screenshot-size");
  if (words.sbPort) {
    const std::string& sbPort = *words.sbPort;
    unsigned port = 0;
    // Base 16 takes bare digits: "220" gives 0x220, but "0x220" is read as 0 up to the 'x' and
    // then refused because text is left over.
    auto [end, failed] = std::from_chars(sbPort.data(), sbPort.data() + sbPort.size(), port, 16);
    // The card's ports must stay clear of the DMA, interrupt and VGA ports.
    if (failed != std::errc{} || end != sbPort.data() + sbPort.size() || port < 0x200 || port > 0x2F0)
      throw BadArgument{"--sb-port wants a hexadecimal port from 200 to 2F0, not '" + sbPort + "'"};
    options.sbPort = port;
  }
  if (options.recordAudio) RequireEnding(*options.recordAudio, "--record-audio", ".wav");
  if (options.captions && !CaptionsFormFor(*options.captions))
    throw BadArgument{"--captions wants a file ending in .vtt or .srt, not '" + options.captions->string() +
                      "'"};
  // This has to run before the additions to the recipe, which write down the size and rate it
  // settles on.
  InterpretVideo(words, options);
  // The defaults of this version, said in the recipe so that another replays the same.
  if (options.recordVideo && !words.videoSize)
    AddToRecipe(options.recipe, "--video-size=" + std::to_string(options.videoWidth) + "x" +
                                    std::to_string(options.videoHeight));
  // A rate is added only for the two kinds of file that take one. A typed rate, "native" included,
  // is in the recipe already, and the test of `words.videoFps` keeps it from being there twice.
  bool rated = options.recordVideo &&
               (options.recordVideo->extension() == ".mp4" || options.recordVideo->extension() == ".webm");
  if (rated && !words.videoFps && options.videoFps)
    AddToRecipe(options.recipe, "--video-fps=" + std::to_string(*options.videoFps));
  if (options.verify) {
    if (options.recordVideo)
      throw BadArgument{"--verify replays the show into a video of its own: no --record-video"};
    if (!VideoEnding(*options.verify))
      throw BadArgument{"--verify checks .mkv, .gif, .mp4 and .webm videos, not '" +
                        options.verify->string() + "'"};
    options.headless = true;
  }
  // An option given by itself wins over --period: "--period --look sharp" keeps the sharp picture
  // but takes the period sound. With neither --look nor --period, the default in Options stays.
  if (words.look || words.period) options.look = LookNamed(words.look.value_or("crt"));
  options.periodSound = words.sound ? *words.sound == "period" : words.period;
  options.startAt = ParseMoment(words.startAt, "--start-at");
  options.stopAt = ParseMoment(words.stopAt, "--stop-at");
  // A moment given as a scene has no time yet, and an empty optional is not equal to 0, so it
  // passes.
  if (options.stopAt && options.stopAt->at == machine::Nanos{0})
    throw BadArgument{"--stop-at 0 would end the show before it begins"};
  // The order can be tested only when both moments are times; with a scene on either side, this
  // check is passed over.
  if (options.startAt && options.stopAt && options.startAt->at && options.stopAt->at &&
      *options.stopAt->at <= *options.startAt->at)
    throw BadArgument{"--stop-at must come after --start-at"};
  // Checked before anything is opened, so that a bad command line leaves no file behind.
  if (auto why = RefusedOutput(options)) throw BadArgument{*why};
  return options;
}

// The one line about a bad argument: the argument's own control characters are
// shown as escapes, so that none can break the line or move the terminal.
Exit BadCommandLine(std::string_view why) {
  std::string line;
  for (char c : why) {
    // A plain char may be signed, which would make the bytes of UTF-8 letters negative and so look
    // like control characters. As unsigned values from 0x80 up they pass unchanged, while a line
    // feed becomes "\x0A".
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      line += escape;
    }
  }
  // The second member is the full text with the program's name and the hint, the third the bare
  // reason.
  return {kBadCommandLine, "vorl-intro: " + line + " (try --help)\n", line};
}

// The options that shape the show and its video, as given, so that a replay
// parses them again the same way.
std::vector<std::string> RecipeOf(const CLI::App& app) {
  // The words come out in the order of the two lists, however the command line was ordered, and
  // AddToRecipe relies on that. An option given several times yields one word for each value, in
  // the order typed. The inner brackets make a string first, since two plain character pointers
  // cannot be added.
  std::vector<std::string> recipe;
  for (const char* name : kRecipeOptions)
    for (const std::string& value : app.get_option(name)->results()) recipe.push_back(name + ("=" + value));
  // A flag goes in once, even when it was typed more than once.
  for (const char* flag : kRecipeFlags)
    if (app.get_option(flag)->count() > 0) recipe.push_back(flag);
  return recipe;
}

}  // namespace

std::variant<Options, Exit> ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app{"vorl-intro: the VORL intro on an emulated PC, in a window or headless."};
  app.set_version_flag("--version", std::string("vorl-intro ") + VORL_VERSION);
  // CLI11 keeps references to the fields of these two and fills them during app.parse, so both
  // must stay in place until then.
  Options options;
  Words words;
  app.add_option("--dir", words.dir,
                 "DOS current directory with the show's files (default: the data folder, see Files)")
      ->type_name("DIR");
  app.add_flag("--headless", options.headless, "no window or sound device; show time runs as fast as it can");
  app.add_option("--speed", words.speed,
                 "machine speed: a factor of the period PC's from 0.1 to 1000, or max for the fastest")
      ->type_name("FACTOR|max")
      ->check(SpeedRange());
  app.add_option("--clock", words.clock,
                 "time of day at start (default: the local time; headless 12:00:00.00)")
      ->type_name("HH:MM:SS[.cc]");
  // The target is a vector, so the option can be repeated and every value is kept.
  app.add_option("--key", words.keys,
                 "press KEY at show time T seconds (0 to 1000000000): Esc, Enter, Space, F1..F12, Up, "
                 "Down, Left, Right, or one printable character")
      ->type_name("T=KEY");
  app.add_option("--env", words.env, "set a DOS environment variable (an empty VALUE empties it)")
      ->type_name("NAME=VALUE");
  app.add_option("--sb-port", words.sbPort, "sound card base port, hexadecimal, 200 to 2F0 (default 220)")
      ->type_name("HEX");
  // CLI11 does the whole check here, so the value goes straight into Options; options that need
  // more than that go through Words.
  app.add_option("--sb-dma", options.sbDma, "sound card DMA channel, 0 to 7 (default 1)")
      ->type_name("N")
      ->check(CLI::Range(0, 7).description(""));
  app.add_flag("--no-sound-card", options.noSoundCard,
               "run without a sound card: as on a PC without one, the show stops after the titles with its "
               "message and status 1");
  app.add_option("--screenshot", words.screenshots,
                 "write the picture on show at show time T seconds (0 to 1000000000) as PNG: the one "
                 "scanned out at the last display frame boundary at or before T")
      ->type_name("T=FILE.png");
  app.add_option("--screenshot-memory", words.memoryShots,
                 "write the display memory as it stands at show time T, between frame boundaries too, as PNG")
      ->type_name("T=FILE.png");
  app.add_option("--screenshot-size", words.screenshotSize,
                 "write screenshots (--screenshot, --screenshot-memory, F12) as the window shows them at "
                 "this even 4:3 size, in the look; 1600x1200 is whole factors for 320x200 (default: the "
                 "display's pixels)")
      ->type_name("WxH");
  app.add_option("--record-audio", options.recordAudio, "write every sample the card played as WAV")
      ->type_name("FILE.wav");
  app.add_option("--timeline", options.timeline, "write the show's events as JSON Lines")->type_name("FILE");
  app.add_option("--trace-ports", options.tracePorts, "write every port access")->type_name("FILE");
  app.add_option("--captions", options.captions,
                 "write the typed lines as captions, WebVTT or SRT, when the run ends (any host)")
      ->type_name("FILE.vtt|FILE.srt");
  app.add_option(
         "--record-video", options.recordVideo,
         "write the show as a video with its sound: .mkv lossless and frame-exact (RGB H.264 and FLAC), "
         ".mp4 to share (H.264 and AAC), .webm for a web page (VP9 and Opus), .gif an exact looping "
         "clip; needs the video export (package vorl-intro-video)")
      ->type_name("FILE.mkv|FILE.mp4|FILE.webm|FILE.gif");
  app.add_option("--video-size", words.videoSize,
                 "the video's picture size, 4:3 (default 1440x1080), or 16:10 for a .gif (default 640x400)")
      ->type_name("WxH");
  app.add_option("--video-fps", words.videoFps,
                 "the .mp4 or .webm video's frame rate, or native for the display's own (default 60)")
      ->type_name("N|native");
  app.add_option("--start-at", words.startAt,
                 "start the show at show time T seconds, on the picture on show then, or on the first "
                 "frame of scene SCENE: logo, titles, sound, picture, melt, credits, final-key")
      ->type_name("T|SCENE");
  app.add_option("--stop-at", words.stopAt, "end the show at show time T, or where scene SCENE begins")
      ->type_name("T|SCENE");
  app.add_flag("--paused", options.paused, "start paused at --start-at's moment (window host)");
  app.add_flag("--fullscreen", options.fullscreen, "start in fullscreen (window host)");
  app.add_option("--scale", options.scale, "window scale factor, 1 to 16 (window host)")
      ->type_name("N")
      ->check(CLI::Range(1, 16).description(""));
  app.add_option("--capture-dir", words.captureDir, "folder for the window's F12 screenshots (default: .)")
      ->type_name("DIR");
  app.add_option("--verify", options.verify,
                 "replay the show a video was made from, by the recipe it carries, and compare every frame "
                 "and sound sample: a .mkv or .gif exactly, a .mp4 or .webm within its codec's loss; says "
                 "exact or the loss (status 0), or names the first frame or sample that differs, or why "
                 "the file cannot be checked (status 1)")
      ->type_name("FILE")
      ->check(CLI::ExistingFile.description(""));
  app.add_option("--look", words.look,
                 "the picture sharp, or as a 31 kHz monitor of the time drew it, in every output (default "
                 "sharp; Alt+C switches in the window)")
      ->type_name("sharp|crt")
      ->check(CLI::IsMember({"sharp", "crt"}).description(""));
  app.add_option("--sound", words.sound,
                 "the card's samples as played, or through the card's output stage, its hold and low-pass "
                 "(default card; --record-audio is always the card's)")
      ->type_name("card|period")
      ->check(CLI::IsMember({"card", "period"}).description(""));
  app.add_flag("--period", words.period, "--look crt and --sound period, unless either is given");
  app.footer(HelpFooter());
  try {
    // CLI11 reports --help and --version by throwing as well, with types derived from ParseError.
    // Their handlers must therefore come before the one for ParseError, or a call for help would
    // end as a bad command line.
    app.parse(argc, argv);
    options.arguments.assign(argv, argv + argc);
    // The recipe can be read only after the parse, and is taken before Interpret so that the
    // defaults added there find their places among the typed words.
    options.recipe = RecipeOf(app);
    return Interpret(words, std::move(options));
  } catch (const CLI::CallForHelp&) {
    return Exit{0, app.help()};
  } catch (const CLI::CallForVersion& version) {
    return Exit{0, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return BadCommandLine(error.what());
  } catch (const BadArgument& error) {
    return BadCommandLine(error.text);
  }
}

// Needs a recipe already in the order of RecipePlace, and keeps it so. With "--speed=2" and
// "--look=crt" at places 0 and 10, "--video-size=1440x1080" at place 6 goes between them. A word
// whose name is already there goes in after it and does not replace it.
void AddToRecipe(std::vector<std::string>& recipe, std::string word) {
  auto after = std::upper_bound(
      recipe.begin(), recipe.end(), word,
      [](const std::string& a, const std::string& b) { return RecipePlace(a) < RecipePlace(b); });
  recipe.insert(after, std::move(word));
}

// Works on its own copy, so the caller's options stay whole. Only the requests for output files
// are dropped; settings such as the video's size and rate, the screenshot size and the recipe are
// kept.
Options WithoutOutputs(Options options) {
  options.screenshots.clear();
  options.recordAudio.reset();
  options.timeline.reset();
  options.tracePorts.reset();
  options.recordVideo.reset();
  options.captions.reset();
  return options;
}

}  // namespace host
