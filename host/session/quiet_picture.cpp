#include "host/session/quiet_picture.h"

#include "host/session/show_session.h"
#include "platform/program_end.h"
#include "platform/timeline.h"

namespace host {
namespace {

machine::Frame* taken = nullptr;  // where the run's one screenshot goes

bool Take(const machine::Frame& frame, const std::filesystem::path&) {
  *taken = frame;
  return true;
}

}  // namespace

machine::Frame QuietPicture(const Options& options, machine::Nanos at, Size size, Look look) {
  Options quiet = WithoutOutputs(options);
  quiet.screenshots = {{at, "picture"}};
  quiet.screenshotSize = size;
  quiet.look = look;
  machine::Frame picture;
  taken = &picture;
  timeline::Hush hush;
  ShowSession session(quiet, HostKind::kHeadless, Take);
  // Nothing after the picture is needed: the run ends before the next frame boundary.
  session.Pc().clock.ScheduleLook(at + machine::Nanos{1}, [] { EndProgram(EndReason::Stopped); });
  session.Run();
  taken = nullptr;
  return picture;
}

}  // namespace host
