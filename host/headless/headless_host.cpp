#include "host/headless/headless_host.h"

#include "host/show_session.h"

namespace host {

int RunHeadless(const Options& options) {
  ShowSession session(options, HostKind::kHeadless);
  return ReportEnd(session.Run());
}

}  // namespace host
