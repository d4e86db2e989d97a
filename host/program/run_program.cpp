#include "host/program/run_program.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "host/files/output_file.h"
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
  auto parsed = ParseCommandLine(argc, argv);
  if (auto* exit = std::get_if<Exit>(&parsed)) return Answer(*exit);
  int status = RunShow(std::get<Options>(parsed), shown, headless, writePng);
  // Every output is finished: a signal from here on ends the process by itself.
  StopCatchingSignals();
  return ExitStatus(status);
}

}  // namespace host
