/*
 * Runs the show through a ShowOutput made for the headless host; ReportEnd turns its end into the
 * exit status.
 */
#include "host/headless/headless_host.h"

#include "host/output/show_output.h"

namespace host {

int RunHeadless(const Options& options, PngWriter writePng) {
  ShowOutput output(options, HostKind::kHeadless, writePng);
  return ReportEnd(output.Run());
}

}  // namespace host
