#include "host/session/quiet_marks.h"

#include "host/session/show_session.h"

namespace host {

ShowMarks QuietShowMarks(const Options& options) {
  Options quiet = options;
  quiet.screenshots.clear();
  quiet.recordAudio.reset();
  quiet.timeline.reset();
  quiet.tracePorts.reset();
  quiet.recordVideo.reset();
  quiet.captions.reset();
  timeline::Hush hush;
  ShowSession session(quiet, HostKind::kHeadless, nullptr);
  session.Run();
  return session.Marks();
}

}  // namespace host
