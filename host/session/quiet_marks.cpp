#include "host/session/quiet_marks.h"

#include "host/session/show_session.h"

namespace host {

ShowMarks QuietShowMarks(const Options& options) {
  Options quiet = WithoutOutputs(options);
  timeline::Hush hush;
  ShowSession session(quiet, HostKind::kHeadless, nullptr);
  session.Run();
  return session.Marks();
}

}  // namespace host
