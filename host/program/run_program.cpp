#include "host/program/run_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "host/files/output_file.h"
#include "host/session/quiet_marks.h"
#include "host/session/stop_signals.h"

namespace host {

int ReportUnanswered(const std::exception& error) {
  std::cerr << "vorl-intro: " << error.what() << "\n";
  return kBadCommandLine;
}

Options ParsedOptions(int argc, const char* const* argv) {
  auto parsed = ParseCommandLine(argc, argv);
  if (auto* exit = std::get_if<Exit>(&parsed)) throw std::invalid_argument(exit->text);
  return std::get<Options>(std::move(parsed));
}

namespace {

// Help and version go to standard output, a bad command line to standard error;
// an answer that could not be written is not a success.
int Answer(const Exit& exit) {
  std::ostream& out = exit.status == 0 ? std::cout : std::cerr;
  errno = 0;
  out << exit.text << std::flush;
  if (out || exit.status != 0) return exit.status;
  std::cerr << "vorl-intro: cannot write the answer: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
  return kOutputFailed;
}

// A closed standard descriptor would be the next file opened: an output would
// then take the program's messages, or its lines would go out as messages.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF &&
        ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) < 0)
      ::_exit(kOutputFailed);
}

// The moments the command line names, found on a quiet run of the show before
// any output is opened, so that a line refused for one leaves every file as it
// was. Only a headless show has an end that a screenshot can be past: a window
// waits on its last screen.
std::optional<std::string> RefusedMoments(const Options& options) {
  bool writes = !options.screenshots.empty() || options.recordAudio || options.timeline ||
                options.tracePorts || options.captions || options.recordVideo;
  bool past = options.headless && !options.screenshots.empty();
  // A line that writes nothing has nothing to keep: the run refuses it itself.
  if (!writes || (!options.startAt && !options.stopAt && !past)) return std::nullopt;
  ShowMarks marks = QuietShowMarks(options);
  // A quiet run cut short by a signal knows too little: the run ends by the signal.
  if (StopSignal()) return std::nullopt;
  try {
    machine::Nanos from =
        options.startAt ? MomentIn(marks, *options.startAt, "--start-at") : machine::Nanos{0};
    std::optional<machine::Nanos> stop;
    if (options.stopAt) stop = MomentIn(marks, *options.stopAt, "--stop-at");
    if (auto why = RefusedStop(from, stop)) return why;
    for (const TimedScreenshot& shot : options.screenshots) {
      std::string named = "--screenshot at " + MomentText(shot.at) + " ('" + shot.file.string() + "')";
      if (shot.at < from) return named + " comes before --start-at (" + MomentText(from) + ")";
      if (stop && shot.at > *stop) return named + " comes after --stop-at (" + MomentText(*stop) + ")";
      if (past && shot.at > marks.length)
        return named + " is past the end of the show, at " + MomentText(marks.length);
    }
  } catch (const std::invalid_argument& refused) {
    return refused.what();
  }
  return std::nullopt;
}

int RunShow(const Options& options, ShownHost shown, HeadlessHost headless, PngWriter writePng) {
  try {
    if (!options.headless)
      if (auto status = shown(options, writePng)) return *status;
    return headless(options, writePng);
  } catch (const std::exception& error) {
    return ReportUnanswered(error);
  }
}

}  // namespace

int RunProgram(int argc, char** argv, ShownHost shown, HeadlessHost headless, PngWriter writePng) {
  CatchStopSignals();
  OpenClosedStandardDescriptors();
  OutputFailures failures;
  auto parsed = ParseCommandLine(argc, argv);
  if (auto* exit = std::get_if<Exit>(&parsed)) return Answer(*exit);
  if (auto why = RefusedMoments(std::get<Options>(parsed)))
    return Answer({kBadCommandLine, "vorl-intro: " + *why + "\n"});
  int status = RunShow(std::get<Options>(parsed), shown, headless, writePng);
  // Every output is finished: a signal from here on ends the process by itself.
  StopCatchingSignals();
  return ExitStatus(status);
}

}  // namespace host
