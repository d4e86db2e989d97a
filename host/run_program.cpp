/*
 * Reads the command line, then gives the show to one host at a time and turns an exception from
 * either into one line and an exit status.
 */
#include "host/run_program.h"

#include <iostream>
#include <stdexcept>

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

int RunProgram(int argc, char** argv, ShownHost shown, HeadlessHost headless, PngWriter writePng) {
  auto parsed = ParseCommandLine(argc, argv);
  if (auto* exit = std::get_if<Exit>(&parsed)) {
    (exit->status == 0 ? std::cout : std::cerr) << exit->text;
    return exit->status;
  }
  const auto& options = std::get<Options>(parsed);
  try {
    // A shown host that returns nothing falls through to the headless one; a status it does
    // return, even 0, ends the run here.
    if (!options.headless)
      if (auto status = shown(options, writePng)) return *status;
    return headless(options, writePng);
  } catch (const std::exception& error) {
    return ReportUnanswered(error);
  }
}

}  // namespace host
