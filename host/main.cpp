#include <iostream>

#include "host/command_line.h"
#include "host/headless/headless_host.h"
#include "host/window_loader.h"

int main(int argc, char** argv) {
  auto parsed = host::ParseCommandLine(argc, argv);
  if (auto* exit = std::get_if<host::Exit>(&parsed)) {
    (exit->status == 0 ? std::cout : std::cerr) << exit->text;
    return exit->status;
  }
  const auto& options = std::get<host::Options>(parsed);
  try {
    if (!options.headless)
      if (auto status = host::LoadWindowAndRun(options)) return *status;
    return host::RunHeadless(options);
  } catch (const std::exception& error) {
    std::cerr << "vorl-intro: " << error.what() << "\n";
    return host::kBadCommandLine;
  }
}
