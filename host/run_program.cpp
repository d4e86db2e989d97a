#include "host/run_program.h"

#include <iostream>

#include "host/headless/headless_host.h"

namespace host {

int RunProgram(int argc, char** argv, ShownHost shown) {
  auto parsed = ParseCommandLine(argc, argv);
  if (auto* exit = std::get_if<Exit>(&parsed)) {
    (exit->status == 0 ? std::cout : std::cerr) << exit->text;
    return exit->status;
  }
  const auto& options = std::get<Options>(parsed);
  try {
    if (!options.headless)
      if (auto status = shown(options)) return *status;
    return RunHeadless(options);
  } catch (const std::exception& error) {
    std::cerr << "vorl-intro: " << error.what() << "\n";
    return kBadCommandLine;
  }
}

}  // namespace host
