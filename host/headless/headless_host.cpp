#include "host/headless/headless_host.h"

#include <iostream>

#include "host/show_session.h"

namespace host {

int RunHeadless(const Options& options) {
  // Builds with no video writer (the web's) still read the whole command line.
  if (options.recordVideo) {
    std::cerr << "vorl-intro: this build cannot write videos\n";
    return kBadCommandLine;
  }
  ShowSession session(options, HostKind::kHeadless);
  return ReportEnd(session.Run());
}

}  // namespace host
