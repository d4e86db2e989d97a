#include "host/headless/headless_host.h"

#include "host/output/show_output.h"

namespace host {

int RunHeadless(const Options& options) {
  ShowOutput output(options, HostKind::kHeadless);
  return ReportEnd(output.Run());
}

}  // namespace host
